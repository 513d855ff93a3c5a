/*
 * Builds the settings window of the session's company and carries each edit to the database
 * through a TConfiguracaoEmpresa, which supplies the company row (QryParametros) and the terminal
 * rows (QryTerminal). The constructor creates the datasets' binders first and then the tab pages,
 * whose controls attach to those datasets; FormShow opens the data. Most edits travel through
 * bindings, while the two passwords, the logo and the city's derived fields are moved by hand.
 * Saving checks the right and the state registration, flushes the controls into the row, stores it
 * and then refreshes the program's session. FFechando tells FormCloseQuery whether the pending
 * changes still have to be dropped.
 */
#include "TFrmConfigEmpresa.h"

#include "CadastroPessoas.h"
#include "CamposCadastro.h"
#include "foundation/ui/LookupCadastro.h"
#include "registers/DocumentosFiscais.h"

#include "domain/TServicos.h"
#include "foundation/TSessaoEmpresa.h"
#include "foundation/TSessaoUsuario.h"
#include "foundation/TdmConexao.h"
#include "foundation/ui/TSistemaMensagens.h"
#include "foundation/ui/TTratamentoErros.h"
#include "lookup/TIDBEditDialog.h"

#include "platform/core/Exceptions.h"
#include "platform/db/Dataset.h"
#include "platform/devices/RawPrinter.h"
#include "platform/devices/SerialPorts.h"
#include "platform/fiscal/TokenStore.h"
#include "platform/fiscal/ws/SefazClient.h"
#include "platform/ui/DataBinding.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Modal.h"
#include "platform/ui/TokenDialogs.h"
#include "platform/ui/Widgets.h"
#include "platform/ui/WorkerRun.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

// Names the window constructed last; the constructor sets it and the destructor clears it only
// under a condition, see there.
TFrmConfigEmpresa* FrmConfigEmpresa = nullptr;

using registros::GrupoRadio;

namespace {

// Grid for captioned boxes. The callers count rows in pairs: a box placed with labelled() at row n
// has its caption on grid row 2n and itself on 2n + 1, so the box of row 4 sits on grid row 9.
// Widgets added directly with addWidget use the real grid rows, and must be moved by two for each
// captioned row inserted above them. The small vertical spacing keeps a caption close to its box.
QGridLayout* grade(QWidget* w)
{
    auto* g = new QGridLayout(w);
    g->setVerticalSpacing(2);
    return g;
}

// Lowers the text as the user types. It listens to textEdited, which Qt raises for typing but not
// for setText, so the setText below does not call the handler again and a value loaded from the
// database is shown as stored.
void ForcarMinusculas(QLineEdit* e)
{
    QObject::connect(e, &QLineEdit::textEdited, e, [e](const QString& t) {
        const QString m = t.toLower();
        if (m == t) return;
        // setText puts the cursor at the end, so its place is kept and restored; otherwise a
        // capital typed in the middle of an address would send the next letters to the end.
        const int pos = e->cursorPosition();
        e->setText(m);
        e->setCursorPosition(pos);
    });
}

// The city by its IBGE code over VIEW_MUNICIPIO_ESTADO, its name beside it.
TIDBEditDialog* LookupCidade(QWidget* pai, QLineEdit* nome, zorv::db::Connection* conexao)
{
    // The caller owns nothing extra: the look-up is a child of `pai`. `nome` must already exist,
    // since it receives the NOME_MUNICIPIO of the row found by the code.
    auto* e = new TIDBEditDialog(pai);
    e->SetConnection(conexao);
    e->SetConnectionDialog(conexao);
    e->DialogCaption = QStringLiteral("Pesquisa");
    e->SQLdbMaxLenght = 7;
    // SairCidade looks for the three asterisks of this text in the name box to learn that the code
    // matched no city. Changing the text here without changing that test would leave the old state
    // in the row.
    e->SQLdbRetornoVazio = QStringLiteral(" *** ");
    e->SQLdbCampoParametro = QStringLiteral("CODIGO_MUNICIPIO");
    e->ButtonKeyClickBtn = Qt::Key_F8;
    e->SearchQuery = {QStringLiteral("SELECT * FROM VIEW_MUNICIPIO_ESTADO"), QStringLiteral("WHERE"), QStringLiteral("%WHERE%")};
    auto& campos = e->SearchDialogFieldList();
    campos.Add(QStringLiteral("CODIGO_MUNICIPIO"), QStringLiteral("CODIGO_MUNICIPIO"), QStringLiteral("Código"), 10, {}, 0,
               ftInteger, true, scEqual, scUpper);
    campos.Add(QStringLiteral("NOME_MUNICIPIO"), QStringLiteral("NOME_MUNICIPIO"), QStringLiteral("Municipio"), 60, {}, 0,
               ftString, true, scBeginsWith, scUpper);
    campos.Add(QStringLiteral("UF_SIGLA"), QStringLiteral("UF_SIGLA"), QStringLiteral("UF"), 4, {}, 0, ftString, true, scEqual,
               scUpper);
    e->SQLdbFazBusca = true;
    e->SQLdbSQL = {QStringLiteral("SELECT * FROM VIEW_MUNICIPIO_ESTADO"), QStringLiteral("WHERE"),
                   QStringLiteral("CODIGO_MUNICIPIO = :CODIGO_MUNICIPIO")};
    e->SQLdbCampoRetorno = QStringLiteral("NOME_MUNICIPIO");
    e->SQLdbFocusControl = nome;
    // The name is a result of the code, not an input: it cannot be typed, and Tab passes over it.
    nome->setReadOnly(true);
    nome->setFocusPolicy(Qt::NoFocus);
    return e;
}

// The chart-of-accounts look-ups: searched by the code, the classification or the name, and
// listed in the classification's order.
void BuscaPlanoDeContas(TIDBEditDialog* e)
{
    // The look-up arrives with its own search fields; they are dropped so that the three below are
    // the whole list and CODIGO and NOME do not appear twice.
    auto& campos = e->SearchDialogFieldList();
    campos.Clear();
    campos.Add(QStringLiteral("CODIGO"), QStringLiteral("CODIGO"), QStringLiteral("Código:"), 10, {}, 0, ftInteger, true, scEqual,
               scUpper);
    campos.Add(QStringLiteral("CODIGO_PLANO"), QStringLiteral("CODIGO_PLANO"), QStringLiteral("Classificação:"), 20, {}, 0,
               ftString, true, scBeginsWith, scUpper);
    campos.Add(QStringLiteral("NOME"), QStringLiteral("NOME"), QStringLiteral("Plano de Conta:"), 60, {}, 0, ftString, true,
               scBeginsWith, scUpper);
    // ORDER BY has to end the statement, so nothing may be appended to SearchQuery after this, and
    // the function is to be called once for each look-up: a second call would add a second ORDER
    // BY.
    e->SearchQuery << QStringLiteral("ORDER BY CODIGO_PLANO");
}

// A name searched by any part of it.
void BuscaNomeContendo(TIDBEditDialog* e)
{
    // A look-up without a NOME search field is left as it is. With scContains, "SILVA" also finds
    // "JOSE DA SILVA", which a begins-with search would miss.
    if (auto* nome = e->SearchDialogFieldList().ItemByFieldName(QStringLiteral("NOME"))) nome->DefaultComparison = scContains;
}

} // namespace

