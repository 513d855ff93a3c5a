// A new shop's first sale, as its owner makes it on a new database with the program's own
// windows: the start-up asks for the company, which is registered with what a shop owner knows;
// the owner logs in; a product is registered with only the fields a user fills; the sale window
// opens the register, the product is scanned, paid in cash and concluded. First on the terminal
// switched to non-fiscal receipts, as the message about the missing certificate says, the
// receipt in the preview for want of a printer; then, with the test certificate set in the
// company settings, as an NFC-e the tax authority's stand-in authorises.
#include "DbSupport.h"
#include "PrintChecks.h"
#include "SefazStandIn.h"
#include "TestPki.h"
#include "Wiring.h"
#include "foundation/TGerenciadorLog.h"
#include "foundation/TSessaoEmpresa.h"
#include "foundation/TSessaoUsuario.h"
#include "foundation/TdmConexao.h"
#include "foundation/ui/TFrmAtualiza.h"
#include "foundation/ui/TFrmPDVPrint.h"
#include "foundation/ui/TUtilitarios.h"
#include "foundation/ui/TfrmLogin.h"
#include "foundation/ui/TfrmPrincipal.h"
#include "lookup/TIDBEditDialog.h"
#include "platform/core/DataRoot.h"
#include "platform/db/Query.h"
#include "platform/ui/Modal.h"
#include "platform/ui/RadioGroup.h"
#include "pos/TModuloPDV.h"
#include "pos/ui/TFrmPDV.h"
#include "pos/ui/TfrmAberturaCaixa.h"
#include "registers/ui/CamposCadastro.h"
#include "registers/ui/TFrmCadEmpresa.h"
#include "registers/ui/TFrmCadProdutos.h"
#include "registers/ui/TFrmConfigEmpresa.h"
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

using namespace zorv;
namespace answer = zorv::ui::answer;

namespace {

const QString kGtin = QStringLiteral("7891000100103");

class PrimeiraVendaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TfrmPrincipal::PausaEtapaMs() = 0;
        app::registrarModulos();
        CriarSessaoUsuario();
        CriarSessaoEmpresa();
        // A new database where the program keeps it: made from db/ as the run script makes it,
        // no company, brought to the program's schema by the start-up.
        QFile::remove(DataRoot::configFile());
        QDir().mkpath(DataRoot::path(QStringLiteral("DB")));
        QFile::remove(DataRoot::defaultDatabase());
        ASSERT_TRUE(QFile::copy(test::freshDatabase().database, DataRoot::defaultDatabase()));
        // The computer is offline for the update check; the stand-in answers the internet probe.
        atualizacao::DefinirEnderecoManifesto(QStringLiteral("http://127.0.0.1:1/versao.txt"));
        TUtilitarios::DefinirDestinoCheckInternet(QStringLiteral("127.0.0.1"), sefaz.port());
    }
    void TearDown() override
    {
        delete pdv.data();
        if (principal) principal->ForcarFechamento();
        principal.reset();
        atualizacao::DefinirEnderecoManifesto({});
        TUtilitarios::DefinirDestinoCheckInternet(QStringLiteral("1.1.1.1"), 80);
        LiberarSessaoEmpresa();
        LiberarSessaoUsuario();
        TGerenciadorLog::FlushLogs();
    }

    static void digitar(QLineEdit* e, const QString& texto)
    {
        e->setFocus();
        e->selectAll();
        // The test's keyboard types plain letters only; accents go in as typed text.
        bool ascii = true;
        for (const QChar c : texto) ascii = ascii && c.unicode() < 128;
        if (ascii)
            QTest::keyClicks(e, texto);
        else
            e->insert(texto);
        QTest::keyClick(e, Qt::Key_Tab);
    }
    // The texts of every box shown since the last call, one string per box.
    QStringList mostradas()
    {
        QStringList out;
        for (const auto& s : script.shown()) out << s.texts.join(u' ');
        script.clear();
        return out;
    }
    // The message boxes shown since the last call (the payment and preview windows aside).
    QStringList mensagens()
    {
        QStringList out;
        for (const auto& s : script.shown())
            if (s.className == QLatin1String("TFrmAvisoSistema") || s.className == QLatin1String("QMessageBox"))
                out << s.texts.join(u' ');
        return out;
    }
    db::Value consultar(const QString& sql, const db::Params& p = {}) { return dmConexao->DBConexao.scalar(sql, p); }
    void tecla(int k, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QWidget* alvo = QApplication::focusWidget() ? QApplication::focusWidget() : pdv.data();
        QTest::keyClick(alvo, Qt::Key(k), mods);
    }
    TFrmPDV* abrirPDV()
    {
        pdv = TfrmUniversal::Criar<TFrmPDV>();
        pdv->show();
        pdv->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(pdv));
        return pdv;
    }
    TFrmConfigEmpresa* abrirConfiguracao()
    {
        auto* w = TfrmUniversal::Criar<TFrmConfigEmpresa>();
        w->show();
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        EXPECT_TRUE(w->QryParametros->isActive());
        // This computer's terminal row, as a click in the terminal grid selects it.
        EXPECT_TRUE(w->QryTerminal->locate(QStringLiteral("NOME"), TdmConexao::Getcomputer()));
        return w;
    }
    // The product scanned at the counter, paid with R$ 10,00 in cash (F1 in the payment
    // window, the amount typed), F5 concluding; `recibo` answers the receipt's preview.
    void venderUmBiscoito(const ui::ModalAnswer& recibo)
    {
        QTest::keyClicks(pdv->EdtProdutoP, kGtin);
        QTest::keyClick(pdv->EdtProdutoP, Qt::Key_Return);
        ASSERT_EQ(mostradas().join(u'|').toStdString(), "");
        script.then(answer::inspect([](QDialog& d) { QTest::keyClick(&d, Qt::Key_F1); }, answer::key(Qt::Key_F5)))
            .then([](QDialog& d) {
                auto* e = d.findChild<QLineEdit*>(QStringLiteral("EditValor"));
                ASSERT_NE(e, nullptr) << "not the amount dialog: " << d.metaObject()->className();
                e->setText(QStringLiteral("10"));
                answer::key(Qt::Key_Return)(d);
            })
            .then(recibo);
        tecla(Qt::Key_F5);
    }

    test::SefazStandIn sefaz;
    ui::ModalScript script;
    std::unique_ptr<TfrmPrincipal> principal;
    QPointer<TFrmPDV> pdv;
};

} // namespace

