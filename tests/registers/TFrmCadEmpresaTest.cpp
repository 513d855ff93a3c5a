// The first-company register driven offscreen against a fresh database without a company, with
// the CEP and CNPJ services' stand-in.
#include "registers/ui/TFrmCadEmpresa.h"
#include "DbSupport.h"
#include "LookupStandIn.h"
#include "foundation/TdmConexao.h"
#include "lookup/TIDBEditDialog.h"
#include "platform/db/Query.h"
#include "platform/ui/Modal.h"
#include "platform/ui/Widgets.h"
#include "registers/TCEPService.h"
#include "registers/TCNPJService.h"
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

using namespace zorv;
namespace answer = zorv::ui::answer;

namespace {

// Each test runs against its own window and services. SetUp opens the program's connection and
// points the look-ups at servicos. A test then calls abrir, types with digitar and cidade, and
// clicks a button. It reads the boxes that came up with mostradas and the saved row with empresas
// and coluna. Boxes are modal, so an answer other than the default has to be queued in script
// before the click that opens one.
class CadEmpresaTest : public test::DatabaseTest {
protected:
    void SetUp() override
    {
        // The base goes first because the open below needs params, which this fixture does not
        // fill itself.
        DatabaseTest::SetUp();
        dm = std::make_unique<TdmConexao>();
        dm->DBConexao.open(params);
        // The global takes a bare pointer while dm keeps the ownership, so TearDown has to clear
        // it before it resets dm.
        dmConexao = dm.get();
        // Both look-up services are reached through GetInstance and released in TearDown, so their
        // addresses have to be set again for each test.
        TCEPService::GetInstance()->DefinirURL(servicos.url(test::LookupStandIn::Service::ViaCep), 3000);
        auto& p = TCNPJService::GetInstance()->Provedores();
        p.setUrl(net::CnpjProvider::ReceitaWS, servicos.url(test::LookupStandIn::Service::ReceitaWS));
        p.setUrl(net::CnpjProvider::BrasilAPI, servicos.url(test::LookupStandIn::Service::BrasilAPI));
        p.setUrl(net::CnpjProvider::MinhaReceita, servicos.url(test::LookupStandIn::Service::MinhaReceita));
    }
    void TearDown() override
    {
        // The order runs from user to used: the services and the window go while the connection is
        // still there, then the global pointer, then its owner, and the base last.
        TCEPService::ReleaseInstance();
        TCNPJService::ReleaseInstance();
        // The QPointer turns null when a test has already deleted its window, as the loop over
        // refused cases does. The delete below then does nothing instead of freeing the window
        // twice.
        ui::releaseBeforeDelete(janela.data());
        delete janela.data();
        dmConexao = nullptr;
        dm.reset();
        DatabaseTest::TearDown();
    }
    // The window on a new row, shown and active, as the start-up opens it.
    TFrmCadEmpresa* abrir()
    {
        auto* w = new TFrmCadEmpresa;
        // Only the latest window is tracked. A test that calls abrir again must delete the earlier
        // window itself, or TearDown will not find it.
        janela = w;
        w->QryCadEmpresa->open();
        // The append puts the dataset in Insert, the state the tests look for again after a
        // refused save.
        w->QryCadEmpresa->append();
        w->show();
        w->activateWindow();
        // Key presses and the focus checks depend on an active window. It is EXPECT and not ASSERT
        // because ASSERT can only be used in a function returning void.
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        return w;
    }
    // Real key events are sent, so the edit reacts as it does to a user. The selection makes the
    // first key replace the old text. With an empty texto no key is sent, and what the box held
    // stays there, selected.
    static void digitar(QLineEdit* e, const QString& texto)
    {
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, texto);
    }
    // Gives one string per box and empties the record, so each call reports just the boxes since
    // the previous one. Tests that need a box's title read script.shown() directly, since the
    // titles are dropped here.
    QStringList mostradas()
    {
        QStringList out;
        for (const auto& s : script.shown()) out << s.texts.join(u' ');
        script.clear();
        return out;
    }
    // Types the IBGE code of a city and leaves the look-up.
    static void cidade(TFrmCadEmpresa* w, const QString& codigo = QStringLiteral("2408102"))
    {
        digitar(w->edtCidade, codigo);
        QTest::keyClick(w->edtCidade, Qt::Key_Tab);
    }
    int empresas() { return conn.scalar(QStringLiteral("SELECT COUNT(*) FROM CONFIG_EMPRESAS")).toInt(); }
    // There is no ORDER BY, so the answer is only definite while the table holds a single row. The
    // name is pasted into the SQL text, not bound, so pass a plain column name.
    db::Value coluna(const QString& nome)
    {
        return conn.scalar(QStringLiteral("SELECT FIRST 1 %1 FROM CONFIG_EMPRESAS").arg(nome));
    }