// Order matters here: the connection first, then Configuracao and its datasets, then the binders,
// then the pages that bind to them, and the signal handlers last.
TFrmConfigEmpresa::TFrmConfigEmpresa(QWidget* parent, zorv::db::Connection* conexao) : TfrmUniversal(parent)
{
    FrmConfigEmpresa = this;
    setObjectName(QStringLiteral("FrmConfigEmpresa"));
    setWindowTitle(QStringLiteral("Configuração e padronização do sistema"));
    // A caller may pass its own connection; without one the program's shared connection is used.
    // The pointer is kept in FConexao and used by later clicks, so the connection must outlive the
    // window.
    if (!conexao && dmConexao) conexao = &dmConexao->DBConexao;
    FConexao = conexao;

    if (!conexao) throw zorv::InvalidOperation(QStringLiteral("Não há conexão com o banco de dados."));
    // The two dataset pointers below are shortcuts into Configuracao, which is a child of this
    // window; they are not deleted separately. ContextoDaSessao is read at this moment, so the
    // window works on the company the session had when it was built.
    Configuracao = new TConfiguracaoEmpresa(*conexao, ContextoDaSessao(), this);
    QryParametros = Configuracao->QryParametros;
    QryTerminal = Configuracao->QryTerminal;
    dsParametros = new zorv::ui::DataBinder(QryParametros, this);
    dsTerminal = new zorv::ui::DataBinder(QryTerminal, this);

    auto* raiz = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setDocumentMode(true);
    raiz->addWidget(PageControl1, 1);
    // The calls give the tabs their order, and FormShow relies on the company data being index 0.
    // The handlers further down are connected after all six calls because QTabWidget emits
    // currentChanged as soon as its first page is added, when edtEmailContador and PageSistema
    // would not exist yet.
    MontarDadosEmpresa();
    MontarCertificado();
    MontarNFe();
    MontarNFCe();
    MontarSistema();
    MontarReforma();

    auto* rodape = new QHBoxLayout;
    btnCancelar = new QPushButton(QStringLiteral("&Cancelar e Sair"), this);
    btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
    btnCadastrarEmpresa = new QPushButton(QStringLiteral("Cadastrar Empresa"), this);
    btnCadastrarEmpresa->setObjectName(QStringLiteral("btnCadastrarEmpresa"));
    btnGravar = new QPushButton(QStringLiteral("&Gravar e Sair"), this);
    btnGravar->setObjectName(QStringLiteral("btnGravar"));
    rodape->addWidget(btnCancelar);
    rodape->addStretch();
    rodape->addWidget(btnCadastrarEmpresa);
    rodape->addWidget(btnGravar);
    raiz->addLayout(rodape);
    // In a dialog, Enter inside a box presses an auto-default button; with the property off,
    // finishing a field with Enter neither saves nor cancels.
    for (QPushButton* b : {btnCancelar, btnCadastrarEmpresa, btnGravar}) b->setAutoDefault(false);
    connect(btnCancelar, &QPushButton::clicked, this, &TFrmConfigEmpresa::btnCancelarClick);
    connect(btnCadastrarEmpresa, &QPushButton::clicked, this, &TFrmConfigEmpresa::btnCadastrarEmpresaClick);
    connect(btnGravar, &QPushButton::clicked, this, &TFrmConfigEmpresa::btnGravarClick);

    // Showing a page: the first inner page of the system settings; the accountant's address
    // only when the XML goes to the accountant; the printer lists filled again.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int) {
        // The pages are compared by pointer and not by index, so the tabs can be reordered without
        // touching this handler.
        QWidget* w = PageControl1->currentWidget();
        if (w == TabSistema) PageSistema->setCurrentIndex(0);
        if (w == TabCertificado)
            edtEmailContador->setVisible(registros::TextoCampo(*QryParametros, QStringLiteral("EMAIL_ENVIA_XML")) == u"SIM");
    });
    connect(PageSistema, &QTabWidget::currentChanged, this, [this](int) {
        // The chart-of-accounts page is not kept in a member; it is reached as the parent of the
        // inner tabs it holds. Returning to it shows the "Vendas" accounts again.
        if (PageSistema->currentWidget() == PagePlanoContas->parentWidget()) PagePlanoContas->setCurrentIndex(0);
    });
    // clicked comes from the user and not from a value loaded into the box, so this covers a
    // change made on the page, while the page handler above covers the value already in the row
    // when the page is shown.
    connect(chkEnviaXMLContador, &QCheckBox::clicked, this, [this](bool marcado) { edtEmailContador->setVisible(marcado); });
    connect(PageTerminal, &QTabWidget::currentChanged, this, [this](int i) {
        // Index 1 is the printer page, the second one MontarNFCe adds to PageTerminal; a page
        // inserted before it would need this number changed. Filling on each showing picks up
        // ports and printers connected since the last time.
        if (i == 1) PreencherListasImpressora();
    });
    // The logo has no binding, so it has to be redrawn by hand whenever another row becomes
    // current or the dataset opens.
    connect(QryParametros, &zorv::db::Dataset::currentChanged, this, [this] { MostrarLogo(); });
    connect(QryParametros, &zorv::db::Dataset::opened, this, [this] { MostrarLogo(); });
    resize(900, 640);
}

TFrmConfigEmpresa::~TFrmConfigEmpresa()
{
    // If a second window was created while this one lived, the pointer already names the second;
    // clearing it without the test would lose a window still open.
    if (FrmConfigEmpresa == this) FrmConfigEmpresa = nullptr;
}

// Builds the company page. The page is created without a parent because addTab takes it over.
// Boxes bound through `caixa` follow QryParametros by themselves; the city look-up is tied to the
// same dataset directly, and its name box is filled by the look-up.
void TFrmConfigEmpresa::MontarDadosEmpresa()
{
    TabDadosEmpresa = new QWidget;
    TabDadosEmpresa->setObjectName(QStringLiteral("TabDadosEmpresa"));
    PageControl1->addTab(TabDadosEmpresa, QStringLiteral("Dados da Empresa"));
    QGridLayout* g = grade(TabDadosEmpresa);
    // `linha` counts captioned rows, not grid rows, and `largura` is the number of columns the box
    // spans. The box is returned so the caller can keep it in its member and restrict it further.
    auto caixa = [&](int linha, int coluna, const QString& rotulo, const char* nome, const char* campo, int largura = 1) {
        QLineEdit* e = zorv::ui::labelled(g, linha, coluna, rotulo, NovaEdicao(TabDadosEmpresa, nome), largura);
        dsParametros->bind(e, QString::fromLatin1(campo));
        return e;
    };
    edtEmpresa = caixa(0, 0, QStringLiteral("ID Empresa"), "edtEmpresa", "EMPRESA");
    edtEmpresa->setReadOnly(true);
    edtRazaoSocial = caixa(0, 1, QStringLiteral("Razão Social"), "edtRazaoSocial", "RAZAO_SOCIAL", 3);
    edtNomeFantasia = caixa(1, 0, QStringLiteral("Nome fantasia:"), "edtNomeFantasia", "NOME_FANTASIA", 2);
    edtCNPJ = caixa(1, 2, QStringLiteral("CNPJ"), "edtCNPJ", "CNPJ");
    edtCNPJ->setEnabled(false); // set by the first-company register or a copy
    dsParametros->binding(edtCNPJ)->setEnableMode(zorv::ui::FieldBinding::Enable::Always);
    edtIE = caixa(1, 3, QStringLiteral("I.E."), "edtIE", "INSC_ESTADUAL");
    edtIM = caixa(2, 0, QStringLiteral("I.M."), "edtIM", "INSC_MUNICIPAL");
    edtCNAE = caixa(2, 1, QStringLiteral("CNAE"), "edtCNAE", "ATIVIDADE_CNAE");
    edtFone = caixa(2, 2, QStringLiteral("Fone"), "edtFone", "TELEFONE");
    edtSite = caixa(3, 0, QStringLiteral("Site da Empresa"), "edtSite", "SITE", 2);
    edtEmail = caixa(3, 2, QStringLiteral("E - mail da Empresa"), "edtEmail", "EMAIL", 2);
    edtCEP = caixa(4, 0, QStringLiteral("CEP"), "edtCEP", "END_CEP");
    btnBuscarCEP = new QPushButton(QStringLiteral("..."), TabDadosEmpresa);
    btnBuscarCEP->setObjectName(QStringLiteral("btnBuscarCEP"));
    btnBuscarCEP->setAutoDefault(false);
    g->addWidget(btnBuscarCEP, 9, 1, Qt::AlignLeft);
    edtEndereco = caixa(5, 0, QStringLiteral("Endereço"), "edtEndereco", "END_ENDERECO", 2);
    edtNumero = caixa(5, 2, QStringLiteral("Número"), "edtNumero", "END_NUMERO");
    edtComplemento = caixa(5, 3, QStringLiteral("Complemento"), "edtComplemento", "END_COMPLEMENTO");
    edtBairro = caixa(6, 0, QStringLiteral("Bairro"), "edtBairro", "END_BAIRRO", 2);
    edtUF = caixa(6, 2, QStringLiteral("&UF"), "edtUF", "END_UF");
    // The state follows the city: SairCidade writes END_UF together with END_IDUF. Typing it here
    // could make the abbreviation disagree with the state's code.
    edtUF->setReadOnly(true);
    // Created before the look-up, which needs it as the target of the city name. It is not bound
    // to END_CIDADE; SairCidade writes that field.
    edtNomeCidade = NovaEdicao(TabDadosEmpresa, "edtNomeCidade");
    edtCidade = LookupCidade(TabDadosEmpresa, edtNomeCidade, FConexao);
    edtCidade->setObjectName(QStringLiteral("edtCidade"));
    edtCidade->SetDataSource(QryParametros);
    edtCidade->SetDataField(QStringLiteral("END_IDCIDADE"));
    zorv::ui::labelled(g, 7, 0, QStringLiteral("Cód. Cidade [IBGE] | Cidade"), edtCidade);
    g->addWidget(edtNomeCidade, 15, 1, 1, 2);
    // The numbers show whole in their usual form.
    zorv::ui::widthForText(edtCNPJ, QStringLiteral("00.000.000/0000-00"));
    zorv::ui::widthForText(edtCEP, QStringLiteral("00000-000"));
    zorv::ui::widthForText(edtFone, QStringLiteral("(00) 00000-0000"));
    zorv::ui::widthForText(edtCidade, QStringLiteral("0000000"));
    // Addresses and names are kept in capitals; the site and e-mail boxes are left out of this
    // list and forced to small letters instead.
    for (QLineEdit* e :
         {edtRazaoSocial, edtNomeFantasia, edtIE, edtIM, edtCNAE, edtFone, edtEndereco, edtNumero, edtComplemento, edtBairro})
        zorv::ui::upperCase(e);
    ForcarMinusculas(edtSite);
    ForcarMinusculas(edtEmail);

    imgLogo = new QLabel(TabDadosEmpresa);
    imgLogo->setObjectName(QStringLiteral("imgLogo"));
    imgLogo->setFixedSize(160, 110);
    imgLogo->setFrameShape(QFrame::Box);
    imgLogo->setAlignment(Qt::AlignCenter);
    btnLogo = new QPushButton(QStringLiteral("Logotipo NF-e\n(Nota Fiscal Eletrônica)"), TabDadosEmpresa);
    btnLogo->setObjectName(QStringLiteral("btnLogo"));
    btnLogo->setAutoDefault(false);
    g->addWidget(imgLogo, 0, 4, 6, 1, Qt::AlignTop);
    g->addWidget(btnLogo, 6, 4, 2, 1, Qt::AlignTop);

    // In each pair the first text is the caption and the second is the value stored in the field,
    // so a caption may be reworded freely while the value has to stay what saved rows contain.
    rgRegime = new GrupoRadio(QStringLiteral("Regime Tributário"),
                              {{"1 - Simples Nacional", "1"},
                               {"2 - Simples Nacional - excesso de sublimite da receita bruta", "2"},
                               {"3 - Regime Normal", "3"}},
                              QryParametros, QStringLiteral("REGIME_TRIB"), TabDadosEmpresa);
    rgRegime->setObjectName(QStringLiteral("rgRegime"));
    g->addWidget(rgRegime, 16, 0, 1, 4);
    // The radio group sits in a box of its own so that FormShow can hide it, frame included, from
    // users without the reserved settings.
    pnTipoCadastro = new QGroupBox(TabDadosEmpresa);
    pnTipoCadastro->setObjectName(QStringLiteral("pnTipoCadastro"));
    auto* lt = new QHBoxLayout(pnTipoCadastro);
    rgTipo = new GrupoRadio(QStringLiteral("Tipo de Cadastro"), {{"Juridica", "JURIDICA"}, {"Física", "FISICA"}}, QryParametros,
                            QStringLiteral("TIPO"), pnTipoCadastro);
    rgTipo->setObjectName(QStringLiteral("rgTipo"));
    lt->addWidget(rgTipo);
    g->addWidget(pnTipoCadastro, 17, 0, 1, 2);
    // Row 18 is the first one below the last used; it takes the spare height so the rows above
    // stay together when the window grows.
    g->setRowStretch(18, 1);

    // editingFinished comes with Enter and again when the focus leaves, so the two leaving
    // handlers can run twice over the same text. Both bear it: a CEP already formatted is not
    // written again, and the city read gives the same row.
    connect(btnBuscarCEP, &QPushButton::clicked, this, &TFrmConfigEmpresa::btnBuscarCEPClick);
    connect(edtCEP, &QLineEdit::editingFinished, this, &TFrmConfigEmpresa::SairCEP);
    connect(edtCidade, &QLineEdit::editingFinished, this, &TFrmConfigEmpresa::SairCidade);
}

