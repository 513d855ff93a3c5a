// The company configuration window driven offscreen against a fresh database: the save in its
// order (company and terminals together, then the session, the terminal and the NF-e engine on
// the values just saved), cancelling every terminal change, the copy of a company, the
// certificate check with real PFX files, and the reserved settings.
#include "registers/ui/TFrmConfigEmpresa.h"
#include "BancoAtualizado.h"
#include "SoftHsmToken.h"
#include "TestPki.h"
#include "domain/TCriptografia.h"
#include "foundation/TGerenciadorLog.h"
#include "foundation/TSenhaUsuario.h"
#include "foundation/TSessaoEmpresa.h"
#include "foundation/TSessaoUsuario.h"
#include "foundation/TdmConexao.h"
#include "invoices/TdmNFe.h"
#include "lookup/TFrmEstSearchDialog.h"
#include "lookup/TIDBEditDialog.h"
#include "platform/fiscal/Certificate.h"
#include "platform/fiscal/Signer.h"
#include "platform/fiscal/TokenStore.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Modal.h"
#include "platform/ui/TokenDialogs.h"
#include "platform/ui/WorkerRun.h"
#include "pos/TModuloPDV.h"
#include "registers/ui/CamposCadastro.h"
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QInputDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>

using namespace zorv;
namespace answer = zorv::ui::answer;

namespace {

const ui::ModalAnswer sim = answer::key(Qt::Key_Return);

// Types the text into the input dialog and presses OK.
ui::ModalAnswer digitarNoDialogo(const QString& texto)
{
    return answer::inspect([texto](QDialog& d) { static_cast<QInputDialog&>(d).setTextValue(texto); }, answer::accept());
}

class ConfigEmpresaTest : public test::DatabaseAtualTest {
protected:
    void SetUp() override
    {
        DatabaseAtualTest::SetUp();
        QBuffer logo;
        logo.open(QIODevice::WriteOnly);
        QImage(8, 8, QImage::Format_RGB32).save(&logo, "PNG");
        conn.execute(QStringLiteral(
                         "INSERT INTO CONFIG_EMPRESAS (EMPRESA, RAZAO_SOCIAL, NOME_FANTASIA, CNPJ, TIPO, END_UF, NFE_AMBIENTE, "
                         "NFE_SSL_TIPO, NFE_SEQUENCIA, NFE_SERIE, NFCE_SEQUENCIA, NFCE_SERIE, NFCE_CSC, NFCE_IDCSC, "
                         "NFE_CERTIFICADO_LOCAL, NFE_CERTIFICADO_SENHA, EMAIL_SMTPHOST, EMAIL_USUARIO, EMAIL_SENHA, IMG_LOGO) "
                         "VALUES (1, 'MATRIZ', 'LOJA', '11.222.333/0001-81', 'JURIDICA', 'RN', '0', 'OPENSSL', 40, 1, 900, '2', "
                         "'CSC-MATRIZ', '000001', '/nao/existe.pfx', :SENHA, 'smtp.loja.com.br', 'loja@loja.com.br', "
                         "'antiga', :LOGO)"),
                     {{QStringLiteral("SENHA"), TCriptografia::Criptografar(QStringLiteral("velha"))},
                      {QStringLiteral("LOGO"), logo.data()}});
        conn.execute(QStringLiteral(
            "INSERT INTO CONFIG_EMPRESAS (EMPRESA, RAZAO_SOCIAL, CNPJ) VALUES (2, 'FILIAL', '11.222.333/0002-62')"));
        conn.execute(QStringLiteral("ALTER TABLE CONFIG_EMPRESAS ALTER COLUMN EMPRESA RESTART WITH 2"));
        conn.execute(QStringLiteral("INSERT INTO CONFIG_TERMINAIS (NOME, EMPRESA, IP) VALUES ('CAIXA02', 1, '10.0.0.2')"));
        conn.execute(QStringLiteral("INSERT INTO CONFIG_TERMINAIS (NOME, EMPRESA, IP) VALUES ('CAIXA09', 2, '10.0.0.9')"));
        conn.execute(
            QStringLiteral(
                "INSERT INTO CAD_USUARIO (CODIGO, NOME, USERNAME, SENHA, FK_EMPRESA) VALUES (7, 'QUINTO', 'QUINTO', :S, 1)"),
            {{QStringLiteral("S"), TSenhaUsuario::Gerar(QStringLiteral("Q"))}});
        dm = std::make_unique<TdmConexao>();
        dm->DBConexao.open(params);
        dmConexao = dm.get();
        TGerenciadorLog::DefinirConexao(&dm->DBConexao);
        nfe = std::make_unique<TdmNFe>();
        // As the program's wiring sets it: a save reconfigures the NF-e module.
        TConfiguracaoEmpresa::AoSalvarEmpresa = [this](const TContextoOperacao& c) { nfe->SetCertificados(c); };
        CriarSessaoUsuario();
        ASSERT_TRUE(SessaoUsuario->IniciarSessao(1, QStringLiteral("ADMINISTRADOR"), QStringLiteral("ADMIN")));
        CriarSessaoEmpresa();
        ASSERT_TRUE(SessaoEmpresa->DefinirEmpresaAtiva(1));
        dm->InicializarTerminal(); // this computer's row, made with the schema's defaults
        nfe->SetCertificados(ContextoDaSessao());
        estaMaquina = TdmConexao::Getcomputer();
    }
    void TearDown() override
    {
        delete janela.data();
        LiberarSessaoEmpresa();
        LiberarSessaoUsuario();
        nfe.reset();
        TGerenciadorLog::FlushLogs();
        TGerenciadorLog::DefinirConexao(nullptr);
        dmConexao = nullptr;
        dm.reset();
        DatabaseAtualTest::TearDown();
    }
    TFrmConfigEmpresa* abrir()
    {
        auto* w = TfrmUniversal::Criar<TFrmConfigEmpresa>();
        janela = w;
        w->show();
        EXPECT_TRUE(w->QryParametros->isActive());
        return w;
    }
    static void digitar(QLineEdit* e, const QString& texto)
    {
        e->setFocus();
        e->selectAll();
        if (texto.isEmpty()) QTest::keyClick(e, Qt::Key_Backspace);
        QTest::keyClicks(e, texto);
        QTest::keyClick(e, Qt::Key_Tab);
    }
    // Selects the terminal row of that name (in that company) in the grid, as a click would.
    static void terminal(TFrmConfigEmpresa* w, const QString& nome, int id = 1)
    {
        ASSERT_TRUE(w->QryTerminal->locate({QStringLiteral("NOME"), QStringLiteral("EMPRESA")}, {nome, id}));
    }
    db::Value empresa(const char* coluna, int id = 1)
    {
        return conn.scalar(QStringLiteral("SELECT %1 FROM CONFIG_EMPRESAS WHERE EMPRESA = :E").arg(QLatin1String(coluna)),
                           {{QStringLiteral("E"), id}});
    }
    db::Value terminalDb(const char* coluna, const QString& nome, int id = 1)
    {
        return conn.scalar(
            QStringLiteral("SELECT %1 FROM CONFIG_TERMINAIS WHERE NOME = :N AND EMPRESA = :E").arg(QLatin1String(coluna)),
            {{QStringLiteral("N"), nome}, {QStringLiteral("E"), id}});
    }
    QString textos()
    {
        QStringList out;
        for (const auto& s : script.shown()) out << s.texts.join(u'|');
        script.clear();
        return out.join(u'\n');
    }