TEST_F(PrimeiraVendaTest, ANewShopSellsItsFirstProductNonFiscalThenAsAnAuthorisedNFCe)
{
    const test::TestPki& pki = test::TestPki::instance();
    const auto enter = answer::key(Qt::Key_Return);

    // ---- The start-up on the new database: the company, then the login. ----
    script
        .then(enter) // "Nenhuma empresa cadastrada. Deseja cadastrar agora?"
        .then(answer::inspect(
            [](QDialog& d) {
                auto* w = qobject_cast<TFrmCadEmpresa*>(&d);
                ASSERT_NE(w, nullptr) << d.metaObject()->className();
                w->activateWindow();
                ASSERT_TRUE(QTest::qWaitForWindowActive(w));
                digitar(w->edtRazaoSocial, QStringLiteral("Mercado da Esquina Ltda"));
                digitar(w->edtCNPJ, QStringLiteral("11222333000181"));
                digitar(w->edtCEP, QStringLiteral("01001000"));
                digitar(w->edtEndereco, QStringLiteral("Rua das Flores"));
                digitar(w->edtNumero, QStringLiteral("100"));
                digitar(w->edtBairro, QStringLiteral("Centro"));
                digitar(w->edtCidade, QStringLiteral("3550308"));
                EXPECT_EQ(w->edtUF->text(), QStringLiteral("SP"));
                digitar(w->edtIE, QStringLiteral("110042490114"));
                w->rbRegime1->click(); // "1 - Simples Nacional"
                w->btnGravar->click();
            },
            [](QDialog&) {}))
        .then([](QDialog& d) {
            auto& login = dynamic_cast<TfrmLogin&>(d);
            login.edtUsuario->setText(QStringLiteral("ADMIN"));
            login.edtSenha->setText(QStringLiteral("ADMIN"));
            if (login.cbxEmpresa->currentIndex() < 0) login.cbxEmpresa->setCurrentIndex(0);
            login.btnEntrarClick();
        });
    principal = std::make_unique<TfrmPrincipal>();
    ASSERT_TRUE(principal->Inicializar()) << mostradas().join(u'|').toStdString();
    QSignalSpy pronto(principal.get(), &TfrmPrincipal::PrimeiraExibicaoConcluida);
    principal->showMaximized();
    ASSERT_TRUE(pronto.wait(20000));
    mostradas();
    ASSERT_TRUE(SessaoEmpresa->EmpresaSelecionada());
    const TDadosEmpresa& empresa = SessaoEmpresa->DadosEmpresa();
    EXPECT_EQ(empresa.RAZAO_SOCIAL, QStringLiteral("MERCADO DA ESQUINA LTDA"));
    EXPECT_EQ(empresa.END_UF, QStringLiteral("SP"));
    EXPECT_EQ(empresa.REGIME_TRIB, 1); // Simples Nacional
    // A new company is ready to try documents: homologation, model 55 series 1, NFC-e series 1.
    EXPECT_EQ(empresa.NFE_AMBIENTE, QStringLiteral("1"));
    EXPECT_EQ(empresa.NFE_MODELO, 55);
    EXPECT_EQ(empresa.NFE_SERIE, 1);
    EXPECT_EQ(empresa.NFCE_SERIE, QStringLiteral("1"));
    // Offline, the update check of the first start tells nothing.
    QTimer* verificacao = principal->Timer2();
    QSignalSpy verificou(verificacao, &QTimer::timeout);
    // The spy was connected after the window's own slot, which runs the whole check (its
    // network part off the screen's thread, waited for): when the spy hears the timeout, the
    // check has ended and anything it had to say was shown.
    ASSERT_TRUE(verificou.wait(10000));
    EXPECT_EQ(mostradas().join(u'|').toStdString(), "");

    // ---- A product with only what a user fills: description, GTIN, price, NCM. ----
    principal->Acao(QStringLiteral("AcProduto"))->trigger();
    auto* produtos = qobject_cast<TFrmCadProdutos*>(principal->FormularioDaAba(principal->PageControl()->currentWidget()));
    ASSERT_NE(produtos, nullptr);
    QTest::keyClick(produtos->EditPesq, Qt::Key_F2);
    ASSERT_EQ(produtos->EstadoAtual(), TEstadoFormulario::efInclusao);
    digitar(produtos->edtDescricao, QStringLiteral("Biscoito Maçã 200g"));
    digitar(produtos->edtGTIN, kGtin);
    digitar(produtos->edtPrcVenda, QStringLiteral("3,50"));
    digitar(produtos->edtNCM, QStringLiteral("19053100"));
    // The fiscal codes of a Simples Nacional company came filled, in sight.
    EXPECT_TRUE(produtos->cbCSOSN->currentText().startsWith(QStringLiteral("102 | ")));
    EXPECT_TRUE(produtos->cbCSTPIS->currentText().startsWith(QStringLiteral("49 | ")));
    script.then(enter);
    QTest::keyClick(produtos->edtDescricao, Qt::Key_F5);
    EXPECT_TRUE(mostradas().join(u'|').contains(QStringLiteral("Registro incluído com sucesso!")));
    const int produto = consultar(QStringLiteral("SELECT CODIGO FROM CAD_PRODUTOS")).toInt();
    ASSERT_GT(produto, 0);

    // ---- The sale window on the new terminal: fiscal, and no certificate yet. ----
    abrirPDV();
    EXPECT_EQ(pdv->lblTipoDFe->text(), QStringLiteral("NFC-e"));
    script.then(enter).then(enter).then(answer::key(Qt::Key_Escape));
    tecla(Qt::Key_F3);
    const QString aviso = mostradas().join(u'|');
    for (const char* trecho : {"Não há Certificado Digital configurado", "aba \"Certificado | Email\"",
                               "marque \"Não Fiscal\" em \"Qual tipo de emissão?\""})
        EXPECT_TRUE(aviso.contains(QString::fromUtf8(trecho))) << trecho << "\n" << aviso.toStdString();
    EXPECT_FALSE(pdv->FVendaIniciada);
    delete pdv.data();

    // ---- As the message says: the terminal switched to non-fiscal receipts. ----
    {
        QPointer<TFrmConfigEmpresa> w = abrirConfiguracao();
        EXPECT_TRUE(w->rgAmbiente->Botao(1)->isChecked()); // "Homologação (Teste)"
        ASSERT_FALSE(w->rgTipoEmissao->isHidden()); // offered to the administrator
        w->rgTipoEmissao->Botao(1)->click(); // "Não Fiscal"
        w->btnGravar->click();
        EXPECT_EQ(mostradas().join(u'|').toStdString(), "");
        delete w.data();
    }
    EXPECT_EQ(SessaoEmpresa->TerminalAtual().PDVTIPOFISCAL, QStringLiteral("NAOFISCAL"));

    // ---- First sale: the register opened from the safe, the product scanned, cash. ----
    abrirPDV();
    EXPECT_EQ(pdv->lblTipoDFe->text(), QStringLiteral("PDV"));
    QString cofre;
    script
        .then(enter) // "Caixa está fechado: Abra o Caixa"
        .then(answer::inspect(
            [&](QDialog& d) {
                auto* w = d.findChild<TfrmAberturaCaixa*>();
                ASSERT_TRUE(w);
                w->rbOrigem->setItemIndex(1); // the safe
                w->rbOrigemClick();
                cofre = w->cmbOrigem->currentText();
                w->edtSaldoInicial->setText(QStringLiteral("0,00"));
                QTest::keyClick(w->edtSaldoInicial, Qt::Key_F2);
            },
            [](QDialog&) {}))
        .then(enter) // the opening confirmed
        .then(enter); // "Caixa aberto com sucesso!"
    tecla(Qt::Key_F3);
    EXPECT_TRUE(mostradas().join(u'|').contains(QStringLiteral("Caixa aberto com sucesso!")));
    EXPECT_EQ(cofre, QStringLiteral("COFRE Nº: 1 - DATA: ") + QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
    ASSERT_TRUE(pdv->FVendaIniciada);
    const int primeira = pdv->VendaAtual();
    // No receipt printer on this terminal: the receipt in the preview, saved as a PDF there.
    const QString pdf = test::makeTempDir() + QStringLiteral("/cupom.pdf");
    QString texto;
    venderUmBiscoito(answer::inspect(
        [&](QDialog& d) {
            auto* p = qobject_cast<TFrmPDVPrint*>(&d);
            ASSERT_NE(p, nullptr) << d.metaObject()->className();
            texto = p->Texto();
            // No receipt printer here: printing goes to a page printer, and "Salvar" keeps a PDF.
            EXPECT_EQ(p->cbImpressora->currentIndex(), int(TFrmPDVPrint::LocalWindows));
            script.then([&](QDialog& s) {
                auto* salvar = qobject_cast<QFileDialog*>(&s);
                ASSERT_NE(salvar, nullptr);
                salvar->selectFile(pdf);
                static_cast<QDialog*>(salvar)->accept();
            });
            p->btnSalvar->click();
        },
        answer::reject()));
    const QStringList linhas = texto.split(u'\n');
    ASSERT_GT(linhas.size(), 10) << texto.toStdString();
    for (const QString& l : linhas) EXPECT_LE(l.size(), 40) << l.toStdString(); // "Bobina (40 Colunas)"
    EXPECT_TRUE(texto.contains(QStringLiteral("COMPROVANTE DE VENDA: %1").arg(primeira, 6, 10, QLatin1Char('0'))));
    EXPECT_TRUE(texto.contains(QStringLiteral("0001 ") + kGtin + QStringLiteral(" BISCOITO MAÇÃ"))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral(" Troco R$:"))) << texto.toStdString();
    EXPECT_EQ(mensagens().join(u'|').toStdString(), "");
    ASSERT_TRUE(QFileInfo(pdf).size() > 0);
    if (test::requirePrintTool(QStringLiteral("pdftotext"))) {
        QFile f(pdf);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(test::pdfText(f.readAll()).contains(kGtin));
    }
    mostradas();
    const db::Params pv{{QStringLiteral("V"), primeira}};
    EXPECT_EQ(consultar(QStringLiteral("SELECT STATUS FROM VENDAS WHERE CODIGO = :V"), pv).toString(),
              QStringLiteral("FATURADO"));
    EXPECT_EQ(consultar(QStringLiteral("SELECT SUM(VLR_CREDITO) FROM CAIXA_MOVIMENTO WHERE ID_VENDA = :V"), pv).toMoney(),
              Money::parse(QStringLiteral("3,50")));
    EXPECT_EQ(
        consultar(QStringLiteral("SELECT ESTOQUESALDO FROM CAD_PRODUTOS WHERE CODIGO = :P"), {{QStringLiteral("P"), produto}})
            .toMoney(),
        Money(-1));
    EXPECT_FALSE(pdv->FVendaIniciada);
    delete pdv.data();

    // ---- The certificate, the CSC, and the terminal fiscal again. ----
    {
        QPointer<TFrmConfigEmpresa> w = abrirConfiguracao();
        w->DefinirCertificado(pki.clientPfxFile);
        digitar(w->EditSenhaA1, QString::fromLatin1(pki.pfxPassword));
        digitar(w->edtIdCSC, QStringLiteral("000001"));
        digitar(w->edtCSC, QStringLiteral("CSC-DE-TESTE-DA-EMPRESA-0000000000000"));
        w->rgTipoEmissao->Botao(0)->click(); // "Fiscal"
        w->btnGravar->click();
        EXPECT_EQ(mostradas().join(u'|').toStdString(), "");
        delete w.data();
    }

    // ---- Second sale: an NFC-e the stand-in authorises. ----
    abrirPDV();
    EXPECT_EQ(pdv->lblTipoDFe->text(), QStringLiteral("NFC-e"));
    // The engine took the certificate and the homologation environment from the company; the
    // stand-in stands for the state's service (its address table and its CA).
    fiscal::ws::Settings& ws = pdv->Modulo()->MotorNFCe.WebServices;
    EXPECT_EQ(ws.certificate.pfx, pki.clientPfx);
    EXPECT_EQ(ws.environment, fiscal::ws::Environment::Homologation);
    ws.dataDir = sefaz.writeEndpointTable(test::makeTempDir(QStringLiteral("endpoints")));
    ws.caBundleFile = pki.caFile;
    tecla(Qt::Key_F3);
    EXPECT_EQ(mostradas().join(u'|').toStdString(), "");
    ASSERT_TRUE(pdv->FVendaIniciada);
    const int segunda = pdv->VendaAtual();
    QString titulo;
    QString preview;
    venderUmBiscoito(answer::inspect(
        [&](QDialog& d) {
            preview = QString::fromLatin1(d.metaObject()->className());
            titulo = d.windowTitle();
        },
        answer::reject()));
    EXPECT_EQ(mensagens().join(u'|').toStdString(), "");
    EXPECT_EQ(preview, QStringLiteral("QPrintPreviewDialog"));
    mostradas();
    const db::Params ps{{QStringLiteral("V"), segunda}};
    EXPECT_EQ(consultar(QStringLiteral("SELECT STATUS FROM VENDAS WHERE CODIGO = :V"), ps).toString(),
              QStringLiteral("TRANSMITIDO"));
    const QString chave = consultar(QStringLiteral("SELECT NFE_CHAVEACESSO FROM VENDAS WHERE CODIGO = :V"), ps).toString();
    EXPECT_TRUE(sefaz.isAuthorised(chave)) << chave.toStdString();
    EXPECT_FALSE(titulo.isEmpty()); // no printer: the DANFCe was shown in its preview
    QFile xml(consultar(QStringLiteral("SELECT NFE_ARQUIVO FROM VENDAS WHERE CODIGO = :V"), ps).toString());
    ASSERT_TRUE(xml.open(QIODevice::ReadOnly));
    const QByteArray documento = xml.readAll();
    for (const char* trecho : {"<tpAmb>2</tpAmb>", "<CSOSN>102</CSOSN>", "<CST>49</CST>", "<CFOP>5102</CFOP>",
                               "<NCM>19053100</NCM>", "<vNF>3.50</vNF>"})
        EXPECT_TRUE(documento.contains(trecho)) << trecho;
    // The GTIN typed in the product register is the item's barcode.
    for (const QString& tag : {QStringLiteral("cEAN"), QStringLiteral("cEANTrib")})
        EXPECT_TRUE(documento.contains(QStringLiteral("<%1>%2</%1>").arg(tag, kGtin).toLatin1())) << tag.toStdString();
    EXPECT_EQ(consultar(QStringLiteral("SELECT SUM(VLR_CREDITO) FROM CAIXA_MOVIMENTO WHERE ID_VENDA = :V"), ps).toMoney(),
              Money::parse(QStringLiteral("3,50")));
    EXPECT_FALSE(pdv->FVendaIniciada);
}