    // Holds the answers queued for coming dialogs and the record of the dialogs shown.
    ui::ModalScript script;
    test::LookupStandIn servicos;
    // Owns the connection the window works on; dmConexao merely points to it.
    std::unique_ptr<TdmConexao> dm;
    QPointer<TFrmCadEmpresa> janela;
};

TEST_F(CadEmpresaTest, SavesOneCompanyWithTheNewCompanyValues)
{
    TFrmCadEmpresa* w = abrir();
    EXPECT_EQ(QApplication::focusWidget(), w->edtRazaoSocial);
    EXPECT_TRUE(w->edtEmpresa->isReadOnly());
    EXPECT_TRUE(w->rbJuridica->isChecked());
    EXPECT_EQ(w->lblCNPJ->text(), QStringLiteral("CNPJ"));

    QTest::keyClicks(w->edtRazaoSocial, QStringLiteral("Loja Modelo Ltda"));
    QTest::keyClick(w->edtRazaoSocial, Qt::Key_Return); // Enter moves on
    EXPECT_EQ(QApplication::focusWidget(), w->edtNomeFantasia);
    // The 14 digits are typed bare; leaving the edit writes them as 11.222.333/0001-81, and that
    // form is also what reaches the column.
    digitar(w->edtCNPJ, QStringLiteral("11222333000181"));
    QTest::keyClick(w->edtCNPJ, Qt::Key_Return);
    EXPECT_EQ(w->edtCNPJ->text(), QStringLiteral("11.222.333/0001-81"));
    digitar(w->edtSite, QStringLiteral("WWW.Loja.com.br"));
    digitar(w->edtEmail, QStringLiteral("Contato@Loja.com.br"));
    digitar(w->edtCEP, QStringLiteral("59000000"));
    QTest::keyClick(w->edtCEP, Qt::Key_Return);
    EXPECT_EQ(w->edtCEP->text(), QStringLiteral("59000-000"));
    // The state cannot be typed, so the RN expected below can only come from the city's code.
    EXPECT_TRUE(w->edtUF->isReadOnly());
    cidade(w);
    EXPECT_EQ(w->edtUF->text(), QStringLiteral("RN"));
    EXPECT_EQ(w->edtNomeCidade->text(), QStringLiteral("Natal"));
    w->rbRegime3->click();

    // A successful save shows no box: the window just closes with Accepted.
    w->btnGravar->click();
    EXPECT_TRUE(mostradas().isEmpty());
    EXPECT_EQ(w->result(), QDialog::Accepted);
    ASSERT_EQ(empresas(), 1);
    // The rows down to REGIME_TRIB follow from what was typed or clicked above, after the change
    // of case: capitals for the name, small letters for site and e-mail. From TIPO on, the test
    // entered nothing, so those values come with the new row. END_IDUF is 24, the first two digits
    // of the city code 2408102.
    const std::pair<const char*, db::Value> esperados[] = {
        {"RAZAO_SOCIAL", QStringLiteral("LOJA MODELO LTDA")},
        {"CNPJ", QStringLiteral("11.222.333/0001-81")},
        {"SITE", QStringLiteral("www.loja.com.br")},
        {"EMAIL", QStringLiteral("contato@loja.com.br")},
        {"END_CEP", QStringLiteral("59000-000")},
        {"END_UF", QStringLiteral("RN")},
        {"END_IDUF", 24},
        {"END_IDCIDADE", 2408102},
        {"END_CIDADE", QStringLiteral("Natal")},
        {"REGIME_TRIB", 3},
        {"TIPO", QStringLiteral("JURIDICA")},
        {"CONF_ESTOQUENEGATIVO", QStringLiteral("SIM")},
        {"END_IDPAIS", 1058},
        {"END_NOMEPAIS", QStringLiteral("BRASIL")},
        {"NFCE_QRCODE", 2},
        {"PLA_CONTAS_COMISSAO", 283},
        {"PLA_CONTAS_VENDASPADRAO", 205},
        {"PLA_CONTAS_FORNECEDOR", 229},
        {"PLA_CONTAS_VENDACANCELADA", 212},
        {"PLA_CONTAS_RECEBJUROS", 335},
        {"PLA_CONTAS_RECEBEMULTA", 333},
        {"PLA_CONTAS_PGTOJUROS", 330},
        {"PLA_CONTAS_PGTOMULTA", 377},
        {"PLA_CONTAS_DESC_RECEBIDO", 334},
        {"PLA_CONTAS_DESC_CONCEDIDO", 331},
        // The fiscal documents' settings a shop starts with: the company saves in the settings
        // window and its first documents can be tried in the homologation environment.
        {"NFE_AMBIENTE", QStringLiteral("1")},
        {"NFE_MODELO", 55},
        {"NFE_SERIE", 1},
        {"NFCE_SERIE", QStringLiteral("1")},
        {"NFE_TIPODANFE", QStringLiteral("1")},
        {"NFE_FORMAEMISSAO", QStringLiteral("1")},
        {"NFE_FRETEPADRAO", 9},
        {"NFE_SSL_TIPO", QStringLiteral("OPENSSL")},
        {"NFE_TSL_TIPO", QStringLiteral("LT_TLSV1_2")},
        {"NFE_CFOP_DENTRO_ET", 5102},
        {"NFE_CFOP_FORA_ET", 6102},
        {"NFCE_CFOP_DENTRO_ET", 5102},
    };
    // Both sides are compared as text, so one loop serves number and character columns alike; the
    // column's name is printed when one differs.
    for (const auto& [col, valor] : esperados) EXPECT_EQ(coluna(QString::fromLatin1(col)).toString(), valor.toString()) << col;
}