    ui::ModalScript script;
    std::unique_ptr<TdmConexao> dm;
    std::unique_ptr<TdmNFe> nfe;
    QPointer<TFrmConfigEmpresa> janela;
    QString estaMaquina;
};

} // namespace

TEST_F(ConfigEmpresaTest, NewTerminalsStartFiscalWithQrCode2)
{
    EXPECT_EQ(terminalDb("PDVTIPOFISCAL", estaMaquina).toString(), QStringLiteral("FISCAL"));
    EXPECT_EQ(terminalDb("NFCE_QRCODE", estaMaquina).toInt(), 2);
    EXPECT_FALSE(SessaoEmpresa->TerminalAtual().DanfceFormatoA4()); // the receipt printer
    TFrmConfigEmpresa* w = abrir();
    EXPECT_EQ(w->EditSenhaA1->text(), QStringLiteral("velha"));
    EXPECT_EQ(w->edtEmailSenha->text(), QStringLiteral("antiga")); // a mail password kept as typed before
}

// The grid lists every company's terminals with every column of the table, and each row is
// set on its own: this computer in two companies keeps two settings, and another company's
// terminal is written whatever company the window is open on.
TEST_F(ConfigEmpresaTest, TerminalsOfEveryCompanyAreListedAndSetEachOnItsOwn)
{
    conn.execute(QStringLiteral("INSERT INTO CONFIG_TERMINAIS (NOME, EMPRESA, IP) VALUES (:N, 2, '10.0.0.1')"),
                 {{QStringLiteral("N"), estaMaquina}});
    TFrmConfigEmpresa* w = abrir();
    QStringList linhas;
    for (int i = 0; i < w->QryTerminal->recordCount(); ++i)
        linhas << w->QryTerminal->valueAt(i, w->QryTerminal->fieldIndex(QStringLiteral("NOME"))).toString() + u'/'
                      + w->QryTerminal->valueAt(i, w->QryTerminal->fieldIndex(QStringLiteral("EMPRESA"))).toString();
    for (const QString& l : {QStringLiteral("CAIXA02/1"), QStringLiteral("CAIXA09/2"), estaMaquina + QStringLiteral("/1"),
                             estaMaquina + QStringLiteral("/2")})
        EXPECT_TRUE(linhas.contains(l)) << l.toStdString() << " in " << linhas.join(u' ').toStdString();
    const int colunas =
        conn.scalar(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'CONFIG_TERMINAIS'"))
            .toInt();
    const auto* grade = w->gridTerminal->datasetModel();
    ASSERT_EQ(grade->columnCount(), colunas);
    QStringList titulos;
    for (int c = 0; c < colunas; ++c) titulos << grade->headerData(c, Qt::Horizontal).toString();
    for (const char* t : {"Ip", "Terminal", "Empresa", "Impressão", "Emissão", "Porta", "Satassinatura", "Tipo pdv"})
        EXPECT_TRUE(titulos.contains(QString::fromUtf8(t))) << t;

    terminal(w, estaMaquina, 2);
    w->rgFormatoImpressao->Botao(0)->click(); // "Tela (Formato A4)"
    terminal(w, QStringLiteral("CAIXA09"), 2);
    w->rgAbreGaveta->Botao(0)->click();
    terminal(w, estaMaquina, 1);
    w->rgQRCode->Botao(0)->click();
    w->btnGravar->click();
    EXPECT_TRUE(textos().isEmpty());
    EXPECT_EQ(terminalDb("NFCE_DANFE", estaMaquina, 2).toString(), QStringLiteral("TELA"));
    EXPECT_EQ(terminalDb("NFCE_QRCODE", estaMaquina, 2).toInt(), 2);
    EXPECT_EQ(terminalDb("NFCE_DANFE", estaMaquina, 1).toString(), QStringLiteral("PDV"));
    EXPECT_EQ(terminalDb("NFCE_QRCODE", estaMaquina, 1).toInt(), 1);
    EXPECT_EQ(terminalDb("ABRIRGAVETA", QStringLiteral("CAIXA09"), 2).toString(), QStringLiteral("SIM"));
    // The session's terminal is this computer's row in the session's company.
    EXPECT_FALSE(SessaoEmpresa->TerminalAtual().DanfceFormatoA4());
}

TEST_F(ConfigEmpresaTest, SaveWritesCompanyAndTerminalsThenTheEngineUsesTheNewValues)
{
    const test::TestPki& pki = test::TestPki::instance();
    TFrmConfigEmpresa* w = abrir();
    digitar(w->edtRazaoSocial, QStringLiteral("Matriz Nova"));
    w->rgAmbiente->Botao(1)->click(); // homologation
    digitar(w->edtCSC, QStringLiteral("CSC-NOVO"));
    w->DefinirCertificado(pki.clientPfxFile);
    digitar(w->EditSenhaA1, QString::fromLatin1(pki.pfxPassword));
    digitar(w->edtEmailSenha, QStringLiteral("correio"));
    terminal(w, estaMaquina);
    w->rgFormatoImpressao->Botao(0)->click(); // "Tela (Formato A4)"
    terminal(w, QStringLiteral("CAIXA02")); // the row left keeps its change in memory
    w->rgAbreGaveta->Botao(0)->click();
    EXPECT_EQ(terminalDb("NFCE_DANFE", estaMaquina).toString(), QStringLiteral("PDV")); // nothing written yet

    w->btnGravar->click();
    EXPECT_TRUE(textos().isEmpty());
    EXPECT_TRUE(janela.isNull() || !janela->isVisible());
    EXPECT_EQ(empresa("RAZAO_SOCIAL").toString(), QStringLiteral("MATRIZ NOVA"));
    EXPECT_EQ(empresa("NFCE_CSC").toString(), QStringLiteral("CSC-NOVO"));
    EXPECT_EQ(empresa("NFE_CERTIFICADO_SENHA").toString(), TCriptografia::Criptografar(QString::fromLatin1(pki.pfxPassword)));
    EXPECT_EQ(TCriptografia::Descriptografar(empresa("EMAIL_SENHA").toString()), QStringLiteral("correio"));
    EXPECT_EQ(terminalDb("NFCE_DANFE", estaMaquina).toString(), QStringLiteral("TELA"));
    EXPECT_EQ(terminalDb("ABRIRGAVETA", QStringLiteral("CAIXA02")).toString(), QStringLiteral("SIM"));

    // The session, the terminal and the engine hold what was just saved.
    EXPECT_EQ(SessaoEmpresa->DadosEmpresa().RAZAO_SOCIAL, QStringLiteral("MATRIZ NOVA"));
    EXPECT_TRUE(SessaoEmpresa->TerminalAtual().DanfceFormatoA4());
    EXPECT_EQ(nfe->Configuracao().environment, fiscal::ws::Environment::Homologation);
    EXPECT_EQ(nfe->Configuracao().certificate.pfx, pki.clientPfx);
    EXPECT_EQ(nfe->Configuracao().certificate.password, pki.pfxPassword);
    EXPECT_EQ(nfe->Email().Smtp.password, QStringLiteral("correio"));
    EXPECT_EQ(nfe->Email().Smtp.host, QStringLiteral("smtp.loja.com.br"));
}

TEST_F(ConfigEmpresaTest, AFailedTerminalSaveKeepsTheCompanyUnsavedAndTheEdits)
{
    TFrmConfigEmpresa* w = abrir();
    digitar(w->edtRazaoSocial, QStringLiteral("Nao Gravar"));
    terminal(w, QStringLiteral("CAIXA02"));
    w->rgQRCode->Botao(0)->click();
    // Another terminal removes that row meanwhile: its update finds nothing.
    conn.execute(QStringLiteral("DELETE FROM CONFIG_TERMINAIS WHERE NOME = 'CAIXA02'"));
    w->btnGravar->click();
    EXPECT_TRUE(textos().contains(QStringLiteral("CAIXA02")));
    ASSERT_FALSE(janela.isNull());
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(empresa("RAZAO_SOCIAL").toString(), QStringLiteral("MATRIZ"));
    EXPECT_EQ(SessaoEmpresa->DadosEmpresa().RAZAO_SOCIAL, QStringLiteral("MATRIZ"));
    EXPECT_TRUE(w->QryParametros->isEditing());
    EXPECT_EQ(w->edtRazaoSocial->text(), QStringLiteral("NAO GRAVAR"));
}

// A company saved before it had an environment: the NF-e module's own refusal reaches the
// user whole (what is missing and where to choose it), and once chosen the save goes through.
TEST_F(ConfigEmpresaTest, AMissingEnvironmentIsToldByItsOwnMessageAndChoosingItSaves)
{
    conn.execute(QStringLiteral("UPDATE CONFIG_EMPRESAS SET NFE_AMBIENTE = NULL WHERE EMPRESA = 1"));
    TFrmConfigEmpresa* w = abrir();
    w->btnGravar->click();
    const QString t = textos();
    EXPECT_TRUE(t.contains(QStringLiteral("Ambiente da NF-e não configurado ou inválido: \"\".\r\nEscolha Produção ou "
                                          "Homologação em Configurações da Empresa (Configurações NFe).")))
        << t.toStdString();
    EXPECT_FALSE(t.contains(QStringLiteral("Operação inválida"))) << t.toStdString();
    ASSERT_FALSE(janela.isNull());
    EXPECT_TRUE(w->isVisible());

    w->rgAmbiente->Botao(1)->click(); // homologation
    w->btnGravar->click();
    EXPECT_TRUE(textos().isEmpty());
    EXPECT_TRUE(janela.isNull() || !janela->isVisible());
    EXPECT_EQ(empresa("NFE_AMBIENTE").toString(), QStringLiteral("1"));
    EXPECT_EQ(nfe->Configuracao().environment, fiscal::ws::Environment::Homologation);
}

// A company set to SAT would fail every sale at the counter after taking its payment: the
// save says so and what it will set instead; "no" saves nothing, "yes" saves the company set to
// NFC-e. The rule alone refuses to save such a company.
TEST_F(ConfigEmpresaTest, ACompanySetToSatIsSetToNfceOnceTheUserAgrees)
{
    const QString pergunta = QStringLiteral(
        "O documento fiscal \"SAT\" não é emitido por este sistema: o PDV emite somente NFC-e.\r\nAo gravar, a empresa "
        "passará a emitir NFC-e no PDV.\r\n\r\nDeseja continuar?");
    for (const char* palavra : {"SAT", " sat "}) {
        conn.execute(QStringLiteral("UPDATE CONFIG_EMPRESAS SET SATNFCE = :S WHERE EMPRESA = 1"),
                     {{QStringLiteral("S"), QString::fromLatin1(palavra)}});
        TFrmConfigEmpresa* w = abrir();
        EXPECT_EQ(w->Configuracao->AcertoDocumentoFiscal(), pergunta);
        digitar(w->edtRazaoSocial, QStringLiteral("Matriz Nfce"));
        script.then(answer::reject());
        w->btnGravar->click();
        EXPECT_TRUE(textos().contains(QStringLiteral("Ao gravar, a empresa passará a emitir NFC-e no PDV.")));
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(empresa("RAZAO_SOCIAL").toString(), QStringLiteral("MATRIZ"));
        EXPECT_EQ(w->edtRazaoSocial->text(), QStringLiteral("MATRIZ NFCE"));

        script.then(sim);
        w->btnGravar->click();
        EXPECT_TRUE(textos().contains(QStringLiteral("Ao gravar, a empresa passará a emitir NFC-e no PDV.")));
        EXPECT_TRUE(janela.isNull() || !janela->isVisible());
        EXPECT_EQ(empresa("RAZAO_SOCIAL").toString(), QStringLiteral("MATRIZ NFCE"));
        EXPECT_EQ(empresa("SATNFCE").toString(), QStringLiteral("NFCE"));
        EXPECT_EQ(SessaoEmpresa->DadosEmpresa().SATNFCE, QStringLiteral("NFCE"));
        delete janela.data();
        conn.execute(QStringLiteral("UPDATE CONFIG_EMPRESAS SET RAZAO_SOCIAL = 'MATRIZ' WHERE EMPRESA = 1"));
    }
    // NFC-e, by its word or left blank, saves without a question.
    for (const char* palavra : {"NFCE", ""}) {
        conn.execute(QStringLiteral("UPDATE CONFIG_EMPRESAS SET SATNFCE = :S WHERE EMPRESA = 1"),
                     {{QStringLiteral("S"), QString::fromLatin1(palavra)}});
        TFrmConfigEmpresa* w = abrir();
        EXPECT_TRUE(w->Configuracao->AcertoDocumentoFiscal().isEmpty());
        digitar(w->edtRazaoSocial, QStringLiteral("Matriz %1").arg(QString::fromLatin1(*palavra ? palavra : "branco")));
        w->btnGravar->click();
        EXPECT_TRUE(textos().isEmpty());
        EXPECT_EQ(empresa("RAZAO_SOCIAL").toString(),
                  QStringLiteral("MATRIZ %1").arg(QString::fromLatin1(*palavra ? palavra : "BRANCO")));
        EXPECT_EQ(empresa("SATNFCE").toString(), QString::fromLatin1(palavra));
        delete janela.data();
    }
    // Without the question, the rule does not save it.
    conn.execute(QStringLiteral("UPDATE CONFIG_EMPRESAS SET SATNFCE = 'SAT' WHERE EMPRESA = 1"));
    TConfiguracaoEmpresa configuracao(dm->DBConexao, ContextoDaSessao());
    configuracao.Abrir(1);
    configuracao.QryParametros->edit();
    configuracao.QryParametros->setValue(QStringLiteral("RAZAO_SOCIAL"), QStringLiteral("NAO GRAVAR"));
    try {
        configuracao.Gravar();
        ADD_FAILURE() << "saved";
    } catch (const std::exception& e) {
        EXPECT_TRUE(zorv::messageOf(e).startsWith(
            QStringLiteral("O documento fiscal \"SAT\" não é emitido por este sistema: o PDV emite somente NFC-e.")));
        EXPECT_FALSE(zorv::messageOf(e).contains(QStringLiteral("SATNFCE")));
    }
    EXPECT_EQ(empresa("RAZAO_SOCIAL").toString(), QStringLiteral("MATRIZ BRANCO"));
    configuracao.EmitirNFCe();
    configuracao.Gravar();
    EXPECT_EQ(empresa("RAZAO_SOCIAL").toString(), QStringLiteral("NAO GRAVAR"));
    EXPECT_EQ(empresa("SATNFCE").toString(), QStringLiteral("NFCE"));
}

TEST_F(ConfigEmpresaTest, CancelDropsEveryTerminalRowChanged)
{
    TFrmConfigEmpresa* w = abrir();
    digitar(w->edtRazaoSocial, QStringLiteral("Nao Gravar"));
    terminal(w, QStringLiteral("CAIXA02"));
    w->rgFormatoImpressao->Botao(0)->click();
    terminal(w, estaMaquina);
    w->rgQRCode->Botao(0)->click();
    terminal(w, QStringLiteral("CAIXA02"));
    w->btnCancelar->click();
    EXPECT_EQ(empresa("RAZAO_SOCIAL").toString(), QStringLiteral("MATRIZ"));
    EXPECT_EQ(terminalDb("NFCE_DANFE", QStringLiteral("CAIXA02")).toString(), QStringLiteral("PDV"));
    EXPECT_EQ(terminalDb("NFCE_QRCODE", estaMaquina).toInt(), 2);
}

TEST_F(ConfigEmpresaTest, CopyGetsItsOwnCnpjAndBlankNumberingWithoutTouchingTheOriginal)
{
    TFrmConfigEmpresa* w = abrir();
    digitar(w->edtEmail, QStringLiteral("Nova@Loja.com.br")); // not saved to the original
    const int antes = conn.scalar(QStringLiteral("SELECT COUNT(*) FROM CONFIG_EMPRESAS")).toInt();

    // The original's CNPJ (written another way) and an invalid one are refused.
    for (const char* cnpj : {"11222333000181", "11.222.333/0001-00"}) {
        script.then(sim).then(digitarNoDialogo(QString::fromLatin1(cnpj)));
        w->btnCadastrarEmpresaClick();
        EXPECT_FALSE(textos().contains(QStringLiteral("Cadastro foi realizado com sucesso"))) << cnpj;
    }
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT COUNT(*) FROM CONFIG_EMPRESAS")).toInt(), antes);

    script.then(sim).then(digitarNoDialogo(QStringLiteral("11222333000343")));
    w->btnCadastrarEmpresaClick();
    const QString mostrado = textos();
    EXPECT_TRUE(mostrado.contains(QStringLiteral("Cadastro foi realizado com sucesso."))) << mostrado.toStdString();
    const int nova = conn.scalar(QStringLiteral("SELECT MAX(EMPRESA) FROM CONFIG_EMPRESAS")).toInt();
    ASSERT_GT(nova, 2);
    const std::pair<const char*, db::Value> esperados[] = {
        {"RAZAO_SOCIAL", QStringLiteral("<Nova Empresa>")},
        {"NOME_FANTASIA", QStringLiteral("<Nova Empresa>")},
        {"CNPJ", QStringLiteral("11.222.333/0003-43")},
        {"EMAIL", QStringLiteral("nova@loja.com.br")},
        {"END_UF", QStringLiteral("RN")},
        {"NFE_SEQUENCIA", 0},
        {"NFCE_SEQUENCIA", 0},
        {"NFE_SERIE", 1}, // a new company's series, not the original's
        {"NFCE_SERIE", QStringLiteral("1")}, // a new company's series, not the original's "2"
        {"NFCE_CSC", db::Value()},
        {"NFCE_IDCSC", db::Value()},
        {"NFE_CERTIFICADO_LOCAL", db::Value()},
        {"NFE_CERTIFICADO_SENHA", db::Value()},
        {"CONF_ESTOQUENEGATIVO", QStringLiteral("SIM")},
        {"END_IDPAIS", 1058},
        {"NFCE_QRCODE", 2},
        {"PLA_CONTAS_COMISSAO", 283},
        {"PLA_CONTAS_DESC_CONCEDIDO", 331},
    };
    for (const auto& [coluna, valor] : esperados) EXPECT_EQ(empresa(coluna, nova), valor) << coluna;
    EXPECT_EQ(empresa("IMG_LOGO", nova).toByteArray(), empresa("IMG_LOGO", 1).toByteArray());
    EXPECT_TRUE(empresa("EMAIL", 1).isNull());
    EXPECT_EQ(empresa("NFE_SEQUENCIA", 1).toInt(), 40);
}

TEST_F(ConfigEmpresaTest, CertificateCheck)
{
    const test::TestPki& pki = test::TestPki::instance();
    using V = TConfiguracaoEmpresa::TCertificadoVerificado;
    const QString senha = QString::fromLatin1(pki.pfxPassword);
    for (const QString& arquivo : {pki.clientPfxFile, pki.clientPfxRc2File}) {
        const V v = TConfiguracaoEmpresa::VerificarCertificado(arquivo, senha, {});
        EXPECT_FALSE(v.Vencido);
        EXPECT_EQ(v.Titulo(), QStringLiteral("Certificado Digital Validado"));
        EXPECT_EQ(v.Mensagem(),
                  QStringLiteral("Detalhes do certificado:\r\n• Titular: EMPRESA TESTE LTDA\r\n• CNPJ/CPF: 11222333000181\r\n"
                                 "• Validade: %1\r\n• Tipo: A1")
                      .arg(v.Validade.toString(QStringLiteral("dd/MM/yyyy"))));
    }
    // Expired a minute and a half ago: expired, even when that was today.
    const V vencido = TConfiguracaoEmpresa::VerificarCertificado(pki.expiredNowClientPfxFile, senha, {});
    EXPECT_TRUE(vencido.Vencido);
    EXPECT_EQ(vencido.Titulo(), QStringLiteral(" Certificado vencido"));
    EXPECT_EQ(
        vencido.Mensagem(),
        QStringLiteral("ATENÇÃO: Certificado vencido desde %1!").arg(vencido.Validade.toString(QStringLiteral("dd/MM/yyyy"))));
    EXPECT_FALSE(
        TConfiguracaoEmpresa::VerificarCertificado(pki.expiredNowClientPfxFile, senha, {}, vencido.Validade.addSecs(-1)).Vencido);

    EXPECT_THROW(TConfiguracaoEmpresa::VerificarCertificado(pki.clientPfxFile, QStringLiteral("errada"), {}), std::exception);
    try {
        TConfiguracaoEmpresa::VerificarCertificado({}, senha, QStringLiteral("1A2B3C"));
        ADD_FAILURE() << "a store serial without a file must be refused";
    } catch (const std::exception& e) {
        EXPECT_FALSE(QString::fromUtf8(e.what()).isEmpty());
    }

    // The window: the path first, then the password, then the check's message.
    TFrmConfigEmpresa* w = abrir();
    w->Configuracao->Cancelar();
    w->Configuracao->Abrir(1);
    w->QryParametros->edit();
    w->QryParametros->setValue(QStringLiteral("NFE_CERTIFICADO_LOCAL"), db::Value());
    script.then(answer::accept()).then(answer::reject());
    w->btnVerificarValidadeClick();
    EXPECT_TRUE(textos().contains(QStringLiteral("Primeiro coloque o caminho do certificado digital!")));
    w->DefinirCertificado(pki.expiredNowClientPfxFile);
    w->EditSenhaA1->clear();
    w->btnVerificarValidadeClick();
    EXPECT_TRUE(textos().contains(QStringLiteral("Senha obrigatória!")));
    w->EditSenhaA1->setText(QStringLiteral("errada"));
    w->btnVerificarValidadeClick();
    EXPECT_TRUE(textos().contains(QStringLiteral("Erro ao carregar o certificado: ")));
    w->EditSenhaA1->setText(senha);
    w->btnVerificarValidadeClick();
    EXPECT_TRUE(textos().contains(QStringLiteral("ATENÇÃO: Certificado vencido desde ")));
}

TEST_F(ConfigEmpresaTest, A3CertificateIsPickedFromTheTokenAndChecked)
{
    const test::TestPki& pki = test::TestPki::instance();
    fiscal::TokenStore::resetShared();
    test::SoftHsmToken token;
    token.initToken();
    token.importPfx(pki.clientPfx, pki.pfxPassword);
    const QString serie = fiscal::Certificate::fromPfx(pki.clientPfx, pki.pfxPassword).serialNumber();
    const auto campo = [this](const char* nome) {
        return registros::TextoCampo(*janela->QryParametros, QString::fromLatin1(nome));
    };

    TFrmConfigEmpresa* w = abrir();
    // "OPENSSL": the information, and nothing is listed.
    script.then(answer::accept());
    w->btnNumSerieA3Click();
    EXPECT_TRUE(textos().contains(QStringLiteral("[Tipo de SSL] Para ler número de série de certificado digital")));

    w->QryParametros->edit();
    w->QryParametros->setValue(QStringLiteral("NFE_SSL_TIPO"), QStringLiteral("WINCRYPT"));
    // The picker lists the token's certificate; Cancel changes nothing.
    QStringList linha;
    script.then(answer::inspect(
        [&linha](QDialog& d) {
            const auto* grade = d.findChild<QTableWidget*>(QStringLiteral("gridCertificados"));
            if (grade && grade->rowCount() == 1)
                for (int c = 0; c < grade->columnCount(); ++c) linha << grade->item(0, c)->text();
        },
        answer::reject()));
    w->btnNumSerieA3Click();
    ASSERT_EQ(linha.size(), 5);
    EXPECT_EQ(linha[0], QStringLiteral("EMPRESA TESTE LTDA"));
    EXPECT_EQ(linha[1], pki.clientCnpj);
    EXPECT_EQ(linha[2], QStringLiteral("Zorv Test CA"));
    EXPECT_EQ(linha[4], token.label());
    EXPECT_EQ(campo("NFE_CERTIFICADO_NUMSERIE"), QString());
    EXPECT_EQ(campo("NFE_CERTIFICADO_LOCAL"), QStringLiteral("/nao/existe.pfx"));
    // OK writes the chosen serial, and the A1 file it replaces is gone from the row.
    script.then(answer::accept());
    w->btnNumSerieA3Click();
    EXPECT_EQ(campo("NFE_CERTIFICADO_NUMSERIE"), serie);
    EXPECT_EQ(campo("NFE_CERTIFICADO_LOCAL"), QString());
    script.clear();

    // The check with no file: the token's certificate, "Tipo: A3", no PIN asked.
    script.then(answer::accept());
    w->btnVerificarValidadeClick();
    EXPECT_TRUE(textos().contains(QStringLiteral("• Tipo: A3"))) << textos().toStdString();

    // The PIN box the program installs: masked, shown on the screen's thread while the key is
    // opened on another one, and asked once for the run.
    ui::installTokenPinPrompt();
    bool mascarado = false;
    script.then(answer::inspect(
        [&](QDialog& d) {
            auto* pin = d.findChild<QLineEdit*>(QStringLiteral("edtPin"));
            mascarado = pin && pin->echoMode() == QLineEdit::Password;
            if (pin) pin->setText(QString::fromLatin1(token.pin()));
        },
        answer::accept()));
    fiscal::Certificate aberto;
    ui::runOffScreenThread(w, [&] { aberto = fiscal::TokenStore::shared().open(serie, QStringLiteral("11.222.333/0001-81")); });
    EXPECT_TRUE(mascarado);
    EXPECT_TRUE(aberto.isOnToken());
    EXPECT_EQ(script.shown().size(), 1u);
    ui::runOffScreenThread(w, [&] { fiscal::TokenStore::shared().open(serie); });
    EXPECT_EQ(script.shown().size(), 1u) << "the PIN is asked once per run";
    script.clear();
    aberto = {};
    fiscal::TokenStore::shared().setPinPrompt({});

    // A preset the engine does not know fails in the standard error box.
    w->QryParametros->setValue(QStringLiteral("NFE_SSL_TIPO"), QStringLiteral("PFX"));
    script.then(answer::accept());
    w->btnNumSerieA3Click();
    EXPECT_TRUE(textos().contains(QStringLiteral("Tipo de SSL não reconhecido: PFX")));
    EXPECT_EQ(campo("NFE_CERTIFICADO_NUMSERIE"), serie);
    delete janela.data();
    fiscal::TokenStore::resetShared();
}

// The certificate chosen last is the one that signs: a shop whose A1 file was saved picks a
// token's certificate, and the window clears the file and its password on the screen before
// "Gravar e Sair"; once saved, the NF-e engine signs with the token and the counter takes it
// too. Choosing a file again clears the serial.
TEST_F(ConfigEmpresaTest, TheCertificateChosenLastIsTheOneThatSigns)
{
    const test::TestPki& pki = test::TestPki::instance();
    fiscal::TokenStore::resetShared();
    test::SoftHsmToken token;
    token.initToken();
    token.importPfx(pki.clientPfx, pki.pfxPassword);
    // Before the token goes: the engine drops the token's key it holds, and the program's store
    // forgets the token and this test's prompt.
    struct Limpeza {
        TdmNFe* nfe;
        ~Limpeza()
        {
            try {
                nfe->SetCertificados(ContextoDaSessao());
            } catch (...) {}
            fiscal::TokenStore::shared().setPinPrompt({});
            fiscal::TokenStore::resetShared();
        }
    } limpeza{nfe.get()};
    const fiscal::Certificate doToken = fiscal::Certificate::fromPfx(pki.clientPfx, pki.pfxPassword);
    const QString serie = doToken.serialNumber();
    int pedidosPin = 0;
    fiscal::TokenStore::shared().setPinPrompt([&](const fiscal::PinRequest&) {
        ++pedidosPin;
        return std::optional<QByteArray>(token.pin());
    });

    // The A1 file with its password, saved: the engine holds the file.
    TFrmConfigEmpresa* w = abrir();
    w->rgSSL->Botao(1)->click(); // "WinCrypt"
    w->DefinirCertificado(pki.clientPfxFile);
    digitar(w->EditSenhaA1, QString::fromLatin1(pki.pfxPassword));
    w->btnGravar->click();
    ASSERT_TRUE(textos().isEmpty());
    EXPECT_EQ(empresa("NFE_CERTIFICADO_LOCAL").toString(), pki.clientPfxFile);
    EXPECT_EQ(nfe->Configuracao().certificate.pfx, pki.clientPfx);
    EXPECT_FALSE(nfe->Certificado().isOnToken());

    // The token's certificate picked: the file and its password leave the screen at once.
    delete janela.data(); // the window saved and closed, gone before the next opens
    w = abrir();
    EXPECT_EQ(w->edtCertificadoA1->text(), pki.clientPfxFile);
    EXPECT_EQ(w->EditSenhaA1->text(), QString::fromLatin1(pki.pfxPassword));
    script.then(answer::accept());
    w->btnNumSerieA3Click();
    EXPECT_EQ(w->edtNumSerieA3->text(), serie);
    EXPECT_EQ(w->edtCertificadoA1->text(), QString());
    EXPECT_EQ(w->EditSenhaA1->text(), QString());
    EXPECT_EQ(empresa("NFE_CERTIFICADO_LOCAL").toString(), pki.clientPfxFile); // nothing written yet
    script.clear();
    w->btnGravar->click();
    ASSERT_TRUE(textos().isEmpty());
    EXPECT_TRUE(empresa("NFE_CERTIFICADO_LOCAL").isNull());
    EXPECT_EQ(empresa("NFE_CERTIFICADO_NUMSERIE").toString(), serie);
    EXPECT_EQ(TCriptografia::Descriptografar(empresa("NFE_CERTIFICADO_SENHA").toString()), QString());

    // The engine signs with the token (its PIN asked once), and the counter takes the token.
    EXPECT_EQ(nfe->Configuracao().certificate.tokenSerial, serie);
    EXPECT_TRUE(nfe->Configuracao().certificate.pfx.isEmpty());
    const fiscal::Certificate doMotor = nfe->Certificado();
    ASSERT_TRUE(doMotor.isOnToken());
    const QByteArray assinado = fiscal::Signer(doMotor).signElement(
        QByteArrayLiteral("<evento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><infEvento Id=\"ID1\">"
                          "<cOrgao>35</cOrgao></infEvento></evento>"),
        QStringLiteral("ID1"));
    EXPECT_TRUE(assinado.contains("<SignatureValue>"));
    EXPECT_TRUE(assinado.contains(doToken.certificateDer().toBase64()));
    EXPECT_EQ(pedidosPin, 1);
    TModuloPDV pdv(dm->DBConexao, ContextoDaSessao());
    pdv.SetCertificado();
    EXPECT_EQ(pdv.MotorNFCe.WebServices.certificate.tokenSerial, serie);
    EXPECT_TRUE(pdv.MotorNFCe.WebServices.certificate.pfx.isEmpty());

    // A file chosen again clears the serial.
    delete janela.data();
    w = abrir();
    w->DefinirCertificado(pki.clientPfxFile);
    EXPECT_EQ(w->edtCertificadoA1->text(), pki.clientPfxFile);
    EXPECT_EQ(w->edtNumSerieA3->text(), QString());
}

TEST_F(ConfigEmpresaTest, ReservedSettingsFollowTheLevelOrTheRightNotTheName)
{
    // The administrator.
    TFrmConfigEmpresa* w = abrir();
    EXPECT_TRUE(w->pnTipoCadastro->isVisibleTo(w->TabDadosEmpresa));
    EXPECT_FALSE(w->rgTipoEmissao->isHidden());
    delete w;

    // A user named QUINTO with the view right but not the special one sees neither.
    conn.execute(QStringLiteral("INSERT INTO PERMISSAO_USUARIO (IDUSUARIO, IDEMPRESA, IDFORMULARIO, PERMISSAO_VISUALIZAR) "
                                "SELECT 7, 1, IDFORMULARIO, 'SIM' FROM FORMULARIO WHERE NOME_FORMULARIO = 'FrmConfigEmpresa'"));
    ASSERT_TRUE(SessaoUsuario->IniciarSessao(7, QStringLiteral("QUINTO"), QStringLiteral("QUINTO"), 1));
    w = abrir();
    EXPECT_TRUE(w->pnTipoCadastro->isHidden());
    EXPECT_TRUE(w->rgTipoEmissao->isHidden());
    delete w;

    // The right ESPECIAL on the window opens them.
    conn.execute(QStringLiteral("INSERT INTO PERMISSAO_USUARIO (IDUSUARIO, IDEMPRESA, IDFORMULARIO, PERMISSAO_ESPECIAL) "
                                "SELECT 7, 1, IDFORMULARIO, 'SIM' FROM FORMULARIO WHERE NOME_FORMULARIO = 'FrmConfigEmpresa'"));
    ASSERT_TRUE(SessaoUsuario->IniciarSessao(7, QStringLiteral("QUINTO"), QStringLiteral("QUINTO"), 1));
    w = abrir();
    EXPECT_FALSE(w->pnTipoCadastro->isHidden());
    EXPECT_FALSE(w->rgTipoEmissao->isHidden());
}

// The rule works on the connection and for the company of the context its caller gives: on
// another database than the program's (whose session holds another company), it opens that
// database's company and terminals, saves them there, copies the company there, and leaves
// the program's database, session and NF-e engine as they were.
TEST_F(ConfigEmpresaTest, TheRuleWorksOnTheConnectionAndContextItIsGiven)
{
    db::Connection outro;
    outro.open(test::bancoAtualizado());
    outro.execute(QStringLiteral("INSERT INTO CONFIG_EMPRESAS (EMPRESA, RAZAO_SOCIAL, CNPJ, TIPO, END_UF, NFE_AMBIENTE) "
                                 "VALUES (5, 'OUTRA LOJA', '19.131.243/0001-97', 'JURIDICA', 'SP', '1')"));
    outro.execute(QStringLiteral("ALTER TABLE CONFIG_EMPRESAS ALTER COLUMN EMPRESA RESTART WITH 5"));
    outro.execute(QStringLiteral("INSERT INTO CONFIG_TERMINAIS (NOME, EMPRESA, IP) VALUES ('CAIXA05', 5, '10.0.0.5')"));
    TContextoOperacao contexto;
    contexto.Empresa = CarregarDadosEmpresa(outro, 5);
    contexto.Usuario = 1;

    const QString uf = nfe->Configuracao().uf;
    TConfiguracaoEmpresa configuracao(outro, contexto);
    configuracao.Abrir();
    EXPECT_EQ(configuracao.Empresa(), 5);
    EXPECT_EQ(configuracao.QryParametros->value(QStringLiteral("RAZAO_SOCIAL")).toString(), QStringLiteral("OUTRA LOJA"));
    ASSERT_EQ(configuracao.QryTerminal->recordCount(), 1);
    EXPECT_EQ(configuracao.QryTerminal->value(QStringLiteral("NOME")).toString(), QStringLiteral("CAIXA05"));

    configuracao.QryParametros->edit();
    configuracao.QryParametros->setValue(QStringLiteral("RAZAO_SOCIAL"), QStringLiteral("OUTRA LOJA GRAVADA"));
    configuracao.QryParametros->setValue(QStringLiteral("END_UF"), QStringLiteral("MG"));
    configuracao.SenhaCertificado = QStringLiteral("segredo");
    configuracao.QryTerminal->edit();
    configuracao.QryTerminal->setValue(QStringLiteral("NFCE_DANFE"), QStringLiteral("TELA"));
    configuracao.QryTerminal->post();
    configuracao.Gravar();

    auto naOutra = [&](const QString& sql) { return outro.scalar(sql); };
    EXPECT_EQ(naOutra(QStringLiteral("SELECT RAZAO_SOCIAL FROM CONFIG_EMPRESAS WHERE EMPRESA = 5")).toString(),
              QStringLiteral("OUTRA LOJA GRAVADA"));
    EXPECT_EQ(TCriptografia::Descriptografar(
                  naOutra(QStringLiteral("SELECT NFE_CERTIFICADO_SENHA FROM CONFIG_EMPRESAS WHERE EMPRESA = 5")).toString()),
              QStringLiteral("segredo"));
    EXPECT_EQ(naOutra(QStringLiteral("SELECT NFCE_DANFE FROM CONFIG_TERMINAIS WHERE NOME = 'CAIXA05'")).toString(),
              QStringLiteral("TELA"));
    // The program's database, session and engine untouched.
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT COUNT(*) FROM CONFIG_EMPRESAS WHERE EMPRESA = 5")).toInt(), 0);
    EXPECT_EQ(empresa("RAZAO_SOCIAL").toString(), QStringLiteral("MATRIZ"));
    EXPECT_EQ(terminalDb("NFCE_DANFE", QStringLiteral("CAIXA02")).toString(), QStringLiteral("PDV"));
    EXPECT_EQ(SessaoEmpresa->DadosEmpresa().EMPRESA, 1);
    EXPECT_EQ(SessaoEmpresa->DadosEmpresa().RAZAO_SOCIAL, QStringLiteral("MATRIZ"));
    EXPECT_EQ(nfe->Configuracao().uf, uf);

    // The copy of a company lands in the database it was given.
    const int nova = configuracao.CopiarEmpresa(QStringLiteral("11.444.777/0001-61"));
    EXPECT_EQ(outro.scalar(QStringLiteral("SELECT CNPJ FROM CONFIG_EMPRESAS WHERE EMPRESA = :E"), {{QStringLiteral("E"), nova}})
                  .toString(),
              QStringLiteral("11.444.777/0001-61"));
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT COUNT(*) FROM CONFIG_EMPRESAS WHERE CNPJ = '11.444.777/0001-61'")).toInt(), 0);

    // The reserved settings follow the user session the caller gives.
    EXPECT_FALSE(TConfiguracaoEmpresa::ConfiguracoesReservadas(nullptr));
    EXPECT_TRUE(TConfiguracaoEmpresa::ConfiguracoesReservadas(SessaoUsuario));
    configuracao.Cancelar();
    outro.close();
}

// A right unticked is a right refused: without "Visualizar" on the window it does not open.
TEST_F(ConfigEmpresaTest, WithoutTheViewRightTheWindowDoesNotOpen)
{
    const auto conceder = [&](const char* visualizar) {
        conn.execute(QStringLiteral("DELETE FROM PERMISSAO_USUARIO WHERE IDUSUARIO = 7"));
        conn.execute(QStringLiteral("INSERT INTO PERMISSAO_USUARIO (IDUSUARIO, IDEMPRESA, IDFORMULARIO, PERMISSAO_VISUALIZAR, "
                                    "PERMISSAO_EDITAR) SELECT 7, 1, IDFORMULARIO, :V, 'SIM' FROM FORMULARIO "
                                    "WHERE NOME_FORMULARIO = 'FrmConfigEmpresa'"),
                     {{QStringLiteral("V"), QString::fromLatin1(visualizar)}});
        ASSERT_TRUE(SessaoUsuario->IniciarSessao(7, QStringLiteral("QUINTO"), QStringLiteral("QUINTO"), 1));
    };
    for (const char* visualizar : {"NAO", ""}) {
        SCOPED_TRACE(visualizar);
        if (*visualizar)
            conceder(visualizar);
        else {
            conn.execute(QStringLiteral("DELETE FROM PERMISSAO_USUARIO WHERE IDUSUARIO = 7"));
            ASSERT_TRUE(SessaoUsuario->IniciarSessao(7, QStringLiteral("QUINTO"), QStringLiteral("QUINTO"), 1));
        }
        QPointer<TFrmConfigEmpresa> w = TfrmUniversal::Criar<TFrmConfigEmpresa>();
        janela = w;
        w->show();
        EXPECT_TRUE(textos().contains(QStringLiteral("Você não tem permissão para acessar este cadastro.")));
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(w.isNull() || !w->isVisible());
        delete w.data();
    }
    conceder("SIM");
    TFrmConfigEmpresa* w = abrir();
    EXPECT_TRUE(textos().isEmpty());
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->edtRazaoSocial->text(), QStringLiteral("MATRIZ"));
}

