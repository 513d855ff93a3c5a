// Work run off the screen's thread: the window keeps painting but takes no keys while it
// runs, the cursor is busy, and the work's exception reaches the caller.
#include "platform/ui/WorkerRun.h"
#include "platform/core/Exceptions.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <chrono>
#include <future>

TEST(WorkerRun, KeysAreSwallowedWhileTheWorkRunsAndErrorsComeBack)
{
    QWidget janela;
    auto* edit = new QLineEdit(&janela);
    (new QVBoxLayout(&janela))->addWidget(edit);
    janela.show();
    janela.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&janela));
    edit->setFocus();

    // The work lasts until the screen's thread, meanwhile, has looked at the cursor and typed.
    bool cursorOcupado = false;
    std::promise<void> digitou;
    QObject vez; // ends the slot's turn with the test, should it never have come
    QTimer::singleShot(0, &vez, [&] {
        cursorOcupado = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
        QTest::keyClicks(edit, QStringLiteral("abc"));
        digitou.set_value();
    });
    Qt::HANDLE threadDoTrabalho = nullptr;
    bool telaAtendeu = false;
    zorv::ui::runOffScreenThread(&janela, [&] {
        threadDoTrabalho = QThread::currentThreadId();
        telaAtendeu = digitou.get_future().wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    });
    ASSERT_TRUE(telaAtendeu) << "the screen's thread did not run while the work ran";
    EXPECT_NE(threadDoTrabalho, QThread::currentThreadId());
    EXPECT_TRUE(cursorOcupado);
    EXPECT_TRUE(edit->text().isEmpty());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    QTest::keyClicks(edit, QStringLiteral("ok"));
    EXPECT_EQ(edit->text(), QStringLiteral("ok"));

    EXPECT_THROW(zorv::ui::runOffScreenThread(&janela, [] { throw zorv::Exception(QStringLiteral("falhou")); }), zorv::Exception);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}