// Without a legal name or a valid document nothing is written: a nameless company at the login
// could never be corrected.
TEST_F(CadEmpresaTest, MissingNameOrInvalidNumberIsRefusedAndNothingIsWritten)
{
    // The type, name and number to enter, the message expected, and whether the focus must end on
    // the number or on the name.
    struct Caso {
        bool fisica;
        const char* razao;
        const char* numero;
        const char* mensagem;
        bool focoNoNumero;
    };
    // The first case lacks both entries and gets only the name's message, so the name is checked
    // before the number. A name of blanks counts as missing. 11222333000180 is the valid
    // 11222333000181 with its last check digit lowered by one, and in the last case that valid
    // CNPJ is refused because the type asks for a CPF.
    for (const Caso& c : {Caso{false, "", "", "Informe a Razão Social.", false},
                          Caso{false, "   ", "11222333000181", "Informe a Razão Social.", false},
                          Caso{false, "LOJA", "", "CNPJ inválido ou não informado!", true},
                          Caso{true, "LOJA", "  ", "CPF inválido ou não informado!", true},
                          Caso{false, "LOJA", "11222333000180", "CNPJ inválido ou não informado!", true},
                          Caso{true, "LOJA", "11222333000181", "CPF inválido ou não informado!", true}}) {
        SCOPED_TRACE(std::string(c.razao) + "/" + c.numero);
        TFrmCadEmpresa* w = abrir();
        (c.fisica ? w->rbFisica : w->rbJuridica)->click();
        EXPECT_EQ(w->lblCNPJ->text(), c.fisica ? QStringLiteral("CPF") : QStringLiteral("CNPJ"));
        digitar(w->edtRazaoSocial, QString::fromLatin1(c.razao));
        digitar(w->edtCNPJ, QString::fromLatin1(c.numero));
        w->btnGravar->click();
        const QStringList boxes = mostradas();
        ASSERT_EQ(boxes.size(), 1) << boxes.join(u'|').toStdString();
        EXPECT_TRUE(boxes[0].contains(QString::fromUtf8(c.mensagem))) << boxes[0].toStdString();
        EXPECT_TRUE(w->isVisible());
        EXPECT_NE(w->result(), QDialog::Accepted);
        // The cast gives both branches of the conditional the common type QWidget*.
        EXPECT_EQ(QApplication::focusWidget(), c.focoNoNumero ? static_cast<QWidget*>(w->edtCNPJ) : w->edtRazaoSocial);
        // The row is still being inserted after the refusal, so the user can correct it and save
        // again.
        EXPECT_EQ(w->QryCadEmpresa->state(), db::Dataset::State::Insert);
        EXPECT_EQ(empresas(), 0);
        // The next round's abrir overwrites janela, so this window has to be freed here.
        ui::releaseBeforeDelete(w); // as the program frees a window
        delete w;
    }
}

