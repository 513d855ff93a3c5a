// A plain widget shown modally: it ends the dialog by closing itself or with a result, and is
// asked before the dialog closes from outside.
#include "platform/ui/ModalHost.h"
#include "TestSupport.h"
#include "platform/ui/Modal.h"
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

using namespace zorv;

namespace {

class Janela : public QWidget {
public:
    explicit Janela(QWidget* parent = nullptr) : QWidget(parent)
    {
        setAttribute(Qt::WA_DeleteOnClose);
        setWindowTitle(QStringLiteral("Janela de teste"));
    }
    bool recusar = false;
    int perguntas = 0;

protected:
    void closeEvent(QCloseEvent* e) override
    {
        ++perguntas;
        if (recusar)
            e->ignore();
        else
            e->accept();
    }
};

} // namespace

TEST(ModalHost, TheWindowEndsTheDialogAndIsAskedBeforeItCloses)
{
    ui::ModalScript script;
    {
        // The window closes itself (Esc, Sair): the dialog ends, the window is freed.
        ui::ModalHost host;
        QPointer<Janela> j = new Janela(&host);
        host.setContent(j);
        script.then([](QDialog& d) { static_cast<ui::ModalHost&>(d).content()->close(); });
        EXPECT_EQ(ui::execModal(host), QDialog::Rejected);
        EXPECT_TRUE(script.last().answered);
        EXPECT_EQ(script.last().title, QStringLiteral("Janela de teste"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(j.isNull());
    }
    {
        // A result of the window's own.
        ui::ModalHost host;
        auto* j = new Janela(&host);
        host.setContent(j);
        script.then([j](QDialog&) { EXPECT_TRUE(ui::ModalHost::finish(j, QDialog::Accepted)); });
        EXPECT_EQ(ui::execModal(host), QDialog::Accepted);
        EXPECT_EQ(j->perguntas, 0);
    }
    {
        // Closed from outside: the window is asked and may refuse.
        ui::ModalHost host;
        auto* j = new Janela(&host);
        j->recusar = true;
        host.setContent(j);
        script.then([j](QDialog& d) {
            d.reject();
            EXPECT_TRUE(d.isVisible());
            j->recusar = false;
            d.reject();
            EXPECT_FALSE(d.isVisible());
        });
        EXPECT_EQ(ui::execModal(host), QDialog::Rejected);
        EXPECT_EQ(j->perguntas, 2);
    }
    EXPECT_FALSE(ui::ModalHost::finish(nullptr, QDialog::Accepted));
}

// A dialog made for a large screen is brought within the screen it opens on (the test screen
// is smaller than any the program was laid out for), never below its minimum size.
TEST(ModalHost, DialogsLargerThanTheScreenAreShrunkToIt)
{
    const QSize room = QGuiApplication::primaryScreen()->availableGeometry().size();
    ui::ModalScript script;
    QSize shown;
    script.then(ui::answer::inspect([&](QDialog& d) { shown = d.size(); }, ui::answer::reject()));
    ui::ModalHost host;
    auto* janela = new Janela(&host);
    host.setContent(janela);
    host.resize(room.width() + 200, room.height() + 150);
    ui::execModal(host);
    EXPECT_LE(shown.width(), room.width());
    EXPECT_LE(shown.height(), room.height());

    // A dialog that fits keeps the size it was given.
    QDialog small;
    small.resize(room / 2);
    script.then(ui::answer::inspect([&](QDialog& d) { shown = d.size(); }, ui::answer::reject()));
    ui::execModal(small);
    EXPECT_EQ(shown, room / 2);
}