// Builds the page of the certificate and the mail server. The certificate has two exclusive
// sources, an A1 file with its password or the serial of an A3 token, and choosing one replaces
// the other.
void TFrmConfigEmpresa::MontarCertificado()
{
    TabCertificado = new QWidget;
    TabCertificado->setObjectName(QStringLiteral("TabCertificado"));
    PageControl1->addTab(TabCertificado, QStringLiteral("Certificado | Email"));
    auto* l = new QGridLayout(TabCertificado);
    // Caption and stored value differ in case here: "LT_TLSv1_2" is shown and "LT_TLSV1_2" is
    // stored, so a case-sensitive comparison must use the second.
    rgTLS = new GrupoRadio(QStringLiteral("TSL - Tipo"), {{"LT_ALL", "LT_ALL"}, {"LT_TLSv1_2", "LT_TLSV1_2"}}, QryParametros,
                           QStringLiteral("NFE_TSL_TIPO"), TabCertificado);
    rgTLS->setObjectName(QStringLiteral("rgTLS"));
    // btnNumSerieA3Click compares the stored value with OPENSSL and refuses to list tokens under
    // it, so that value may not be renamed alone.
    rgSSL =
        new GrupoRadio(QStringLiteral("SSL - Tipo"), {{"OpenSSL", "OPENSSL"}, {"WinCrypt", "WINCRYPT"}, {"Capicom", "CAPICOM"}},
                       QryParametros, QStringLiteral("NFE_SSL_TIPO"), TabCertificado);
    rgSSL->setObjectName(QStringLiteral("rgSSL"));
    l->addWidget(rgTLS, 0, 0);
    l->addWidget(rgSSL, 0, 1);

    auto* gbCert = new QGroupBox(QStringLiteral("Certificado Digital"), TabCertificado);
    QGridLayout* gc = grade(gbCert);
    edtCertificadoA1 =
        zorv::ui::labelled(gc, 0, 0, QStringLiteral("Local do Certificado (A1)"), NovaEdicao(gbCert, "edtCertificadoA1"), 2);
    // The path comes through the button next to it, because DefinirCertificado also drops the A3
    // serial. A path typed straight into the bound field would leave both sources in the row. The
    // serial box below is read-only for the same reason.
    edtCertificadoA1->setReadOnly(true);
    dsParametros->bind(edtCertificadoA1, QStringLiteral("NFE_CERTIFICADO_LOCAL"));
    btnCertificadoA1 = new QPushButton(QStringLiteral("..."), gbCert);
    btnCertificadoA1->setObjectName(QStringLiteral("btnCertificadoA1"));
    gc->addWidget(btnCertificadoA1, 1, 2);
    // Left without a binding on purpose of the design described at the handlers below: the row
    // holds the password enciphered, and a binding would show that stored form.
    EditSenhaA1 = zorv::ui::labelled(gc, 1, 0, QStringLiteral("Senha"), NovaEdicao(gbCert, "EditSenhaA1"));
    EditSenhaA1->setEchoMode(QLineEdit::Password);
    btnVerificarValidade = new QPushButton(QStringLiteral("Verificar Data de Validade"), gbCert);
    btnVerificarValidade->setObjectName(QStringLiteral("btnVerificarValidade"));
    gc->addWidget(btnVerificarValidade, 3, 1);
    edtNumSerieA3 =
        zorv::ui::labelled(gc, 2, 0, QStringLiteral("Série do Certificado (A3)"), NovaEdicao(gbCert, "edtNumSerieA3"), 2);
    edtNumSerieA3->setReadOnly(true);
    dsParametros->bind(edtNumSerieA3, QStringLiteral("NFE_CERTIFICADO_NUMSERIE"));
    btnNumSerieA3 = new QPushButton(QStringLiteral("..."), gbCert);
    btnNumSerieA3->setObjectName(QStringLiteral("btnNumSerieA3"));
    gc->addWidget(btnNumSerieA3, 5, 2);
    edtCNPJContador =
        zorv::ui::labelled(gc, 3, 0, QStringLiteral("CNPJ do Contador (somente se seu estado exigir na NF-e/NFC-e)"),
                           NovaEdicao(gbCert, "edtCNPJContador"), 2);
    edtCNPJContador->setReadOnly(true);
    zorv::ui::widthForText(edtCNPJContador, QStringLiteral("00.000.000/0000-00"));
    dsParametros->bind(edtCNPJContador, QStringLiteral("NFE_CONTAB_CNPJ"));
    for (QPushButton* b : {btnCertificadoA1, btnVerificarValidade, btnNumSerieA3}) b->setAutoDefault(false);
    l->addWidget(gbCert, 1, 0);

    auto* gbEmail = new QGroupBox(QStringLiteral("Email - Configurações"), TabCertificado);
    QGridLayout* ge = grade(gbEmail);
    auto caixa = [&](int linha, int coluna, const QString& rotulo, const char* nome, const char* campo, int largura = 1) {
        QLineEdit* e = zorv::ui::labelled(ge, linha, coluna, rotulo, NovaEdicao(gbEmail, nome), largura);
        // A null field name leaves the box unbound, which the mail password needs; the other boxes
        // of this group follow their field.
        if (campo) dsParametros->bind(e, QString::fromLatin1(campo));
        return e;
    };
    edtPop = caixa(0, 0, QStringLiteral("Servidor de Entrada (POP)"), "edtPop", "EMAIL_POP3HOST");
    edtPopPorta = caixa(0, 1, QStringLiteral("Porta"), "edtPopPorta", "EMAIL_POP3PORTA");
    edtSmtp = caixa(1, 0, QStringLiteral("Servidor de Saída (SMTP)"), "edtSmtp", "EMAIL_SMTPHOST");
    edtSmtpPorta = caixa(1, 1, QStringLiteral("Porta"), "edtSmtpPorta", "EMAIL_SMTPPORTA");
    edtEmailUsuario = caixa(2, 0, QStringLiteral("Usuário"), "edtEmailUsuario", "EMAIL_USUARIO");
    ForcarMinusculas(edtEmailUsuario);
    edtEmailSenha = caixa(2, 1, QStringLiteral("Senha"), "edtEmailSenha", nullptr);
    edtEmailSenha->setEchoMode(QLineEdit::Password);
    chkSSL = new QCheckBox(QStringLiteral("Usar segurança SSL/TSL"), gbEmail);
    chkSSL->setObjectName(QStringLiteral("chkSSL"));
    // Grid row 6 is where captioned row 3 would begin. The sender's name therefore goes to
    // captioned row 4 (grid rows 8 and 9), and the widgets after it use the plain rows 10, 11 and
    // 12.
    ge->addWidget(chkSSL, 6, 0);
    dsParametros->bind(chkSSL, QStringLiteral("EMAIL_SSLTSL"));
    edtEmailNome = caixa(4, 0, QStringLiteral("De/From (nome abreviado da empresa)"), "edtEmailNome", "EMAIL_NOME", 2);
    chkEnviaXMLContador = new QCheckBox(QStringLiteral("Enviar e-mail do XML/PDF da NF-e para o Contador"), gbEmail);
    chkEnviaXMLContador->setObjectName(QStringLiteral("chkEnviaXMLContador"));
    chkEnviaNFeCliente = new QCheckBox(QStringLiteral("Enviar e-mail do XML/PDF da NF-e para o cliente"), gbEmail);
    chkEnviaNFeCliente->setObjectName(QStringLiteral("chkEnviaNFeCliente"));
    ge->addWidget(chkEnviaXMLContador, 10, 0, 1, 2);
    ge->addWidget(chkEnviaNFeCliente, 11, 0, 1, 2);
    dsParametros->bind(chkEnviaXMLContador, QStringLiteral("EMAIL_ENVIA_XML"));
    dsParametros->bind(chkEnviaNFeCliente, QStringLiteral("EMAIL_NFE_ENVIA"));
    edtEmailContador = NovaEdicao(gbEmail, "edtEmailContador");
    ge->addWidget(edtEmailContador, 12, 0, 1, 2);
    dsParametros->bind(edtEmailContador, QStringLiteral("EMAIL_ENVIA_XML_EMAIL"));
    ForcarMinusculas(edtEmailContador);
    l->addWidget(gbEmail, 1, 1);
    l->setRowStretch(2, 1);

    connect(btnCertificadoA1, &QPushButton::clicked, this, &TFrmConfigEmpresa::btnCertificadoA1Click);
    connect(btnVerificarValidade, &QPushButton::clicked, this, &TFrmConfigEmpresa::btnVerificarValidadeClick);
    connect(btnNumSerieA3, &QPushButton::clicked, this, &TFrmConfigEmpresa::btnNumSerieA3Click);
    // The two password boxes are not bound: what they hold goes into the row's passwords,
    // enciphered, at the save; leaving one puts the row into editing.
    connect(EditSenhaA1, &QLineEdit::textEdited, this, [this](const QString& t) { Configuracao->SenhaCertificado = t; });
    connect(edtEmailSenha, &QLineEdit::textEdited, this, [this](const QString& t) { Configuracao->SenhaEmail = t; });
    for (QLineEdit* e : {EditSenhaA1, edtEmailSenha})
        connect(e, &QLineEdit::editingFinished, this, [this] {
            // The test for an editing row avoids a second edit() while one is under way, and the
            // test for an open dataset covers a window whose opening failed. Leaving the box with
            // nothing typed also starts the editing.
            if (QryParametros->isActive() && !QryParametros->isEditing()) Editar();
        });
}

