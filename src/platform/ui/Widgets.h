#pragma once
// Small helpers the windows use to build their widgets.
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <utility>

class QBoxLayout;
class QComboBox;
class QLineEdit;

namespace zorv::ui {

// A push button whose caption keeps the old platform's line breaks as they are written ("\r",
// "\r\n": text() gives them back unchanged) and shows each of them as a line break.
class CaptionButton : public QPushButton {
    Q_OBJECT
public:
    using QPushButton::QPushButton;
    // The caption as shown: every "\r\n" and every "\r" a line break.
    static QString shown(const QString& caption);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A new widget of type W with its object name; the arguments come before the parent:
// named<QPushButton>("btnOk", parent, "Ok"), named<QLineEdit>("edtNome", parent).
template <class W, class... Args>
W* named(const QString& name, QWidget* parent, Args&&... args)
{
    auto* w = new W(std::forward<Args>(args)..., parent);
    w->setObjectName(name);
    return w;
}

// A window's push button (a CaptionButton) with its object name, never the dialog's default
// button (Enter belongs to the fields), added to `row` when one is given. `takesFocus` false
// leaves it out of the tab order, for windows driven by their keys.
QPushButton* pushButton(QWidget* parent, const char* name, const QString& text, QBoxLayout* row = nullptr,
                        bool takesFocus = true);

// The caption above the widget, in a grid where each form row takes two grid rows; the
// caption's mnemonic focuses the widget. Returns the widget.
template <class W>
W* labelled(QGridLayout* grid, int row, int column, const QString& caption, W* widget, int columns = 1)
{
    auto* l = new QLabel(caption);
    l->setBuddy(widget);
    grid->addWidget(l, row * 2, column, 1, columns);
    grid->addWidget(widget, row * 2 + 1, column, 1, columns);
    return widget;
}

// Marks a window made as a plain widget as a form of its own while it is docked in a tab or
// shown by a ModalHost, so its children find it (formOf) rather than the window around it.
void markAsForm(QWidget* form);
// The form a widget belongs to: the nearest of it and its ancestors marked as a form, else
// its window.
QWidget* formOf(const QWidget* widget);

// What is typed in the edit turns into upper case as it is typed.
void upperCase(QLineEdit* edit);

// A combo box listing long texts (official descriptions of codes): its width is about `chars`
// characters instead of its longest item's, so the window around it fits the screen; the list
// and the box show the whole text of an item in its tooltip.
void compactCombo(QComboBox* combo, int chars = 30);

// The edit made at least wide enough to show `widest` whole (a formatted document number, a
// code of known length), its frame and margins counted.
void widthForText(QLineEdit* edit, const QString& widest);

// A box shown in the colour of the window around it when it only shows a value (one nobody
// types in, as a figure other windows keep), or back in the colour of a box one types in.
void readOnlyLook(QWidget* box, bool readOnly = true);

// Before a window is freed, while it is whole: hidden, and the application's focus taken out
// of it. A control that still held the focus would otherwise lose it while the window is being
// destroyed, and report that (focus out, editing finished) to a window half destroyed.
void releaseBeforeDelete(QWidget* window);

} // namespace zorv::ui