TEST_F(CadEmpresaTest, LeavingTheBoxWithAnInvalidNumberWarnsAndStays)
{
    TFrmCadEmpresa* w = abrir();
    digitar(w->edtCNPJ, QStringLiteral("123"));
    // Return normally moves to the next edit; here the invalid number brings up the box and the
    // focus remains where it was.
    QTest::keyClick(w->edtCNPJ, Qt::Key_Return);
    const QStringList boxes = mostradas();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("CNPJ inválido ou não informado!")));
    EXPECT_EQ(QApplication::focusWidget(), w->edtCNPJ);
}

TEST_F(CadEmpresaTest, FisicaSavesAFormattedCpf)
{
    TFrmCadEmpresa* w = abrir();
    // The type comes before the number because the number is judged by it: these 11 digits would
    // be refused as a CNPJ.
    w->rbFisica->click();
    digitar(w->edtRazaoSocial, QStringLiteral("JOSE DA SILVA"));
    digitar(w->edtCNPJ, QStringLiteral("52998224725"));
    cidade(w);
    w->rbRegime1->click();
    w->btnGravar->click();
    EXPECT_TRUE(mostradas().isEmpty());
    EXPECT_EQ(w->result(), QDialog::Accepted);
    EXPECT_EQ(coluna(QStringLiteral("TIPO")).toString(), QStringLiteral("FISICA"));
    EXPECT_EQ(coluna(QStringLiteral("CNPJ")).toString(), QStringLiteral("529.982.247-25"));
}

TEST_F(CadEmpresaTest, DatabaseErrorKeepsTheWindowOpenInInsert)
{
    TFrmCadEmpresa* w = abrir();
    cidade(w);
    digitar(w->edtCNPJ, QStringLiteral("11222333000181"));
    // Everything else is valid, so the form's own checks pass and it is the database that refuses
    // the row.
    digitar(w->edtRazaoSocial, QString(120, u'A')); // longer than the column
    w->rbRegime1->click();
    w->btnGravar->click();
    const QStringList boxes = mostradas();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(w->isVisible());
    EXPECT_NE(w->result(), QDialog::Accepted);
    EXPECT_EQ(w->QryCadEmpresa->state(), db::Dataset::State::Insert);
    EXPECT_EQ(empresas(), 0);
    // The safe is created along with the company, so a failed save must not leave one behind.
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT COUNT(*) FROM COFRE")).toInt(), 0);

    // Corrected, the same row saves.
    digitar(w->edtRazaoSocial, QStringLiteral("LOJA"));
    // Only the name was typed again; city, number and regime are still in the row from the first
    // attempt.
    w->btnGravar->click();
    EXPECT_EQ(w->result(), QDialog::Accepted);
    EXPECT_EQ(empresas(), 1);
}