// Builds the NF-e page. Its controls all write to QryParametros, so these are settings of the
// company and not of the terminal.
void TFrmConfigEmpresa::MontarNFe()
{
    TabNFe = new QWidget;
    TabNFe->setObjectName(QStringLiteral("TabNFe"));
    PageControl1->addTab(TabNFe, QStringLiteral("Configurarções NFe"));
    auto* l = new QGridLayout(TabNFe);
    rgTipoDanfe = new GrupoRadio(QStringLiteral("Modelo de DANFE"), {{"Retrato", "1"}, {"Paisagem", "2"}}, QryParametros,
                                 QStringLiteral("NFE_TIPODANFE"), TabNFe);
    // The row stores 0 for production and 1 for test. These are not the codes of the NF-e XML,
    // where tpAmb is 1 for production and 2 for test, so the field cannot be copied into the
    // document as it stands.
    rgAmbiente =
        new GrupoRadio(QStringLiteral("Tipo de Ambiente (para NF-e)"), {{"Produção (Real)", "0"}, {"Homologação (Teste)", "1"}},
                       QryParametros, QStringLiteral("NFE_AMBIENTE"), TabNFe);
    rgAmbiente->setObjectName(QStringLiteral("rgAmbiente"));
    // The stored value is the pair's second text and not the position: the sixth option stores 9,
    // and the numbers 5 to 8 are not offered.
    rgFrete = new GrupoRadio(QStringLiteral("Frete por conta do"),
                             {{"Contratação do Frete por conta do Remetente (CIF);", "0"},
                              {"Contratação do Frete por conta do destinatário/remetente (FOB);", "1"},
                              {"Contratação do Frete por conta de terceiros;", "2"},
                              {"Transporte próprio por conta do remetente;", "3"},
                              {"Transporte próprio por conta do destinatário;", "4"},
                              {"Sem Transportadora.", "9"}},
                             QryParametros, QStringLiteral("NFE_FRETEPADRAO"), TabNFe);
    // The freight captions are long: one per line.
    if (auto* h = qobject_cast<QHBoxLayout*>(rgFrete->layout())) h->setDirection(QBoxLayout::TopToBottom);
    rgFormaEmissao =
        new GrupoRadio(QStringLiteral("Tipo de emissão"),
                       {{"Normal", "1"}, {"Contingência (offline)", "2"}, {"SCAN", "3"}, {"EPEC", "4"}, {"FSDA", "5"}},
                       QryParametros, QStringLiteral("NFE_FORMAEMISSAO"), TabNFe);
    l->addWidget(rgTipoDanfe, 0, 0);
    l->addWidget(rgAmbiente, 0, 1);
    l->addWidget(rgFrete, 1, 0, 1, 2);
    l->addWidget(rgFormaEmissao, 2, 0, 1, 2);

    auto* gbCfop = new QGroupBox(QStringLiteral("CFOP padrão para Venda"), TabNFe);
    QGridLayout* gc = grade(gbCfop);
    auto cfop = [&](int linha, const QString& rotulo, const char* nome, const char* campo) {
        // The description box is made before the look-up because CriarLookup receives it as the
        // place for DESCRICAO. The filter limits the codes to rows whose OPERACAO is 'S'.
        QLineEdit* d = NovaEdicao(gbCfop, "edtCFOPDescricao");
        TIDBEditDialog* e = CriarLookup(gbCfop, nome, QStringLiteral("CAD_CFOP"), QStringLiteral("OPERACAO = 'S'"), false,
                                        QStringLiteral("DESCRICAO"), QStringLiteral("Descrição"), d);
        e->SetDataSource(QryParametros);
        e->SetDataField(QString::fromLatin1(campo));
        zorv::ui::labelled(gc, linha, 0, rotulo, e);
        // Puts the description on the same grid row as the code box: 1 for the first CFOP and 3
        // for the second.
        gc->addWidget(d, linha * 2 + 1, 1);
        return e;
    };
    edtCFOPDentro = cfop(0, QStringLiteral("CFOP (dentro do estado)"), "edtCFOPDentro", "NFE_CFOP_DENTRO_ET");
    edtCFOPFora = cfop(1, QStringLiteral("CFOP (fora do estado)"), "edtCFOPFora", "NFE_CFOP_FORA_ET");
    l->addWidget(gbCfop, 3, 0);

    auto* gbNum = new QGroupBox(QStringLiteral("Configuração Documento/Número Fiscal/Optante do Simples Nacional:"), TabNFe);
    QGridLayout* gn = grade(gbNum);
    auto caixa = [&](int coluna, const QString& rotulo, const char* nome, const char* campo) {
        QLineEdit* e = zorv::ui::labelled(gn, 0, coluna, rotulo, NovaEdicao(gbNum, nome));
        dsParametros->bind(e, QString::fromLatin1(campo));
        return e;
    };
    edtNFeModelo = caixa(0, QStringLiteral("Modelo:"), "edtNFeModelo", "NFE_MODELO");
    edtNFeSerie = caixa(1, QStringLiteral("Série:"), "edtNFeSerie", "NFE_SERIE");
    edtNFeSequencia = caixa(2, QStringLiteral("Ultima Sequência NF-e:"), "edtNFeSequencia", "NFE_SEQUENCIA");
    edtNFeLote = caixa(3, QStringLiteral("Lote de Envio:"), "edtNFeLote", "NFE_LOTE");
    l->addWidget(gbNum, 3, 1);
    l->setRowStretch(4, 1);
}