// Leaving the city box reads the city's state; when that read fails the window says so and
// stays usable, the error does not escape the box.
TEST_F(ConfigEmpresaTest, ACityReadThatFailsIsShownAndKeepsTheWindow)
{
    TFrmConfigEmpresa* w = abrir();
    w->QryParametros->edit();
    w->edtCidade->setFocus();
    w->edtCidade->SetText(QStringLiteral("3550308"));
    Q_EMIT w->edtCidade->editingFinished();
    EXPECT_EQ(w->QryParametros->value(QStringLiteral("END_UF")).toString(), QStringLiteral("SP"));
    textos();

    w->QryParametros->setValue(QStringLiteral("END_UF"), QStringLiteral("RN"));
    dm->DBConexao.close(); // the server gone between two boxes
    EXPECT_NO_THROW(Q_EMIT w->edtCidade->editingFinished());
    EXPECT_FALSE(textos().isEmpty());
    EXPECT_TRUE(w->QryParametros->isEditing());
    EXPECT_EQ(w->QryParametros->value(QStringLiteral("END_UF")).toString(), QStringLiteral("RN"));
    w->QryParametros->cancel();
}

// The search of each lookup as the window sets it: the ten chart-of-accounts lookups search by
// code, classification or name and list in the classification's order; the accountant and the
// default customer are found by any part of the name.
TEST_F(ConfigEmpresaTest, LookupSearchesFindAndSortAsTheirFieldsSay)
{
    // Beside the chart the database starts with.
    for (const char* linha : {"(903, '9.92', 'RECEITAS DA FEIRA')", "(904, '9.91.002', 'FEIRA A PRAZO')",
                              "(905, '9.93', 'DESPESAS DA FEIRA')", "(906, '9.91.001', 'FEIRA A VISTA')"})
        conn.execute(
            QStringLiteral("INSERT INTO PLANO_CONTAS_DETALHES (CODIGO, CODIGO_PLANO, NOME) VALUES %1").arg(QLatin1String(linha)));
    conn.execute(QStringLiteral("INSERT INTO CONTADOR (CODIGO, NOME) VALUES (4, 'ESCRITORIO SILVA CONTABIL')"));
    conn.execute(QStringLiteral("INSERT INTO CONTADOR (CODIGO, NOME) VALUES (5, 'MARIA CONTABIL')"));
    conn.execute(QStringLiteral("INSERT INTO CAD_CLIENTES (CODIGO, NOME) VALUES (12, 'JOSE DA SILVA')"));
    conn.execute(QStringLiteral("INSERT INTO CAD_CLIENTES (CODIGO, NOME) VALUES (13, 'ANA SOUZA')"));
    TFrmConfigEmpresa* w = abrir();

    // Drives the search of `e`: the field and value chosen, the search run; the codes listed.
    const auto buscar = [this](TIDBEditDialog* e, const QString& campo, const QString& valor, QString* comparacao = nullptr) {
        QList<int> codigos;
        QStringList campos;
        script.then(answer::inspect(
            [&](QDialog& dlg) {
                auto& d = static_cast<TFrmEstSearchDialog&>(dlg);
                for (int i = 0; i < d.cbxField01->count(); ++i) campos << d.cbxField01->itemText(i);
                const int i = d.cbxField01->findText(campo);
                ASSERT_GE(i, 0) << campo.toStdString() << " in " << campos.join(u'|').toStdString();
                d.cbxField01->setCurrentIndex(i);
                Q_EMIT d.cbxField01->activated(i);
                if (comparacao) *comparacao = d.cbxComparison01->currentText();
                d.edtValue01->setText(valor);
                d.SearchClick();
                d.SearchDataSet->fetchAll();
                const int codigo = d.SearchDataSet->fieldIndex(QStringLiteral("CODIGO"));
                for (int r = 0; r < d.SearchDataSet->recordCount(); ++r) codigos << d.SearchDataSet->value(r, codigo).toInt();
            },
            answer::reject()));
        e->Execute();
        return std::make_pair(campos, codigos);
    };

    ASSERT_EQ(w->edtContas.size(), 10);
    for (TIDBEditDialog* e : w->edtContas) {
        SCOPED_TRACE(e->objectName().toStdString());
        const auto [campos, feira] = buscar(e, QStringLiteral("Classificação:"), QStringLiteral("9.9"));
        EXPECT_EQ(campos, QStringList({"Classificação:", "Código:", "Plano de Conta:"}));
        EXPECT_EQ(feira, QList<int>({906, 904, 903, 905}));
        EXPECT_EQ(buscar(e, QStringLiteral("Classificação:"), QStringLiteral("9.91")).second, QList<int>({906, 904}));
        EXPECT_EQ(buscar(e, QStringLiteral("Plano de Conta:"), QStringLiteral("feira")).second, QList<int>({906, 904}));
        EXPECT_EQ(buscar(e, QStringLiteral("Código:"), QStringLiteral("905")).second, QList<int>({905}));
    }
    for (TIDBEditDialog* e : {w->edtContador, w->edtClientePadrao}) {
        SCOPED_TRACE(e->objectName().toStdString());
        QString comparacao;
        const QList<int> achados = buscar(e, QStringLiteral("Nome"), QStringLiteral("silva"), &comparacao).second;
        EXPECT_EQ(comparacao, QStringLiteral("contenha"));
        EXPECT_EQ(achados, QList<int>({e == w->edtContador ? 4 : 12}));
    }
}