TEST_F(CadEmpresaTest, LogoChosenIsStoredWithTheRow)
{
    QTemporaryDir dir;
    const QString arquivo = dir.filePath(QStringLiteral("logo.png"));
    QImage imagem(8, 4, QImage::Format_RGB32);
    imagem.fill(Qt::red);
    ASSERT_TRUE(imagem.save(arquivo));
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Kept to compare with the column at the end: the file's own bytes must be stored, not the
    // picture encoded anew.
    const QByteArray bytes = f.readAll();

    TFrmCadEmpresa* w = abrir();
    // Queued before the click, because the click does not return until the file dialog is
    // answered. The inspection picks the file, then the dialog is accepted.
    script.then(answer::inspect(
        [&](QDialog& d) {
            // A cast to a reference throws if some other dialog comes up, so the test cannot go on
            // with the wrong one.
            auto& fd = dynamic_cast<QFileDialog&>(d);
            fd.setDirectory(dir.path());
            fd.selectFile(arquivo);
        },
        answer::accept()));
    w->btnLogo->click();
    ASSERT_EQ(script.shown().size(), 1u);
    // The file dialog counts as a shown box too. Without this the check after the save would find
    // it and fail.
    script.clear();
    EXPECT_FALSE(w->imgLogo->pixmap().isNull());
    digitar(w->edtRazaoSocial, QStringLiteral("LOJA"));
    digitar(w->edtCNPJ, QStringLiteral("11222333000181"));
    cidade(w);
    w->rbRegime1->click();
    w->btnGravar->click();
    EXPECT_TRUE(mostradas().isEmpty());
    EXPECT_EQ(coluna(QStringLiteral("IMG_LOGO")).toByteArray(), bytes);
}

TEST_F(CadEmpresaTest, ModalRegisterReturnsTrueOnlyWhenSaved)
{
    // Cancelled: nothing written.
    script.then(answer::click(QStringLiteral("btnCancelar")));
    EXPECT_FALSE(TFrmCadEmpresa::CadastrarPrimeiraEmpresa());
    EXPECT_EQ(empresas(), 0);
    // The global must not keep pointing to the window once the call has returned.
    EXPECT_EQ(FrmCadEmpresa, nullptr);

    // Saved.
    script.then(answer::inspect(
        [](QDialog& d) {
            auto& w = dynamic_cast<TFrmCadEmpresa&>(d);
            EXPECT_EQ(w.QryCadEmpresa->state(), db::Dataset::State::Insert);
            EXPECT_EQ(w.windowTitle(), QStringLiteral("Cadastro Empresa Nova"));
            w.edtRazaoSocial->setFocus();
            QTest::keyClicks(w.edtRazaoSocial, QStringLiteral("Primeira"));
            w.edtCNPJ->setFocus();
            QTest::keyClicks(w.edtCNPJ, QStringLiteral("11222333000181"));
            w.edtCidade->setFocus();
            w.edtCidade->SetText(QStringLiteral("2408102"));
            // The exit handler is called directly to look the city up, where the helper cidade
            // would press Tab.
            w.edtCidadeExit();
            w.rbRegime2->click();
        },
        answer::click(QStringLiteral("btnGravar"))));
    EXPECT_TRUE(TFrmCadEmpresa::CadastrarPrimeiraEmpresa());
    EXPECT_EQ(empresas(), 1);
    EXPECT_EQ(coluna(QStringLiteral("RAZAO_SOCIAL")).toString(), QStringLiteral("PRIMEIRA"));
}

