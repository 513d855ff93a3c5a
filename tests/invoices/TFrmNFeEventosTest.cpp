// The three dialogs of the NF-e list's events, offscreen, as a user drives them: the
// cancellation reason (16 characters), the correction letter's counter and checks, the voiding's
// checks in their order; and each Executar end to end against the tax authority's stand-in, the
// work off the screen's thread.
#include "EmissaoNFeTeste.h"
#include "SmtpPeer.h"
#include <gtest/gtest.h>

#include "invoices/ui/TFrmNFeCC.h"
#include "invoices/ui/TFrmNFeCancelar.h"
#include "invoices/ui/TFrmNFeInutilizar.h"
#include "invoices/ui/TNFeEventosTela.h"
#include "platform/ui/Modal.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

using namespace zorv;
using namespace zorv::test;
using Svc = SefazStandIn::Service;
namespace answer = zorv::ui::answer;

class FrmNFeEventosTest : public EmissaoNFeTest {
protected:
    void SetUp() override
    {
        EmissaoNFeTest::SetUp();
        // The function returns a reference to a shared hook, so this assignment affects every
        // dialog opened afterwards. The lambda builds the settings anew on each call and captures
        // the fixture, which ties the hook's life to the fixture's.
        TNFeEventosTela::ConfiguracaoSefaz() = [this] { return configuracao().WebServices; };
    }
    void TearDown() override
    {
        // Emptied before the base fixture is torn down: the lambda holds this, and left in place
        // it would point to a destroyed fixture once the test ends.
        TNFeEventosTela::ConfiguracaoSefaz() = nullptr;
        EmissaoNFeTest::TearDown();
    }
    // Returned by value, so a test may change company fields in its copy without touching what the
    // next call gives.
    TContextoOperacao contexto() { return configuracao().Contexto; }
    // The texts of the boxes and dialogs shown since the last call.
    QString mostrados()
    {
        // Each box becomes "title:text text" and boxes are separated by "|". Reading also empties
        // the record, so a test with several checks on the same boxes must keep the returned
        // string.
        QStringList out;
        for (const auto& s : script.shown()) out << s.title + QLatin1Char(':') + s.texts.join(u' ');
        script.clear();
        return semCR(out.join(u'|'));
    }
    // The boxes show line breaks as LF.
    static QString semCR(QString t)
    {
        // The pair has to go before the lone CR. The other way round, "a\r\nb" would turn into
        // "a\n\nb" and no longer match the text shown.
        t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        return t;
    }
};

