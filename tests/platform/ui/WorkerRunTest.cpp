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

TEST(WorkerRun, KeysAreSwallowedWhileTheWorkRunsAndErrorsComeBack)
{
    QWidget janela;
    auto* edit = new QLineEdit(&janela);
    (new QVBoxLayout(&janela))->addWidget(edit);
    janela.show();
    janela.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&janela));
    edit->setFocus();

    bool cursorOcupado = false;
    Qt::HANDLE threadDoTrabalho = nullptr;
    QTimer::singleShot(50, [&] {
        cursorOcupado = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
        QTest::keyClicks(edit, QStringLiteral("abc"));
    });
    zorv::ui::runOffScreenThread(&janela, [&] {
        threadDoTrabalho = QThread::currentThreadId();
        QThread::msleep(300);
    });
    EXPECT_NE(threadDoTrabalho, QThread::currentThreadId());
    EXPECT_TRUE(cursorOcupado);
    EXPECT_TRUE(edit->text().isEmpty());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    QTest::keyClicks(edit, QStringLiteral("ok"));
    EXPECT_EQ(edit->text(), QStringLiteral("ok"));

    EXPECT_THROW(zorv::ui::runOffScreenThread(&janela, [] { throw zorv::Exception(QStringLiteral("falhou")); }), zorv::Exception);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}
