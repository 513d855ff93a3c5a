// The tax authority's calls through the worker, against the stand-in: the screen's thread goes
// on while a batch waits for processing, progress and the outcome come as signals, a second
// start is refused while one runs, and the window's keys are swallowed meanwhile.
#include "FiscalTestSupport.h"
#include "SefazSettings.h"
#include "platform/fiscal/ws/SefazWorker.h"
#include "platform/ui/WorkerRun.h"

#include <QKeyEvent>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <optional>

using namespace zorv;
using namespace zorv::fiscal::ws;
using zorv::test::SefazStandIn;
using Mode = SefazStandIn::Mode;
using Svc = SefazStandIn::Service;

namespace {

// A window whose F5 would send the document.
class Janela : public QWidget {
public:
    int f5 = 0;

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        if (e->key() == Qt::Key_F5) ++f5;
    }
};

} // namespace

TEST(WsWorker, AuthorisationRunsOffTheScreensThreadWithTheKeysBlocked)
{
    SefazStandIn sefaz;
    Settings s = test::standInSettings(sefaz, test::makeTempDir(QStringLiteral("ws")), 55);
    s.receiptWaitMs = 400; // the batch is received for processing, then asked for twice
    s.receiptIntervalMs = 300;
    sefaz.setMode(Svc::Authorisation, Mode::Async);
    const test::TestNote note = test::makeSignedNote(55, 61);

    Janela janela;
    janela.show();
    SefazWorker worker(s);
    QObject::connect(&worker, &SefazWorker::busyChanged, &janela, [&janela](bool b) { ui::blockInput(&janela, b); });
    QList<Activity> passos;
    QObject::connect(&worker, &SefazWorker::activity, [&passos](Activity a) { passos << a; });
    std::optional<AuthorisationResult> resultado;
    bool livreNoResultado = false;
    QObject::connect(&worker, &SefazWorker::authorised, [&](const AuthorisationResult& r) {
        resultado = r;
        livreNoResultado = !worker.isBusy();
    });

    ASSERT_TRUE(worker.authorise(note.signedXml));
    EXPECT_TRUE(worker.isBusy());
    EXPECT_FALSE(worker.authorise(note.signedXml)); // F5 twice never sends twice
    EXPECT_TRUE(ui::inputBlocked(&janela));
    QTest::keyClick(&janela, Qt::Key_F5);
    EXPECT_EQ(janela.f5, 0);

    ASSERT_TRUE(QTest::qWaitFor([&] { return resultado.has_value(); }, 30000));
    EXPECT_TRUE(resultado->authorised()) << resultado->error.toStdString();
    EXPECT_TRUE(livreNoResultado); // the receiver may start the next call at once
    EXPECT_TRUE(passos.contains(Activity::Sending));
    EXPECT_TRUE(passos.contains(Activity::ReceiptQuery));
    EXPECT_EQ(sefaz.count(Svc::Authorisation), 1);
    EXPECT_FALSE(ui::inputBlocked(&janela));
    QTest::keyClick(&janela, Qt::Key_F5);
    EXPECT_EQ(janela.f5, 1);

    // A fault of our own side (nothing sent) comes as failed().
    QString falha;
    QObject::connect(&worker, &SefazWorker::failed, [&falha](const QString& m) { falha = m; });
    ASSERT_TRUE(worker.authorise("<nada/>"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !falha.isEmpty(); }, 10000));
    EXPECT_TRUE(falha.contains(QStringLiteral("não é uma NF-e"))) << falha.toStdString();
    EXPECT_EQ(sefaz.count(Svc::Authorisation), 1);
}