// F4: a reason of 15 characters is refused in the dialog, 16 taken; the question, the
// authority and the posting; the outcome told. A note never sent is refused before the dialog.
TEST_F(FrmNFeEventosTest, CancellationDialogTakesSixteenCharacters)
{
    // Still open and without an authorisation, so Executar must return false with its message; the
    // same note is then issued and becomes the one cancelled below.
    const int v = notaAberta(1);
    EXPECT_FALSE(TFrmNFeCancelar::Executar(nullptr, conn, contexto(), v));
    EXPECT_TRUE(mostrados().contains(QStringLiteral("Não há necessidade de cancelar na SEFAZ.")));
    ASSERT_EQ(emitir(v).Desfecho, TDesfechoNFe::Autorizada);

    // The inspection runs inside the open dialog, and the click on btnOk within it opens the
    // refusal box at once. That box takes the next queued answer while the inspection is still
    // running; the outer click on btnOk comes only after the text was replaced by a valid one.
    script.then(answer::inspect(
        [](QDialog& d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Nota Fiscal: 11 | Cancelar "));
            auto* memo = d.findChild<QPlainTextEdit*>(QStringLiteral("dbMemoJustificar"));
            auto* contador = d.findChild<QLabel*>(QStringLiteral("pnlContador"));
            ASSERT_NE(memo, nullptr);
            // 19 characters typed, of which the four outer spaces don't count: 15, one below the
            // minimum.
            memo->setPlainText(QStringLiteral("  123456789012345  "));
            EXPECT_EQ(contador->text(), QStringLiteral(" caracteres: 15"));
            QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("btnOk")), Qt::LeftButton);
            EXPECT_TRUE(d.isVisible());
            memo->setPlainText(QStringLiteral("mercadoria devolvida"));
        },
        answer::click(QStringLiteral("btnOk"))));
    script.then(answer::key(Qt::Key_Return)); // "O minimo é 16 caracteres."
    script.then(answer::key(Qt::Key_Return)); // "Tem certeza que deseja CANCELAR esta NF-e?"
    script.then(answer::key(Qt::Key_Return)); // the outcome
    // The accountant gets the cancelled note by mail.
    SmtpPeer peer;
    ZORV_START_SMTP_PEER(peer);
    TContextoOperacao ctx = contexto();
    ctx.Empresa.EMAIL_SMTPHOST = QStringLiteral("127.0.0.1");
    ctx.Empresa.EMAIL_SMTPPORTA = peer.port();
    ctx.Empresa.EMAIL_USUARIO = QStringLiteral("loja@exemplo.com.br");
    ctx.Empresa.EMAIL_ENVIA_XML = QStringLiteral("SIM");
    ctx.Empresa.EMAIL_ENVIA_XML_EMAIL = QStringLiteral("contador@escritorio.com.br");
    EXPECT_TRUE(TFrmNFeCancelar::Executar(nullptr, conn, ctx, v));
    // The mail may arrive after Executar has returned, so its arrival is waited for rather than
    // checked at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer.received().size() == 1; }, 5000));
    EXPECT_EQ(peer.received().first().rcptTos, QStringList{QStringLiteral("contador@escritorio.com.br")});
    const QString caixas = mostrados();
    EXPECT_TRUE(caixas.contains(QStringLiteral("O minimo é 16 caracteres."))) << caixas.toStdString();
    EXPECT_TRUE(caixas.contains(QStringLiteral("Tem certeza que deseja CANCELAR esta NF-e?"))) << caixas.toStdString();
    EXPECT_TRUE(caixas.contains(QStringLiteral("Nota Fiscal 000011 cancelada com sucesso."))) << caixas.toStdString();
    EXPECT_EQ(col(v, "STATUS"), QStringLiteral("CANCELADO"));
    // The reason was typed in lower case; the column holds it in capitals.
    EXPECT_EQ(col(v, "CANCELAMENTO_MOTIVO"), QStringLiteral("MERCADORIA DEVOLVIDA"));

    // Given up in the dialog: nothing sent.
    const int outra = notaAberta(1);
    ASSERT_EQ(emitir(outra).Desfecho, TDesfechoNFe::Autorizada);
    // Counted after the first cancellation, which already sent an event, so that only a request
    // made by the abandoned dialog would change it.
    const int eventos = sefaz.count(Svc::Event);
    script.then(answer::click(QStringLiteral("btnCancelar")));
    script.then(answer::key(Qt::Key_Return));
    EXPECT_FALSE(TFrmNFeCancelar::Executar(nullptr, conn, contexto(), outra));
    EXPECT_TRUE(mostrados().contains(QStringLiteral("Desistiu de cancelar a NF-e numero: 12")));
    EXPECT_EQ(sefaz.count(Svc::Event), eventos);
}