// Builds the NFC-e page over two datasets. The boxes at the top belong to the company
// (QryParametros); everything under the "Terminal" tab belongs to QryTerminal, so those controls
// show and change the terminal row that is current in the grid.
void TFrmConfigEmpresa::MontarNFCe()
{
    TabNFCe = new QWidget;
    TabNFCe->setObjectName(QStringLiteral("TabNFCe"));
    PageControl1->addTab(TabNFCe, QStringLiteral("Configurações NFC-e"));
    auto* l = new QVBoxLayout(TabNFCe);
    auto* gb = new QGroupBox(QStringLiteral("Ultima Sequência NFC-e: | Token (IDCSC/CSC)"), TabNFCe);
    QGridLayout* g = grade(gb);
    auto caixa = [&](int coluna, const QString& rotulo, const char* nome, const char* campo) {
        QLineEdit* e = zorv::ui::labelled(g, 0, coluna, rotulo, NovaEdicao(gb, nome));
        dsParametros->bind(e, QString::fromLatin1(campo));
        return e;
    };
    edtNFCeSequencia = caixa(0, QStringLiteral("Nº da Ultima NFC-e"), "edtNFCeSequencia", "NFCE_SEQUENCIA");
    edtIdCSC = caixa(1, QStringLiteral("ID Token (IDCSC)"), "edtIdCSC", "NFCE_IDCSC");
    edtCSC = caixa(2, QStringLiteral("Token CSC"), "edtCSC", "NFCE_CSC");
    edtNFCeSerie = caixa(3, QStringLiteral("Série:"), "edtNFCeSerie", "NFCE_SERIE");
    g->setColumnStretch(2, 2);
    l->addWidget(gb);

    auto* paginaTerminal = new QTabWidget(TabNFCe);
    auto* tabTerminal = new QWidget;
    paginaTerminal->addTab(tabTerminal, QStringLiteral("Terminal"));
    l->addWidget(paginaTerminal, 1);
    auto* lt = new QVBoxLayout(tabTerminal);
    // Every column of every company's terminal rows, in the table's order; those a shop looks
    // for first under their captions (named before the grid hears of the opening).
    connect(QryTerminal, &zorv::db::Dataset::opened, this, [this] {
        static const std::pair<const char*, const char*> titulos[] = {
            {"NOME", "Terminal"},         {"EMPRESA", "Empresa"},     {"NFCE_DANFE", "Impressão"},
            {"PDVTIPOFISCAL", "Emissão"}, {"MODELOESCPOS", "Modelo"}, {"PORTAESCPOS", "Porta"},
        };
        // The other columns under their names in words: "BALANCA_PORTA" reads "Balanca porta".
        for (int i = 0; i < QryTerminal->fieldCount(); ++i) {
            const QString nome = QryTerminal->field(i).name;
            QString texto = nome.toLower().replace(u'_', u' ');
            // Indexing the first letter of an empty text is not allowed, hence the test.
            if (!texto.isEmpty()) texto[0] = texto[0].toUpper();
            QryTerminal->field(nome).label = texto;
        }
        // This pass comes second so that it overrides the generic caption: PDVTIPOFISCAL is first
        // "Pdvtipofiscal" and then "Emissão". A listed column that the table lacks is skipped.
        for (const auto& [campo, titulo] : titulos)
            if (QryTerminal->hasField(QString::fromLatin1(campo)))
                QryTerminal->field(QString::fromLatin1(campo)).label = QString::fromUtf8(titulo);
    });
    gridTerminal = new zorv::ui::DataGrid(tabTerminal);
    gridTerminal->setObjectName(QStringLiteral("gridTerminal"));
    // Qt calls handlers in the order they were connected, so the grid must receive the dataset
    // after the caption handler above; attached earlier, it would read the raw column names.
    gridTerminal->setDataset(QryTerminal);
    lt->addWidget(gridTerminal, 1);

    PageTerminal = new QTabWidget(tabTerminal);
    PageTerminal->setObjectName(QStringLiteral("PageTerminal"));
    lt->addWidget(PageTerminal, 1);
    auto* tabNfce = new QWidget;
    PageTerminal->addTab(tabNfce, QStringLiteral("NFC-e"));
    auto* ln = new QGridLayout(tabNfce);
    rgQRCode = new GrupoRadio(QStringLiteral("QRCode - Versão"), {{"1.00", "1"}, {"2.00", "2"}}, QryTerminal,
                              QStringLiteral("NFCE_QRCODE"), tabNfce);
    rgQRCode->setObjectName(QStringLiteral("rgQRCode"));
    // FormShow hides this group from users without the reserved settings, and the field then keeps
    // the value it has.
    rgTipoEmissao = new GrupoRadio(QStringLiteral("Qual tipo de emissão?"), {{"Fiscal", "FISCAL"}, {"Não Fiscal", "NAOFISCAL"}},
                                   QryTerminal, QStringLiteral("PDVTIPOFISCAL"), tabNfce);
    rgTipoEmissao->setObjectName(QStringLiteral("rgTipoEmissao"));
    rgFormatoImpressao =
        new GrupoRadio(QStringLiteral("Formato de impressão"), {{"Tela (Formato A4)", "TELA"}, {"Bobina (40 Colunas)", "PDV"}},
                       QryTerminal, QStringLiteral("NFCE_DANFE"), tabNfce);
    rgFormatoImpressao->setObjectName(QStringLiteral("rgFormatoImpressao"));
    rgAbreGaveta = new GrupoRadio(QStringLiteral("Abre a gaveta automaticamente ao concluir venda?"),
                                  {{"Sim", "SIM"}, {"Não", "NAO"}}, QryTerminal, QStringLiteral("ABRIRGAVETA"), tabNfce);
    rgAbreGaveta->setObjectName(QStringLiteral("rgAbreGaveta"));
    auto* gbCfop = new QGroupBox(QStringLiteral("CFOP padrão para NFC-e"), tabNfce);
    QGridLayout* gc = grade(gbCfop);
    QLineEdit* descricao = NovaEdicao(gbCfop, "edtTerminalCFOPDescricao");
    edtTerminalCFOP = CriarLookup(gbCfop, "edtTerminalCFOP", QStringLiteral("CAD_CFOP"), QStringLiteral("OPERACAO = 'S'"), false,
                                  QStringLiteral("DESCRICAO"), QStringLiteral("Descrição"), descricao);
    edtTerminalCFOP->SetDataSource(QryTerminal);
    edtTerminalCFOP->SetDataField(QStringLiteral("NFCE_CFOP"));
    zorv::ui::labelled(gc, 0, 0, QStringLiteral("CFOP (dentro do estado)"), edtTerminalCFOP);
    gc->addWidget(descricao, 1, 1);
    ln->addWidget(rgQRCode, 0, 0);
    ln->addWidget(rgTipoEmissao, 0, 1);
    ln->addWidget(rgFormatoImpressao, 1, 0);
    ln->addWidget(rgAbreGaveta, 1, 1);
    ln->addWidget(gbCfop, 2, 0, 1, 2);

    auto* tabImpressora = new QWidget;
    PageTerminal->addTab(tabImpressora, QStringLiteral("Impresora"));
    auto* li = new QVBoxLayout(tabImpressora);
    auto* gbImp =
        new QGroupBox(QStringLiteral("Impressora ESC/POS | Impressora PDV ( bobina de papel 40 colunas )"), tabImpressora);
    QGridLayout* gi = grade(gbImp);
    cbxModeloEscPos = zorv::ui::labelled(gi, 0, 0, QStringLiteral("Modelo EscPos Printer"), new QComboBox(gbImp));
    cbxModeloEscPos->setObjectName(QStringLiteral("cbxModeloEscPos"));
    // Editable, so a model that is not in the list can still be typed and a stored one can still
    // be shown; the port box below is editable for the same reason. setEditText in
    // PreencherListasImpressora also depends on it.
    cbxModeloEscPos->setEditable(true);
    cbxPortaEscPos = zorv::ui::labelled(gi, 1, 0, QStringLiteral("Porta Impressora (EscPos Printer)"), new QComboBox(gbImp));
    cbxPortaEscPos->setObjectName(QStringLiteral("cbxPortaEscPos"));
    cbxPortaEscPos->setEditable(true);
    dsTerminal->bind(cbxModeloEscPos, QStringLiteral("MODELOESCPOS"));
    dsTerminal->bind(cbxPortaEscPos, QStringLiteral("PORTAESCPOS"));
    li->addWidget(gbImp);
    li->addStretch();
}