TEST(TerminalPrinting, TheFormatChoicePrintsWhatItsCaptionSays)
{
    TDadosTerminal t;
    const std::pair<const char*, bool> casos[] = {
        {"TELA", true}, {"tela ", true}, {"PDV", false}, {"", false}, {"ESCPOS", false}};
    for (const auto& [valor, a4] : casos) {
        t.NFCE_DANFE = QString::fromLatin1(valor);
        EXPECT_EQ(t.DanfceFormatoA4(), a4) << valor;
    }
}

TEST(TerminalPrinting, PortListInItsOrder)
{
    const QStringList portas = TFrmConfigEmpresa::PortasImpressora({QStringLiteral("/dev/ttyS0")}, QStringLiteral(" /dev/ttyS0 "),
                                                                   {QStringLiteral("EPSON")});
    ASSERT_EQ(portas.size(), 13);
    EXPECT_EQ(portas.mid(0, 3),
              (QStringList{QStringLiteral("/dev/ttyS0"), QStringLiteral("/dev/ttyS0"), QStringLiteral("RAW:EPSON")}));
    EXPECT_EQ(portas[3], QStringLiteral("c:\\temp\\ecf.txt"));
    EXPECT_EQ(portas.last(), QStringLiteral("/tmp/ecf.txt"));
    EXPECT_EQ(TFrmConfigEmpresa::ModelosImpressora().size(), 14);
    EXPECT_EQ(TFrmConfigEmpresa::ModelosImpressora().last(), QStringLiteral("ppExterno"));
}