// The correction letter's counter and checks, as a table of texts.
TEST_F(FrmNFeEventosTest, CorrectionLetterCounterAndChecks)
{
    TFrmNFeCC d;
    auto* memo = d.memoJustificativa;
    struct Caso {
        QString texto;
        // The rows sit on the limits. "a  bcdefghijklm" has 15 characters but counts 14, as the
        // double space counts once; in "abcdefg\nhijklmn" the line break counts as one, 7 + 1 + 7
        // = 15. The 1001 characters of the last row are cut to 1000 and accepted.
        QString contador;
        QColor cor;
        QString mensagem; // of Validar; empty: accepted
    } casos[] = {
        {QString(), QStringLiteral("Caracteres: 0/1000 (mínimo 15 - faltam 15)"), Qt::red,
         QStringLiteral("É obrigatório informar o motivo da Carta de Correção!")},
        {QStringLiteral("a  bcdefghijklm"), QStringLiteral("Caracteres: 14/1000 (mínimo 15 - faltam 1)"), Qt::red,
         QStringLiteral("O motivo deve ter no mínimo 15 caracteres!\r\nAtualmente: 14 caracteres (faltam 1)")},
        {QStringLiteral("abcdefg\nhijklmn"), QStringLiteral("Caracteres: 15/1000 (OK)"), Qt::darkGreen, QString()},
        {QString(1000, QLatin1Char('x')), QStringLiteral("Caracteres: 1000/1000 (LIMITE ATINGIDO)"), QColor(128, 0, 0),
         QString()},
        {QString(1001, QLatin1Char('y')), QStringLiteral("Caracteres: 1000/1000 (LIMITE ATINGIDO)"), QColor(128, 0, 0),
         QString()},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.contador.toStdString());
        memo->setPlainText(c.texto);
        EXPECT_EQ(d.lblContador->text(), c.contador);
        EXPECT_EQ(d.lblContador->palette().color(QPalette::WindowText), c.cor);
        EXPECT_LE(memo->toPlainText().size(), 1000);
        // An answer is queued only where a refusal is expected; one left over would be taken by a
        // box of a later row.
        if (!c.mensagem.isEmpty()) script.then(answer::key(Qt::Key_Return));
        EXPECT_EQ(d.Validar(), c.mensagem.isEmpty());
        const QString caixas = mostrados();
        if (c.mensagem.isEmpty()) {
            EXPECT_TRUE(caixas.isEmpty()) << caixas.toStdString();
        } else {
            EXPECT_TRUE(caixas.contains(semCR(c.mensagem))) << caixas.toStdString();
        }
    }
    // Typing keeps 32-126 and 192-255 and drops the rest.
    d.show();
    memo->clear();
    memo->setFocus();
    // The euro sign (8364) and U+0141 (321) lie above 255 and must vanish, while ç (231) and ã
    // (227) stay.
    for (QChar c : QStringLiteral("Ação & <x>\u20ac\u0141")) {
        // The key code is 0 and the character travels only in the event's text, so the filter has
        // to judge the text and not the key.
        QKeyEvent tecla(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(memo, &tecla);
    }
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("Ação & <x>"));
}

// The voiding dialog's checks in their order, each with its message, then a valid range.
TEST_F(FrmNFeEventosTest, VoidingDialogChecksInOrder)
{
    const int v = notaAberta(1);
    ASSERT_EQ(emitir(v).Desfecho, TDesfechoNFe::Autorizada); // number 11
    const int ano = QDate::currentDate().year();
    struct Caso {
        QString justificativa;
        int ano, serie, inicial, final_;
        // A row's place shows which check wins. With 1 to 0 both the zero end and the reversed
        // range are wrong, and the zero message is expected, so that check must come first. 2009
        // and 2051 are the nearest years outside the limits. Range 10 to 12 contains the issued
        // 11, whereas 12 to 12 is free.
        QString mensagem; // the start of it; empty: accepted
    } casos[] = {
        {QStringLiteral("curta demais"), ano, 1, 1, 1, QStringLiteral("JUSTIFICATIVA INVÁLIDA!")},
        {QStringLiteral("quebra de sequência"), ano, 1, 0, 1, QStringLiteral("Número inicial deve ser maior que zero!")},
        {QStringLiteral("quebra de sequência"), ano, 1, 1, 0, QStringLiteral("Número final deve ser maior que zero!")},
        {QStringLiteral("quebra de sequência"), ano, 1, 10, 9, QStringLiteral("NUMERAÇÃO INVÁLIDA!")},
        {QStringLiteral("quebra de sequência"), ano, 0, 1, 1, QStringLiteral("Série deve ser maior que zero!")},
        {QStringLiteral("quebra de sequência"), 2009, 1, 1, 1, QStringLiteral("Ano deve estar entre 2010 e 2050!")},
        {QStringLiteral("quebra de sequência"), 2051, 1, 1, 1, QStringLiteral("Ano deve estar entre 2010 e 2050!")},
        {QStringLiteral("quebra de sequência"), ano, 1, 10, 12, QStringLiteral("⚠️ NUMERAÇÃO JÁ UTILIZADA!")},
        {QStringLiteral("quebra de sequência"), ano, 1, 12, 12, QString()},
    };
    TConfigEventosNFe config;
    config.Contexto = contexto();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.mensagem.toStdString());
        // A new dialog for each row, as an accepted result would otherwise carry over. Rejected is
        // also the result of a QDialog never closed, so for a refusal it means that Inutilizar did
        // not accept.
        TFrmNFeInutilizar d;
        // The lookup of used numbers is handed to the dialog as a function of series, first and
        // last number; the year plays no part in it.
        d.Validar = [&](int s, int i, int f) { return TEventosNFe(conn, config).ValidarNumeracaoDisponivel(s, i, f); };
        d.MemoJustificativa->setPlainText(c.justificativa);
        // A spin box clamps setValue to its range, so the box must admit years outside 2010 to
        // 2050 for the dialog's own check to be reached.
        d.EditAno->setValue(c.ano);
        d.EditSerie->setValue(c.serie);
        d.EditNumInicial->setValue(c.inicial);
        d.EditNumFinal->setValue(c.final_);
        if (!c.mensagem.isEmpty()) script.then(answer::key(Qt::Key_Return));
        d.Inutilizar();
        EXPECT_EQ(d.result(), c.mensagem.isEmpty() ? QDialog::Accepted : QDialog::Rejected);
        const QString caixas = mostrados();
        if (c.mensagem.isEmpty()) {
            EXPECT_TRUE(caixas.isEmpty()) << caixas.toStdString();
        } else {
            EXPECT_TRUE(caixas.contains(semCR(c.mensagem))) << caixas.toStdString();
        }
    }
    TFrmNFeInutilizar d;
    d.MemoJustificativa->setPlainText(QString(14, QLatin1Char('a')));
    EXPECT_EQ(d.lblContador->text(), QStringLiteral(" Caracteres: 14 / mínimo: 15"));
    EXPECT_EQ(d.lblContador->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_EQ(d.GetAno(), QDate::currentDate().year());
}

