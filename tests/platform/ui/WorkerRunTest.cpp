// Work run off the screen's thread: the window keeps painting but takes no keys while it
// runs, the cursor is busy, and the work's exception reaches the caller.
#include "platform/ui/WorkerRun.h"
#include "platform/core/Exceptions.h"

#include <QApplication>
#include <QLineEdit>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>
#include <vector>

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

// What the work tells reaches the screen's thread while it runs: the work waits at each step
// until the display has shown it, so the test fails (the work gives up) if a report never
// arrives before the work ends. A burst of reports made while the screen is busy costs it the
// latest one only, and the last report is shown before the call returns.
TEST(WorkerRun, StatusAndProgressReachTheScreenWhileTheWorkRuns)
{
    QWidget janela;
    janela.show();
    QStringList textos;
    std::vector<std::pair<qint64, qint64>> progressos;
    QSemaphore mostrado, rajadaFeita;
    bool esperarRajada = true;
    const Qt::HANDLE tela = QThread::currentThreadId();
    bool foraDaTela = false;
    zorv::ui::WorkDisplay display;
    display.text = [&](const QString& t) {
        foraDaTela = foraDaTela || QThread::currentThreadId() != tela;
        textos << t;
        mostrado.release();
    };
    display.progress = [&](qint64 f, qint64 t) {
        foraDaTela = foraDaTela || QThread::currentThreadId() != tela;
        progressos.emplace_back(f, t);
        mostrado.release();
        // The screen stays busy in this showing while the work reports its burst.
        if (std::exchange(esperarRajada, false)) rajadaFeita.tryAcquire(1, 10000);
    };
    bool chegou1 = false, chegou2 = false;
    zorv::ui::runOffScreenThread(&janela, display, [&](zorv::ui::WorkStatus& s) {
        s.text(QStringLiteral("Lendo o arquivo..."));
        chegou1 = mostrado.tryAcquire(1, 10000);
        s.progress(3, 10);
        chegou2 = mostrado.tryAcquire(1, 10000);
        for (qint64 i = 0; i <= 5000; ++i) s.progress(i, 5000);
        rajadaFeita.release();
        s.text(QStringLiteral("Gravando..."));
    });
    EXPECT_TRUE(chegou1);
    EXPECT_TRUE(chegou2);
    EXPECT_FALSE(foraDaTela);
    ASSERT_FALSE(textos.isEmpty());
    EXPECT_EQ(textos.first(), QStringLiteral("Lendo o arquivo..."));
    EXPECT_EQ(textos.last(), QStringLiteral("Gravando..."));
    const std::vector<std::pair<qint64, qint64>> esperados{{3, 10}, {5000, 5000}};
    EXPECT_EQ(progressos, esperados);

    // A failing work still shows what it said before failing, and its error comes back.
    textos.clear();
    EXPECT_THROW(zorv::ui::runOffScreenThread(&janela, display,
                                              [](zorv::ui::WorkStatus& s) {
                                                  s.text(QStringLiteral("Enviando..."));
                                                  throw zorv::Exception(QStringLiteral("falhou"));
                                              }),
                 zorv::Exception);
    EXPECT_EQ(textos, QStringList{QStringLiteral("Enviando...")});
}