TEST_F(CadEmpresaTest, CompanyFromTheLookUpsCanIssueDocuments)
{
    TFrmCadEmpresa* w = abrir();
    // Without a city the company could issue no document: refused.
    digitar(w->edtRazaoSocial, QStringLiteral("LOJA"));
    digitar(w->edtCNPJ, QStringLiteral("19131243000197"));
    // Neither city nor regime is set at this point and only the city is reported, so the city is
    // checked before the regime.
    w->btnGravar->click();
    QStringList boxes = mostradas();
    ASSERT_EQ(boxes.size(), 1) << boxes.join(u'|').toStdString();
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("Informe a cidade da empresa (Cód. Cidade [IBGE]).")));
    EXPECT_EQ(empresas(), 0);

    // The CNPJ consult fills the row, the city and its state.
    w->rbRegime3->click();
    w->btnConsultarCNPJ->click();
    boxes = mostradas();
    ASSERT_EQ(boxes.size(), 1) << boxes.join(u'|').toStdString();
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("CNPJ consultado com sucesso!")));
    // The name from the service replaces the LOJA typed before.
    EXPECT_EQ(w->edtRazaoSocial->text(), QStringLiteral("OPEN KNOWLEDGE BRASIL"));
    EXPECT_EQ(w->edtUF->text(), QStringLiteral("SP"));
    EXPECT_EQ(w->edtNomeCidade->text(), QStringLiteral("São Paulo"));

    // A registration invalid for SP is refused; a valid one is saved in its written form.
    digitar(w->edtIE, QStringLiteral("110042490115"));
    w->btnGravar->click();
    boxes = mostradas();
    ASSERT_EQ(boxes.size(), 1) << boxes.join(u'|').toStdString();
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("Isncrição Estadua Invalida!")));
    EXPECT_EQ(w->focusWidget(), w->edtIE);
    EXPECT_EQ(empresas(), 0);
    digitar(w->edtIE, QStringLiteral("110042490114"));
    w->btnGravar->click();
    EXPECT_TRUE(mostradas().isEmpty());
    EXPECT_EQ(w->result(), QDialog::Accepted);
    // Apart from the number and the state registration, none of these was typed: they come from
    // the consult. END_IDUF is again the start of the city code, 35 from 3550308.
    const std::pair<const char*, db::Value> esperados[] = {
        {"CNPJ", QStringLiteral("19.131.243/0001-97")},
        {"RAZAO_SOCIAL", QStringLiteral("OPEN KNOWLEDGE BRASIL")},
        {"END_CEP", QStringLiteral("01311-902")},
        {"END_ENDERECO", QStringLiteral("AVENIDA PAULISTA 37")},
        {"END_IDCIDADE", 3550308},
        {"END_IDUF", 35},
        {"END_UF", QStringLiteral("SP")},
        {"END_CIDADE", QStringLiteral("São Paulo")},
        {"TELEFONE", QStringLiteral("(11) 2385-1939")},
        {"INSC_ESTADUAL", QStringLiteral("110.042.490.114")},
    };
    for (const auto& [col, valor] : esperados) EXPECT_EQ(coluna(QString::fromLatin1(col)).toString(), valor.toString()) << col;
}

// The regime is chosen, never assumed; the company is saved with its open safe, so the first
// cash register can take its opening money from it.
TEST_F(CadEmpresaTest, RegimeIsRequiredAndTheCompanyComesWithItsSafe)
{
    TFrmCadEmpresa* w = abrir();
    digitar(w->edtRazaoSocial, QStringLiteral("LOJA"));
    digitar(w->edtCNPJ, QStringLiteral("11222333000181"));
    // With name, number and city in place, the regime is the only thing left to refuse.
    cidade(w);
    w->btnGravar->click();
    QStringList boxes = mostradas();
    ASSERT_EQ(boxes.size(), 1) << boxes.join(u'|').toStdString();
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("Escolha o Regime Tributário da empresa.")));
    EXPECT_EQ(QApplication::focusWidget(), w->rbRegime1);
    EXPECT_NE(w->result(), QDialog::Accepted);
    EXPECT_EQ(empresas(), 0);
    // A refused save creates no safe either.
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT COUNT(*) FROM COFRE")).toInt(), 0);

    w->rbRegime2->click();
    w->btnGravar->click();
    EXPECT_TRUE(mostradas().isEmpty());
    EXPECT_EQ(w->result(), QDialog::Accepted);
    EXPECT_EQ(coluna(QStringLiteral("REGIME_TRIB")).toInt(), 2);
    // Read back from the saved row, so the safe is compared with the number the company really
    // got.
    const int empresa = coluna(QStringLiteral("EMPRESA")).toInt();
    db::Query q(conn, QStringLiteral("SELECT ID_EMPRESA, STATUS, DATA_ABRE, HORA_ABRE, SALDO_INICIAL, SALDO_FINAL FROM COFRE"));
    q.open();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), empresa);
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("ABERTO"));
    EXPECT_EQ(q.value(2).toDate(), QDate::currentDate());
    EXPECT_FALSE(q.value(3).isNull());
    EXPECT_TRUE(q.value(4).toMoney().isZero());
    EXPECT_TRUE(q.value(5).toMoney().isZero());
    // Exactly one safe, not one for each attempt to save.
    EXPECT_FALSE(q.next());
    q.close();
    // The list the cash register's opening offers as the origin of its money.
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT COUNT(*) FROM COFRE WHERE STATUS = 'ABERTO' AND ID_EMPRESA = :E"),
                          {{QStringLiteral("E"), empresa}})
                  .toInt(),
              1);
}