// F8 and F5 end to end: the letter sent and recorded, a range voided and recorded.
TEST_F(FrmNFeEventosTest, LetterAndVoidingFromTheirEntries)
{
    const int v = notaAberta(1);
    ASSERT_EQ(emitir(v).Desfecho, TDesfechoNFe::Autorizada);
    // F2 is pressed after the inspection has filled in the text, and it sends the letter just as a
    // user would from the keyboard.
    script.then(answer::inspect(
        [](QDialog& d) {
            auto* memo = d.findChild<QPlainTextEdit*>(QStringLiteral("memoJustificativa"));
            ASSERT_NE(memo, nullptr);
            memo->setPlainText(QStringLiteral("Volumes corretos: 3 caixas"));
        },
        answer::key(Qt::Key_F2)));
    script.then(answer::key(Qt::Key_Return)); // the question
    script.then(answer::key(Qt::Key_Return)); // the outcome
    EXPECT_TRUE(TFrmNFeCC::Executar(nullptr, conn, contexto(), v));
    EXPECT_TRUE(mostrados().contains(QStringLiteral("Nota Fiscal 000011 Carta de Correção enviada com sucesso.")));
    EXPECT_EQ(col(v, "NFE_CCE_SEQUENCIA"), QStringLiteral("1"));

    // Year and series are left at the dialog's own defaults. Numbers 20 and 21 lie beyond the
    // issued 11, so the range is free.
    script.then(answer::inspect(
        [](QDialog& d) {
            d.findChild<QPlainTextEdit*>(QStringLiteral("MemoJustificativa"))
                ->setPlainText(QStringLiteral("quebra de sequência"));
            d.findChild<QSpinBox*>(QStringLiteral("EditNumInicial"))->setValue(20);
            d.findChild<QSpinBox*>(QStringLiteral("EditNumFinal"))->setValue(21);
        },
        answer::click(QStringLiteral("btnInutilizar"))));
    script.then(answer::key(Qt::Key_Return)); // the question
    script.then(answer::key(Qt::Key_Return)); // the outcome
    EXPECT_TRUE(TFrmNFeInutilizar::Executar(nullptr, conn, contexto()));
    const QString caixas = mostrados();
    EXPECT_TRUE(caixas.contains(QStringLiteral("Numeração: 000020 a 000021"))) << caixas.toStdString();
    EXPECT_TRUE(caixas.contains(QStringLiteral("INUTILIZAÇÃO REALIZADA COM SUCESSO!"))) << caixas.toStdString();
    // A voided range leaves one VENDAS row per number, here 21 - 20 + 1 = 2, with situation 5; the
    // authorised note is excluded by its code.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM VENDAS WHERE TIPO_NF = 'NFE' AND NFE_SITUACAOCODIGO = '5' "
                                    "AND NUMERO_NOTAFISCAL BETWEEN 20 AND 21 AND CODIGO <> :V"),
                     v),
              2);
}