// Builds the system settings as inner tabs, most of them look-ups over code tables made by one
// local helper. The values go to QryParametros, and the description beside each code is for
// display.
void TFrmConfigEmpresa::MontarSistema()
{
    TabSistema = new QWidget;
    TabSistema->setObjectName(QStringLiteral("TabSistema"));
    PageControl1->addTab(TabSistema, QStringLiteral("Configurações Sistema"));
    auto* l = new QVBoxLayout(TabSistema);
    PageSistema = new QTabWidget(TabSistema);
    PageSistema->setObjectName(QStringLiteral("PageSistema"));
    l->addWidget(PageSistema);

    // A look-up of a code table in `g`, at row `linha`, with its description beside it.
    auto lookup = [this](QWidget* pai, QGridLayout* g, int linha, const QString& rotulo, const char* nome, const QString& tabela,
                         const QString& filtro, const QString& descricao, const char* campo) {
        // Each call makes its own description box, which the look-up fills from the column named
        // in `descricao`.
        QLineEdit* d = NovaEdicao(pai, "edtDescricao");
        TIDBEditDialog* e = CriarLookup(pai, nome, tabela, filtro, false, descricao, QStringLiteral("Nome"), d);
        e->SetDataSource(QryParametros);
        e->SetDataField(QString::fromLatin1(campo));
        zorv::ui::labelled(g, linha, 0, rotulo, e);
        g->addWidget(d, linha * 2 + 1, 1);
        g->setColumnStretch(1, 1);
        return e;
    };

    auto* geral = new QWidget;
    PageSistema->addTab(geral, QStringLiteral("Geral"));
    QGridLayout* gg = grade(geral);
    edtContador = lookup(geral, gg, 0, QStringLiteral("Contador"), "edtContador", QStringLiteral("CONTADOR"),
                         QStringLiteral("ATIVO = 'SIM'"), QStringLiteral("NOME"), "FK_CONTADOR");
    // Accountants and customers are searched by any part of the name; the administrator and the
    // salesman keep the comparison CriarLookup gives them.
    BuscaNomeContendo(edtContador);
    edtAdministrador = lookup(geral, gg, 1, QStringLiteral("Administrador"), "edtAdministrador", QStringLiteral("ADMINISTRADOR"),
                              QStringLiteral("ATIVO = 'SIM'"), QStringLiteral("NOME"), "FK_ADMINISTRADOR");
    gg->setRowStretch(4, 1);

    auto* produtos = new QWidget;
    PageSistema->addTab(produtos, QStringLiteral("Produtos"));
    auto* lp = new QVBoxLayout(produtos);
    chkEstoqueNegativo = new QCheckBox(QStringLiteral("Permite venda com estoque megativo"), produtos);
    chkEstoqueNegativo->setObjectName(QStringLiteral("chkEstoqueNegativo"));
    dsParametros->bind(chkEstoqueNegativo, QStringLiteral("CONF_ESTOQUENEGATIVO"));
    lp->addWidget(chkEstoqueNegativo);
    lp->addStretch();

    auto* plano = new QWidget;
    PageSistema->addTab(plano, QStringLiteral("Plano de Conas Padrão"));
    auto* lpl = new QVBoxLayout(plano);
    PagePlanoContas = new QTabWidget(plano);
    PagePlanoContas->setObjectName(QStringLiteral("PagePlanoContas"));
    lpl->addWidget(PagePlanoContas);
    // The field name doubles as the widget's object name further down, so renaming a field here
    // also renames its box.
    struct Conta {
        const char* rotulo;
        const char* campo;
    };
    const std::pair<const char*, std::vector<Conta>> paginas[] = {
        {"Vendas",
         {{"Vendas Canceladas", "PLA_CONTAS_VENDACANCELADA"},
          {"Fornecedor | Compras", "PLA_CONTAS_FORNECEDOR"},
          {"Pagamento de Comissão", "PLA_CONTAS_COMISSAO"},
          {"Venda Padrão", "PLA_CONTAS_VENDASPADRAO"}}},
        {"Produtos",
         {{"Pagamento de Multa", "PLA_CONTAS_PGTOMULTA"},
          {"Pagamento de Juros", "PLA_CONTAS_PGTOJUROS"},
          {"Descontos Consedidos", "PLA_CONTAS_DESC_CONCEDIDO"},
          {"Recebimento de Juros", "PLA_CONTAS_RECEBJUROS"},
          {"Recebimento de Multa", "PLA_CONTAS_RECEBEMULTA"},
          {"Descontos Recebidos", "PLA_CONTAS_DESC_RECEBIDO"}}},
    };
    // edtContas receives the look-ups in table order, four from "Vendas" and then six from
    // "Produtos", so index 4 is PLA_CONTAS_PGTOMULTA. Inserting an account shifts the positions
    // after it.
    for (const auto& [titulo, contas] : paginas) {
        auto* p = new QWidget;
        PagePlanoContas->addTab(p, QString::fromUtf8(titulo));
        QGridLayout* g = grade(p);
        int linha = 0;
        for (const Conta& c : contas) {
            TIDBEditDialog* e = lookup(p, g, linha++, QString::fromUtf8(c.rotulo), c.campo,
                                       QStringLiteral("PLANO_CONTAS_DETALHES"), {}, QStringLiteral("NOME"), c.campo);
            BuscaPlanoDeContas(e);
            edtContas << e;
        }
        // After the loop `linha` is the number of accounts. With four of them grid rows 0 to 7 are
        // taken and row 8 receives the spare height; with six it is row 12.
        g->setRowStretch(linha * 2, 1);
    }

    auto* venda = new QWidget;
    PageSistema->addTab(venda, QStringLiteral("Venda"));
    auto* lv = new QVBoxLayout(venda);
    auto* gbPadrao = new QGroupBox(QStringLiteral("Cliente e Vendedor Padrão"), venda);
    QGridLayout* gv = grade(gbPadrao);
    edtClientePadrao = lookup(gbPadrao, gv, 0, QStringLiteral("Cliente padrão do sistema:"), "edtClientePadrao",
                              QStringLiteral("CAD_CLIENTES"), {}, QStringLiteral("NOME"), "FK_CLIENTEPADRAO");
    BuscaNomeContendo(edtClientePadrao);
    edtVendedorPadrao = lookup(gbPadrao, gv, 1, QStringLiteral("Vendedor padrão do sistema:"), "edtVendedorPadrao",
                               QStringLiteral("CAD_COLABORADOR"), {}, QStringLiteral("NOME"), "FK_VENDPADRAO");
    rgComissao = new GrupoRadio(QStringLiteral("Pagar Comissão"),
                                {{"Venda", "VENDA"}, {"Recebimento", "RECEBIMENTO"}, {"Não Pagar", "NAO"}}, QryParametros,
                                QStringLiteral("FIN_PAG_COMISSAO"), gbPadrao);
    gv->addWidget(rgComissao, 4, 0, 1, 2);
    lv->addWidget(gbPadrao);
    lv->addStretch();

    auto* pix = new QWidget;
    PageSistema->addTab(pix, QStringLiteral("Chave | PIX"));
    QGridLayout* gp = grade(pix);
    // Only this company's bank accounts.
    const int empresa = SessaoEmpresa ? SessaoEmpresa->DadosEmpresa().EMPRESA : 0;
    // The company number goes into the filter when the window is built: company 3 gives EMPRESA =
    // 3, and without a session it is EMPRESA = 0. The filter does not follow a later change of the
    // session's company.
    edtBancoPix = lookup(pix, gp, 0, QStringLiteral("Banco Padrão para receber PIX"), "edtBancoPix",
                         QStringLiteral("VIEW_CONTA_CORRENTE_DADOS"), QStringLiteral("EMPRESA = %1").arg(empresa),
                         QStringLiteral("DADOS_CONTA"), "PIX_IDBANCO");
    rgTipoChavePix = new GrupoRadio(QStringLiteral("Tipo Chave Pix"),
                                    {{"CPF/CNPJ", "0"}, {"Telefone", "1"}, {"Email", "2"}, {"Chave Aleatoria", "3"}},
                                    QryParametros, QStringLiteral("API_PIX_TIPO_CHAVE_PIX"), pix);
    gp->addWidget(rgTipoChavePix, 2, 0, 1, 2);
    // Captioned row 2 means grid rows 4 and 5, below the radio group, which was placed on the real
    // grid row 2.
    edtChavePix = zorv::ui::labelled(gp, 2, 0, QStringLiteral("Chave PIX"), NovaEdicao(pix, "edtChavePix"), 2);
    dsParametros->bind(edtChavePix, QStringLiteral("PIX_CHAVE"));
    gp->setRowStretch(6, 1);
}

// A page with one choice, whether the tax reform fields are generated, stored as SIM or NAO in the
// company row.
void TFrmConfigEmpresa::MontarReforma()
{
    TabReforma = new QWidget;
    TabReforma->setObjectName(QStringLiteral("TabReforma"));
    PageControl1->addTab(TabReforma, QStringLiteral("Reforma Tributária"));
    auto* l = new QVBoxLayout(TabReforma);
    rgReforma = new GrupoRadio(QStringLiteral("Gera os campos da ReformaTributaria"), {{"Sim", "SIM"}, {"Não", "NAO"}},
                               QryParametros, QStringLiteral("GERA_REFORMA_TRIBUTARIA"), TabReforma);
    rgReforma->setObjectName(QStringLiteral("rgReforma"));
    l->addWidget(rgReforma);
    l->addStretch();
}

// The base class runs first, and then the object name given in the constructor becomes the key of
// the window's rights. Changing that name would detach the window from the rights already granted.
void TFrmConfigEmpresa::FormCreate()
{
    TfrmUniversal::FormCreate();
    DefinirCodigoFormulario(objectName()); // its rights: the FORMULARIO row of its name
}

// The company's settings are a register: the refusal names it so.
void TFrmConfigEmpresa::AvisarSemAcesso()
{
    ExibirMensagem(QStringLiteral("Você não tem permissão para acessar este cadastro."), QStringLiteral("ERRO"));
}

// Runs when the window appears: returns to the first pages, opens the data, and then fills what no
// binding fills, namely the passwords and the logo. The passwords are copied after Abrir, since
// the opening is what reads them.
void TFrmConfigEmpresa::FormShow()
{
    PageControl1->setCurrentIndex(0);
    PageTerminal->setCurrentIndex(0);
    try {
        Configuracao->Abrir();
    } catch (const std::exception& e) {
        TSistemaMensagens::Erro(QStringLiteral("Erro ao abrir %1: %2").arg(windowTitle(), zorv::messageOf(e)));
        // Nothing was opened, so FormCloseQuery must not try to cancel changes.
        FFechando = true;
        // The window is still in the middle of being shown; the close waits in the event queue
        // until this method has returned.
        QMetaObject::invokeMethod(
            this, [this] { FecharJanela(); }, Qt::QueuedConnection);
        return;
    }
    // setText does not raise textEdited, so showing the stored passwords does not count as the
    // user changing them.
    EditSenhaA1->setText(Configuracao->SenhaCertificado);
    edtEmailSenha->setText(Configuracao->SenhaEmail);
    // Hiding the two groups is the whole effect here; their fields stay in the row and are saved
    // with the value they had.
    const bool reservadas = TConfiguracaoEmpresa::ConfiguracoesReservadas(SessaoUsuario);
    pnTipoCadastro->setVisible(reservadas);
    rgTipoEmissao->setVisible(reservadas);
    MostrarLogo();
}

// The closing is not refused in any case. FFechando is already set when the save, the cancel
// button or a failed opening closes the window, and then there is nothing to drop here.
bool TFrmConfigEmpresa::FormCloseQuery()
{
    // Closing any other way than the two buttons drops the changes too.
    if (!FFechando) Configuracao->Cancelar();
    return true;
}

// Puts the row into editing for changes that do not come through a binding. Returns false with the
// dataset closed; a row already in editing stays as it is, keeping its pending changes.
bool TFrmConfigEmpresa::Editar()
{
    if (!QryParametros->isActive()) return false;
    if (!QryParametros->isEditing()) QryParametros->edit();
    return true;
}