// A CEP service out of reach is said in Portuguese; what the transfer library said comes
// after it, under "Detalhes", never in its place.
TEST_F(CadEmpresaTest, CepFailureIsSaidInPortugueseWithTheLibraryTextUnderDetalhes)
{
    TCEPService::GetInstance()->DefinirURL(QStringLiteral("http://127.0.0.1:9/ws/%1/json/"), 3000);
    const TCEPDados r = TCEPService::GetInstance()->ConsultarEndereco(QStringLiteral("01001000"));
    EXPECT_FALSE(r.Sucesso);
    EXPECT_EQ(r.MensagemErro.toStdString(),
              "Erro ao buscar CEP: Não foi possível conectar ao servidor 127.0.0.1:9; a requisição não foi enviada.");
    EXPECT_TRUE(r.Detalhes.startsWith(QStringLiteral("código curl 7: "))) << r.Detalhes.toStdString();
    // The full text is the message, a blank line, the heading and then the library's text. With
    // empty r.Detalhes this check would not apply, which is why the line above asserts its start
    // first.
    EXPECT_EQ(r.MensagemCompleta(), r.MensagemErro + QStringLiteral("\r\n\r\nDetalhes:\r\n") + r.Detalhes);

    TFrmCadEmpresa* w = abrir();
    digitar(w->edtCEP, QStringLiteral("01001000"));
    w->btnBuscarCEP->click();
    // Read straight from the record because the title is checked as well. It is a reference, so
    // the clear has to wait until the last use.
    const auto& shown = script.shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, QStringLiteral("Atenção"));
    const QString texto = shown[0].texts.join(u' ');
    EXPECT_TRUE(texto.startsWith(QStringLiteral("Erro ao buscar CEP: Não foi possível conectar"))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("\r\n\r\nDetalhes:\r\ncódigo curl 7: "))) << texto.toStdString();
    script.clear();
}

TEST_F(CadEmpresaTest, LookUpsThatFailChangeNothing)
{
    TFrmCadEmpresa* w = abrir();
    digitar(w->edtRazaoSocial, QStringLiteral("LOJA"));
    // Natal is entered first, so that the checks below can show that neither failed look-up
    // touched the city or its state.
    cidade(w);
    // All three CNPJ providers must refuse: the message expected below is the one for no service
    // being available.
    for (const auto s : {test::LookupStandIn::Service::ReceitaWS, test::LookupStandIn::Service::BrasilAPI,
                         test::LookupStandIn::Service::MinhaReceita, test::LookupStandIn::Service::ViaCep})
        servicos.setMode(s, test::LookupStandIn::Mode::RateLimited);
    digitar(w->edtCNPJ, QStringLiteral("19131243000197"));
    w->btnConsultarCNPJ->click();
    digitar(w->edtCEP, QStringLiteral("01001000"));
    w->btnBuscarCEP->click();
    const auto& shown = script.shown();
    // One box for each look-up, in the order of the clicks: the CNPJ first, then the CEP.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].title, QStringLiteral("Atenção"));
    EXPECT_TRUE(shown[0].texts.join(u' ').contains(QStringLiteral("Todos os serviços estão indisponíveis")));
    EXPECT_TRUE(shown[1].texts.join(u' ').contains(QStringLiteral("Erro ao buscar CEP: O serviço recusou a consulta")));
    script.clear();
    EXPECT_EQ(w->edtRazaoSocial->text(), QStringLiteral("LOJA"));
    EXPECT_EQ(w->QryCadEmpresa->value(QStringLiteral("END_IDCIDADE")).toInt(), 2408102);
    EXPECT_EQ(w->edtUF->text(), QStringLiteral("RN"));
    // After a failure the consult can be tried again.
    EXPECT_TRUE(w->btnConsultarCNPJ->isEnabled());

    // Typed by hand, the company saves all the same.
    w->rbRegime1->click();
    w->btnGravar->click();
    EXPECT_EQ(w->result(), QDialog::Accepted);
    EXPECT_EQ(empresas(), 1);
}

} // namespace
