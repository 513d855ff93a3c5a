#pragma once
// A dialog that shows a window made as a plain widget (one that can also be docked in a tab)
// modally: the widget fills the dialog, lends it its title, and ends it by closing itself.
//
//   ModalHost host(parent);
//   host.setContent(new TFrmAlgo(&host));
//   execModal(host);            // ends when the window closes (Esc, Sair...) or calls finish()
//
// Closing the dialog (the title bar, Esc that the window leaves alone, a scripted reject) asks
// the window first (its closeEvent may refuse). The window is freed with the dialog at the latest.
#include <QDialog>
#include <QPointer>

namespace zorv::ui {

class ModalHost : public QDialog {
    Q_OBJECT
public:
    explicit ModalHost(QWidget* parent = nullptr);
    ~ModalHost() override;

    // The window shown; it becomes a child of the dialog.
    void setContent(QWidget* content);
    QWidget* content() const { return m_content; }

    // Ends the modal showing of the window `content` (or of one of its children) with a result
    // code. False when it is not shown by a ModalHost.
    static bool finish(QWidget* content, int result);
    // The ModalHost showing `widget`, or null.
    static ModalHost* of(const QWidget* widget);

    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool closeContent();

    QPointer<QWidget> m_content;
    bool m_finishing = false;
};

} // namespace zorv::ui