// Draws IMG_LOGO of the current row. No open dataset, no row, an empty field or bytes that are no
// picture all leave the pixmap null, which clears the label so that the logo of a previous row
// does not remain.
void TFrmConfigEmpresa::MostrarLogo()
{
    QPixmap p;
    if (QryParametros->isActive() && !QryParametros->isEmpty())
        p.loadFromData(QryParametros->value(QStringLiteral("IMG_LOGO")).toByteArray());
    // Fits the picture in the fixed 160 by 110 label without distorting it: 800 by 400 becomes 160
    // by 80. A null pixmap is passed on as an empty one and not scaled.
    imgLogo->setPixmap(p.isNull() ? QPixmap() : p.scaled(imgLogo->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// Gives the CEP its usual form on leaving the box, for example 12345678 becomes 12345-678.
void TFrmConfigEmpresa::SairCEP()
{
    const QString cep = edtCEP->text().trimmed();
    // Outside editing nothing happens, so merely passing through the box does not start a change
    // of the row.
    if (cep.isEmpty() || !QryParametros->isEditing()) return;
    // A text that is no CEP is left as typed, for the user to correct.
    const QString formatado = zorv::registers::formatarCEP(cep);
    if (!formatado.isEmpty() && formatado != edtCEP->text()) {
        // A text set by code is not seen as typing, so the binding is told that it changed before
        // it is asked to write to the row. Without setModified the row could keep the unformatted
        // text.
        edtCEP->setText(formatado);
        dsParametros->binding(edtCEP)->setModified();
        dsParametros->binding(edtCEP)->updateRecord();
    }
}

// Looks the CEP up and fills the address from the answer. It works on a row already in editing and
// with a CEP typed; otherwise the click does nothing.
void TFrmConfigEmpresa::btnBuscarCEPClick()
{
    if (!QryParametros->isEditing() || edtCEP->text().trimmed().isEmpty()) return;
    try {
        // What was typed but not yet written goes into the row first, so that the answer is
        // applied over current values and a pending text does not overwrite it later.
        QryParametros->updateRecord();
        const TCEPDados r = zorv::registers::consultarCEP(this, *FConexao, edtCEP->text().trimmed());
        if (!r.Sucesso) {
            TSistemaMensagens::Avisar(r.MensagemCompleta(), windowTitle());
            return;
        }
        // A false result means the city was not matched in the register. It is told to the user
        // and is not treated as a failure, so the method goes on.
        if (!zorv::registers::aplicarConsultaCEP(*FConexao, *QryParametros, r))
            TSistemaMensagens::Informar(QStringLiteral("Cidade não encontrada no cadastro: ") + r.Cidade + u'/' + r.UF,
                                        windowTitle());
        // A CEP identifies the street but not the house number, so that is what the user has to
        // type next.
        edtNumero->setFocus();
    } catch (const std::exception& e) {
        TTratamentoErros::TratarErro(e);
    }
}

// Checks the state registration and writes it in the state's format. An empty one is accepted. An
// invalid one puts the focus on the box and returns false, which stops btnGravarClick. It has to
// run before the save calls updateRecord, so that the formatted text is what reaches the row.
bool TFrmConfigEmpresa::ValidarIE()
{
    const QString ie = edtIE->text().trimmed();
    if (ie.isEmpty()) return true;
    const QString uf = edtUF->text().trimmed();
    // Each state has its own length and check digits, so the number is judged against the UF on
    // the screen; changing the city to another state can make the same number invalid.
    if (!zorv::registers::ieValida(ie, uf)) {
        TSistemaMensagens::Erro(QStringLiteral("Isncrição Estadua Invalida!"));
        edtIE->setFocus();
        return false;
    }
    const QString forma = zorv::registers::formatarIE(ie, uf);
    if (forma != edtIE->text()) {
        // The row may not be in editing yet, for instance when the user presses the save button
        // without changing anything and the stored number lacks its punctuation.
        Editar();
        edtIE->setText(forma);
        if (auto* b = dsParametros->binding(edtIE)) b->setModified();
    }
    return true;
}

// Keeps the state's code, its abbreviation and the city's name in step with the city code. It acts
// on a row in editing and with a code typed.
void TFrmConfigEmpresa::SairCidade()
{
    if (!QryParametros->isEditing() || edtCidade->text().trimmed().isEmpty()) return;
    // The asterisks are the look-up's answer for a code it did not find. The state is emptied so
    // that it does not remain that of the previous city.
    if (edtNomeCidade->text().contains(QStringLiteral("***"))) {
        QryParametros->setValue(QStringLiteral("END_IDUF"), zorv::db::Value());
        QryParametros->setValue(QStringLiteral("END_UF"), zorv::db::Value());
        return;
    }
    // Leaving a box is no place for an error to escape: a failed read is shown, and the state
    // and city name stay as they were.
    try {
        zorv::db::Query q(*FConexao, QStringLiteral("SELECT CODIGO_UF, UF_SIGLA, NOME_MUNICIPIO FROM VIEW_MUNICIPIO_ESTADO "
                                                    "WHERE CODIGO_MUNICIPIO = :C"));
        // A text that is not a number becomes 0 in toInt. When no row comes back the method leaves
        // the state and city fields untouched. The code is passed as a parameter, not joined to
        // the statement.
        q.bind(QStringLiteral("C"), edtCidade->text().trimmed().toInt()).open();
        if (!q.next()) return;
        QryParametros->setValue(QStringLiteral("END_IDUF"), q.value(QStringLiteral("CODIGO_UF")));
        QryParametros->setValue(QStringLiteral("END_UF"), q.value(QStringLiteral("UF_SIGLA")));
        QryParametros->setValue(QStringLiteral("END_CIDADE"), q.value(QStringLiteral("NOME_MUNICIPIO")));
    } catch (const std::exception& e) {
        TSistemaMensagens::TratarErro(e, windowTitle());
    }
}

// Takes the file's path separately from the dialog that chooses it. An empty path or a closed
// dataset changes nothing.
void TFrmConfigEmpresa::DefinirCertificado(const QString& AArquivo)
{
    if (AArquivo.isEmpty() || !QryParametros->isActive()) return;
    // The file replaces the A3 serial: what was chosen last is what signs.
    Configuracao->EscolherCertificadoA1(AArquivo);
}

void TFrmConfigEmpresa::btnCertificadoA1Click()
{
    QFileDialog dlg(this, QStringLiteral("Selecione o Certificado"));
    dlg.setNameFilters({QStringLiteral("Arquivos PFX (*.pfx)"), QStringLiteral("Todos os Arquivos (*)")});
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    // Taking the first element of an empty list is undefined, so the list is tested as well as the
    // button pressed.
    if (zorv::ui::execModal(dlg) != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return;
    DefinirCertificado(dlg.selectedFiles().constFirst());
}

// Lists the certificates on the connected tokens and stores the serial of the chosen one. Under
// OPENSSL it stops with an explanation, because the listing is offered for WinCrypt and Capicom.
void TFrmConfigEmpresa::btnNumSerieA3Click()
{
    const QString tipoSsl = registros::TextoCampo(*QryParametros, QStringLiteral("NFE_SSL_TIPO"));
    if (tipoSsl.toUpper() == u"OPENSSL") {
        TSistemaMensagens::Informar(
            QStringLiteral("[Tipo de SSL] Para ler número de série de certificado digital,\rutilize WinCrypt ou Capicom."));
        return;
    }
    // The A3 certificates: those on the tokens and cards present, through PKCS#11.
    QList<zorv::fiscal::TokenCertificate> lista;
    try {
        zorv::fiscal::ws::Settings ssl;
        TServicos::SetCertificadoDigital(ssl, tipoSsl);
        // Reading tokens can take time, so it runs away from the screen's thread. `lista` is
        // captured by reference and read right afterwards, which relies on the call returning only
        // when the work is done.
        zorv::ui::runOffScreenThread(this, [&] { lista = zorv::fiscal::TokenStore::shared().certificates(); });
    } catch (const std::exception& e) {
        TTratamentoErros::TratarErro(e);
        return;
    }
    const QString serie = zorv::ui::selectTokenCertificate(this, lista);
    // An empty serial means no certificate was chosen, and the current one stays.
    if (serie.isEmpty() || !QryParametros->isActive()) return;
    // The token replaces the A1 file and its password, on the screen before the save.
    Configuracao->EscolherCertificadoA3(serie);
    // The password box has no binding, so it does not follow the change made in Configuracao and
    // is emptied by hand.
    EditSenhaA1->clear();
}

// Shows the certificate's validity for the source in use. There are four cases: no file but an A3
// serial reads the token; neither one opens the file chooser; a file without a password asks for
// it; a file with a password is checked.
void TFrmConfigEmpresa::btnVerificarValidadeClick()
{
    // No file and an A3 serial: the token's certificate, which needs no path nor password.
    const QString serieA3 = registros::TextoCampo(*QryParametros, QStringLiteral("NFE_CERTIFICADO_NUMSERIE"));
    if (edtCertificadoA1->text().trimmed().isEmpty() && !serieA3.trimmed().isEmpty()) {
        try {
            TConfiguracaoEmpresa::TCertificadoVerificado c;
            zorv::ui::runOffScreenThread(this, [&] { c = TConfiguracaoEmpresa::VerificarCertificado({}, {}, serieA3); });
            TSistemaMensagens::Informar(c.Mensagem(), c.Titulo());
        } catch (const std::exception& e) {
            TSistemaMensagens::Avisar(QStringLiteral("Erro ao carregar o certificado: ") + zorv::messageOf(e));
        }
        return;
    }
    if (edtCertificadoA1->text().trimmed().isEmpty()) {
        TSistemaMensagens::Avisar(QStringLiteral("Primeiro coloque o caminho do certificado digital!"));
        // The method ends after the choice and does not check the file at once, because the
        // password for it has still to be typed.
        btnCertificadoA1Click();
        return;
    }
    // Trimming serves to recognise an empty box; the password itself is passed below as typed,
    // since spaces may be part of it.
    if (EditSenhaA1->text().trimmed().isEmpty()) {
        TSistemaMensagens::Avisar(QStringLiteral("Senha obrigatória!"));
        EditSenhaA1->setFocus();
        return;
    }
    try {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const TConfiguracaoEmpresa::TCertificadoVerificado c = TConfiguracaoEmpresa::VerificarCertificado(
            edtCertificadoA1->text(), EditSenhaA1->text(),
            registros::TextoCampo(*QryParametros, QStringLiteral("NFE_CERTIFICADO_NUMSERIE")));
        // The cursor is restored before the message appears, and again on the failure path in the
        // catch below. Override cursors are stacked, so each one set needs its restore, or the
        // program would keep the waiting cursor.
        QApplication::restoreOverrideCursor();
        TSistemaMensagens::Informar(c.Mensagem(), c.Titulo());
    } catch (const std::exception& e) {
        QApplication::restoreOverrideCursor();
        TSistemaMensagens::Avisar(QStringLiteral("Erro ao carregar o certificado: ") + zorv::messageOf(e));
    }
}

// Saves and closes. The window stays open whenever a step refuses: the missing right, an invalid
// state registration, a "no" to the fiscal document question, or an error.
void TFrmConfigEmpresa::btnGravarClick()
{
    if (!ConferirPermissao(QStringLiteral("ALTERAR"), QStringLiteral("alterar as configurações da empresa"))) return;
    if (!ValidarIE()) return;
    try {
        // Writes the texts still pending in the controls into the row. AcertoDocumentoFiscal, just
        // below, judges the row, so it would otherwise decide on the old values.
        QryParametros->updateRecord();
        // A company set to a fiscal document this system does not issue: the user is told
        // what the save will set and says yes, or nothing is saved.
        if (const QString acerto = Configuracao->AcertoDocumentoFiscal(); !acerto.isEmpty()) {
            if (!TSistemaMensagens::Confirmar(acerto, QStringLiteral("Confirmação"))) return;
            // Changes the row before Gravar, so the correction the user accepted is stored by the
            // same save.
            Configuracao->EmitirNFCe();
        }
        // Everything after this line works with data already stored; an error from here on keeps
        // the window open but does not take the save back.
        Configuracao->Gravar();
        // The program's session first, so what comes next works on the values just saved.
        if (!SessaoEmpresa || !SessaoEmpresa->DefinirEmpresaAtiva(Configuracao->Empresa()))
            throw zorv::Abort(); // the session showed why
        // The terminal is set up again after the session has taken the new values, and the
        // callback on the next line, when one is set, receives a context read after that too.
        if (dmConexao) dmConexao->InicializarTerminal();
        if (TConfiguracaoEmpresa::AoSalvarEmpresa) TConfiguracaoEmpresa::AoSalvarEmpresa(ContextoDaSessao());
    } catch (const zorv::Abort&) {
        // An Abort means the user has already seen the reason, so no second message is shown. Its
        // handler stands before the general one, which would otherwise be the place for errors
        // still to be displayed.
        return;
    } catch (const std::exception& e) {
        TTratamentoErros::TratarErro(e);
        return;
    }
    // Set before closing, so FormCloseQuery does not cancel after a completed save.
    FFechando = true;
    FecharJanela();
}

// Drops the changes and marks the closing as handled, so that FormCloseQuery does not cancel a
// second time.
void TFrmConfigEmpresa::btnCancelarClick()
{
    Configuracao->Cancelar();
    FFechando = true;
    FecharJanela();
}

// Registers another company as a copy of the current one. It asks for the right to include,
// separate from the right to change that saving needs, then for a confirmation, and last for the
// new document number.
void TFrmConfigEmpresa::btnCadastrarEmpresaClick()
{
    if (!ConferirPermissao(QStringLiteral("INCLUIR"), QStringLiteral("cadastrar empresas"))) return;
    if (!TSistemaMensagens::Confirmar(QStringLiteral("Tem certeza que deseja\rcadastrar outra empresa?"),
                                      QStringLiteral("Confirmação")))
        return;
    // The new company needs its own CNPJ: the copy never shares the current one.
    QInputDialog dlg(this);
    dlg.setObjectName(QStringLiteral("dlgCNPJNovaEmpresa"));
    dlg.setWindowTitle(QStringLiteral("Cadastrar Empresa"));
    // The label follows the current company's TIPO: FISICA asks for a CPF, and anything else, an
    // empty field included, asks for a CNPJ.
    const bool fisica = registros::TextoCampo(*QryParametros, QStringLiteral("TIPO")).toUpper() == u"FISICA";
    dlg.setLabelText(fisica ? QStringLiteral("CPF da nova empresa:") : QStringLiteral("CNPJ da nova empresa:"));
    if (zorv::ui::execModal(dlg) != QDialog::Accepted) return;
    try {
        // The text goes as typed; what CopiarEmpresa objects to arrives as an exception and is
        // shown as a warning. Afterwards this window still shows the company it was opened with,
        // as the message tells the user.
        Configuracao->CopiarEmpresa(dlg.textValue());
    } catch (const std::exception& e) {
        TSistemaMensagens::Avisar(zorv::messageOf(e));
        return;
    }
    TSistemaMensagens::Informar(
        QStringLiteral("Cadastro foi realizado com sucesso.\rFoi feita uma cópia da atual empresa selecionada.\r\n\r\n"
                       "Na próxima tela, selecione a nova empresa para efetuar as alterações que desejar."));
}

// The list is built on the first call and shared by the later ones, which is why a reference can
// be returned. The chosen text itself goes into MODELOESCPOS, so renaming an entry would leave
// saved terminals with a name no longer offered.
const QStringList& TFrmConfigEmpresa::ModelosImpressora()
{
    static const QStringList modelos = {
        QStringLiteral("ppTexto"),      QStringLiteral("ppEscPosEpson"), QStringLiteral("ppEscBematech"),
        QStringLiteral("ppEscDaruma"),  QStringLiteral("ppEscVox"),      QStringLiteral("ppEscDiebold"),
        QStringLiteral("ppEscEpsonP2"), QStringLiteral("ppCustomPos"),   QStringLiteral("ppEscPosStar"),
        QStringLiteral("ppEscZJiang"),  QStringLiteral("ppEscGPrinter"), QStringLiteral("ppEscDatecs"),
        QStringLiteral("ppEscSunmi"),   QStringLiteral("ppExterno"),
    };
    return modelos;
}

// Joins the ports to offer, in this order: the serial ports found, the port in use, the system's
// printers and a fixed list of usual names. With COM3 found, LPT1 in use and a printer named
// Caixa, it starts COM3, LPT1, RAW:Caixa. Repeated names are not removed, so LPT1 appears again
// among the fixed ones.
QStringList TFrmConfigEmpresa::PortasImpressora(const QStringList& ASeriais, const QString& APortaAtual,
                                                const QStringList& AImpressoras)
{
    QStringList portas = ASeriais;
    // The port in use is added even when its device is absent now, so it can still be chosen; an
    // empty one adds no blank entry.
    if (!APortaAtual.trimmed().isEmpty()) portas << APortaAtual.trimmed();
    for (const QString& p : AImpressoras) portas << QStringLiteral("RAW:") + p;
    // One of the fixed entries is a shared printer on this computer: for a computer named CAIXA1
    // it reads \\CAIXA1\Impressora, and without the data module the name is localhost.
    portas << QStringLiteral("c:\\temp\\ecf.txt") << QStringLiteral("LPT1") << QStringLiteral("LPT2")
           << QStringLiteral("\\\\%1\\Impressora").arg(dmConexao ? dmConexao->Getcomputer() : QStringLiteral("localhost"))
           << QStringLiteral("TCP:192.168.0.31:9100") << QStringLiteral("/dev/ttyS0") << QStringLiteral("/dev/ttyS1")
           << QStringLiteral("/dev/ttyUSB0") << QStringLiteral("/dev/ttyUSB1") << QStringLiteral("/tmp/ecf.txt");
    return portas;
}

// Fills both lists again when the printer page is shown. The model is read from the box, as it may
// hold a text not yet saved, and the port from the terminal row.
void TFrmConfigEmpresa::PreencherListasImpressora()
{
    const QString modelo = cbxModeloEscPos->currentText();
    const QString porta = registros::TextoCampo(*QryTerminal, QStringLiteral("PORTAESCPOS"));
    // Both values had to be read before this, since clear() also empties the text of the box.
    // Filling an empty combo then selects its first entry, which is why the value is shown again
    // at the end; otherwise the box would seem to say ppTexto for each terminal.
    cbxModeloEscPos->clear();
    cbxModeloEscPos->addItems(ModelosImpressora());
    cbxPortaEscPos->clear();
    cbxPortaEscPos->addItems(PortasImpressora(zorv::devices::serialPorts(), porta, zorv::devices::systemPrinters()));
    // The row's own values, shown again over the refilled lists.
    if (auto* b = dsTerminal->binding(cbxModeloEscPos); b && !b->isModified())
        b->showValue();
    else
        cbxModeloEscPos->setEditText(modelo);
    if (auto* b = dsTerminal->binding(cbxPortaEscPos); b && !b->isModified()) b->showValue();
}
