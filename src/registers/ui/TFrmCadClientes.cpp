/*
 * Builds the customer window over one CAD_CLIENTES row and keeps its rules. The constructor makes
 * the controls and ties them to QryCadastro through dsCadastro, so edits and record share one
 * state and the TIPO value picks which document page is shown. Leaving a document edit formats,
 * checks and searches the number, and ValidarCampos repeats that path before accepting the row.
 * The history page has four queries of its own, opened for the current customer when the page is
 * brought up. Showing the window also creates a first customer when the table has none.
 */
#include "TFrmCadClientes.h"

#include "CadastroPessoas.h"
#include "TGrupoRadio.h"
#include "TPainelEndereco.h"
#include "foundation/TSessaoEmpresa.h"
#include "foundation/TdmConexao.h"
#include "foundation/ui/TSistemaMensagens.h"
#include "platform/core/Money.h"
#include "platform/ui/Widgets.h"
#include "registers/DocumentosFiscais.h"

#include <QDateEdit>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

// Points to the window built last; the constructor sets it and the destructor clears it.
TFrmCadClientes* FrmCadClientes = nullptr;

namespace {

// The two values held in the TIPO column and returned by rgTipo. They are compared letter by
// letter, so they must stay equal to the stored text, unlike the captions of the radio group.
const QString kFisica = QStringLiteral("FISICA");
const QString kJuridica = QStringLiteral("JURIDICA");
const QString kTitulo = QStringLiteral("Cadastro de Cliente");

// Without a session the history queries fall back to company 1, so the EMPRESA parameter is bound
// in either case.
int empresaDaSessao()
{
    return SessaoEmpresa ? SessaoEmpresa->DadosEmpresa().EMPRESA : 1;
}

// A null amount is shown as zero. This is the usual case for a customer without orders or titles,
// because SUM over no rows gives NULL and not 0.
QString moeda(const zorv::db::Value& v)
{
    return QStringLiteral("R$ ") + (v.isNull() ? zorv::Money() : v.toMoney()).format(2, true);
}

} // namespace

TFrmCadClientes::TFrmCadClientes(QWidget* parent) : TfrmBaseCadastro(parent)
{
    FrmCadClientes = this;
    setObjectName(QStringLiteral("FrmCadClientes"));
    setWindowTitle(QStringLiteral("Cadastro de Clientes"));
    // One :Procurar term is compared with six columns, in upper case on both sides so that case
    // does not matter. COALESCE turns a missing value into an empty text. The outer parentheses
    // hold the OR chain together, so a condition joined after it with AND would apply to the whole
    // search.
    QryCadastro->setSql(QStringLiteral("SELECT * FROM CAD_CLIENTES\n"
                                       "WHERE\n"
                                       "(UPPER(NOME) LIKE UPPER(:Procurar) OR\n"
                                       " UPPER(COALESCE(NOME_FANTASIA, '')) LIKE UPPER(:Procurar) OR\n"
                                       " UPPER(COALESCE(FONE, '')) LIKE UPPER(:Procurar) OR\n"
                                       " UPPER(COALESCE(CELULAR, '')) LIKE UPPER(:Procurar) OR\n"
                                       " UPPER(COALESCE(CPF_CNPJ, '')) LIKE UPPER(:Procurar) OR\n"
                                       " UPPER(COALESCE(EMAIL, '')) LIKE UPPER(:Procurar))\n"
                                       "/*where*/"));
    JvDBGrid1->setColumns({{QStringLiteral("CODIGO"), QStringLiteral("Código")},
                           {QStringLiteral("NOME"), QStringLiteral("Nome | Razão Social")},
                           {QStringLiteral("CPF_CNPJ"), QStringLiteral("CPF | CNPJ")},
                           {QStringLiteral("CELULAR"), QStringLiteral("Celular")},
                           {QStringLiteral("END_ENDERECO"), QStringLiteral("Endereço")},
                           {QStringLiteral("END_CIDADE"), QStringLiteral("Município")}});
    // The window can be built without the data module: the datasets and the address panel then
    // receive a null connection. Conexao() has no such fallback.
    zorv::db::Connection* conexao = dmConexao ? &dmConexao->DBConexao : nullptr;

    // Top panel.
    auto* topo = new QWidget(PainelCampos);
    auto* gt = new QGridLayout(topo);
    gt->setContentsMargins(0, 0, 0, 0);
    edtCodigo = CaixaRotulada(topo, gt, QStringLiteral("Código"), 0, 0);
    edtCodigo->setReadOnly(true);
    edtNome = CaixaRotulada(topo, gt, QStringLiteral("Nome | Razão Social"), 0, 1, 3);
    // Each pair is the caption followed by the value stored in the column. The caption can be
    // reworded freely; the value is compared in Fisica and ValidarCampos.
    rgTipo = new TGrupoRadio(QStringLiteral("Tipo de Cadastro"),
                             {{QStringLiteral("Juridica"), kJuridica}, {QStringLiteral("Física"), kFisica}}, 0, topo);
    rgAtivo = new TGrupoRadio(QStringLiteral("Cadastro Ativo"),
                              {{QStringLiteral("Sim"), QStringLiteral("SIM")}, {QStringLiteral("Não"), QStringLiteral("NAO")}}, 0,
                              topo);
    gt->addWidget(rgTipo, 0, 4, 2, 1);
    gt->addWidget(rgAtivo, 0, 5, 2, 1);
    // The name takes the width the code does not need.
    for (int c = 1; c <= 3; ++c) gt->setColumnStretch(c, 1);
    LayoutCampos->addRow(topo);

    pgDados = new QTabWidget(PainelCampos);
    TabDadosCadastrais = new QWidget(pgDados);
    TabCobranca = new QWidget(pgDados);
    TabHistoricos = new QWidget(pgDados);
    TabObservacoes = new QWidget(pgDados);
    pgDados->addTab(TabDadosCadastrais, QStringLiteral("Dados Cadastrais"));
    pgDados->addTab(TabCobranca, QStringLiteral("Dados de Cobrança"));
    pgDados->addTab(TabHistoricos, QStringLiteral("Históricos"));
    pgDados->addTab(TabObservacoes, QStringLiteral("Observações"));
    LayoutCampos->addRow(pgDados);

    // "Dados Cadastrais": the document of the type, then what both types have.
    auto* vDados = new QVBoxLayout(TabDadosCadastrais);
    // Holds one page for each document type. The pages are chosen by position, so the order in
    // which they are added below matters to MostrarTipo.
    pgDocumento = new QStackedWidget(TabDadosCadastrais);
    auto* pFisica = new QWidget(pgDocumento);
    auto* gf = new QGridLayout(pFisica);
    edtCPF = CaixaRotulada(pFisica, gf, QStringLiteral("CPF"), 0, 0);
    edtCPF->setObjectName(QStringLiteral("edtCPF"));
    // Room for the punctuated number: 11 digits plus two dots and a dash make 14 characters.
    edtCPF->setMaxLength(14);
    edtRG = CaixaRotulada(pFisica, gf, QStringLiteral("R.G."), 0, 1);
    edtOrgaoEmissor = CaixaRotulada(pFisica, gf, QStringLiteral("Orgão Emissor"), 0, 2);
    auto* pJuridica = new QWidget(pgDocumento);
    auto* gj = new QGridLayout(pJuridica);
    edtCNPJ = CaixaRotulada(pJuridica, gj, QStringLiteral("CNPJ"), 0, 0);
    edtCNPJ->setObjectName(QStringLiteral("edtCNPJ"));
    // 14 digits plus two dots, a slash and a dash make 18 characters.
    edtCNPJ->setMaxLength(18);
    btnConsultarCNPJ = new QPushButton(QStringLiteral("Consultar CNPJ"), pJuridica);
    btnConsultarCNPJ->setObjectName(QStringLiteral("btnConsultarCNPJ"));
    // Keeps Enter in a neighbouring edit from pressing this button when the window behaves as a
    // dialog.
    btnConsultarCNPJ->setAutoDefault(false);
    // A click leaves the focus in edtCNPJ. Otherwise the click itself would raise FocusOut there
    // and run the document check, with its messages, before the consult starts.
    btnConsultarCNPJ->setFocusPolicy(Qt::NoFocus);
    gj->addWidget(btnConsultarCNPJ, 1, 1);
    edtNomeFantasia = CaixaRotulada(pJuridica, gj, QStringLiteral("Nome Fantasia"), 0, 2, 2);
    zorv::ui::widthForText(edtCPF, QStringLiteral("000.000.000-00"));
    zorv::ui::widthForText(edtCNPJ, QStringLiteral("00.000.000/0000-00"));
    // Page 0 is the natural person and page 1 the legal person; MostrarTipo relies on these two
    // numbers.
    pgDocumento->addWidget(pFisica);
    pgDocumento->addWidget(pJuridica);
    vDados->addWidget(pgDocumento);
    auto* comum = new QWidget(TabDadosCadastrais);
    auto* gc = new QGridLayout(comum);
    gc->setContentsMargins(0, 0, 0, 0);
    edtIE = CaixaRotulada(comum, gc, QStringLiteral("Incrição Estadual"), 0, 0);
    rgContribuinte = new TGrupoRadio(QStringLiteral("Contribuinte ICMS"),
                                     {{QStringLiteral("1 - Contribuinte ICMS"), QStringLiteral("1")},
                                      {QStringLiteral("2 - Contribuinte isento de Inscrição"), QStringLiteral("2")},
                                      {QStringLiteral("9 - Não Contribuinte (Com ou Sem Inscrição)"), QStringLiteral("9")}},
                                     1, comum);
    gc->addWidget(rgContribuinte, 0, 1, 2, 2);
    vDados->addWidget(comum);
    // The panel works on the same dsCadastro, so the address belongs to the same record and is
    // saved or cancelled together with the other fields.
    pnlEndereco = new TPainelEndereco(dsCadastro, conexao, TabDadosCadastrais);
    pnlEndereco->Titulo = [] { return kTitulo; };
    vDados->addWidget(pnlEndereco);

    // "Dados de Cobrança".
    auto* gcob = new QGridLayout(TabCobranca);
    auto* dtProtesto = new QDateEdit(TabCobranca);
    dtProtesto->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    dtProtesto->setCalendarPopup(true);
    gcob->addWidget(new QLabel(QStringLiteral("Data da Inclusão"), TabCobranca), 0, 0);
    gcob->addWidget(dtProtesto, 1, 0);
    edtLimiteCredito = CaixaRotulada(TabCobranca, gcob, QStringLiteral("Limite de Crédito"), 0, 1);
    edtCreditoUtilizado = CaixaRotulada(TabCobranca, gcob, QStringLiteral("Crédito Utilizado"), 0, 2);
    edtCreditoDisponivel = CaixaRotulada(TabCobranca, gcob, QStringLiteral("Crédito Disponível"), 0, 3);
    rgProtesto = new TGrupoRadio(QStringLiteral("Bloquear crédito"),
                                 {{QStringLiteral("NÃO"), QStringLiteral("NAO")},
                                  {QStringLiteral("SERASA"), QStringLiteral("SERASA")},
                                  {QStringLiteral("SPC"), QStringLiteral("SPC")},
                                  {QStringLiteral("CARTÓRIO"), QStringLiteral("CARTORIO")},
                                  {QStringLiteral("OUTROS"), QStringLiteral("OUTROS")}},
                                 0, TabCobranca);
    rgBloqueado = new TGrupoRadio(
        QStringLiteral("Bloquear crédito"),
        {{QStringLiteral("Sim"), QStringLiteral("SIM")}, {QStringLiteral("Não"), QStringLiteral("NAO")}}, 0, TabCobranca);
    gcob->addWidget(rgProtesto, 2, 0, 1, 3);
    gcob->addWidget(rgBloqueado, 2, 3);
    gcob->setRowStretch(3, 1);

    // "Históricos".
    auto dataset = [&](const QString& sql) {
        auto* q = new zorv::db::Dataset(conexao, this);
        q->setSql(sql);
        return q;
    };
    QryPedido = dataset(QStringLiteral("SELECT * FROM VIEW_PEDIDOSVENDAS\nWHERE\nEMPRESA=:EMPRESA\nAND\nCODIGO_CLIENTE=:CODIGO"));
    QryCtaReceber =
        dataset(QStringLiteral("SELECT * FROM VIEW_FIN_CTARECEBER\nWHERE\nEMPRESA=:EMPRESA\nAND\nCODIGO_CLIENTE=:CODIGO"));
    // The totals have queries of their own, with the same filter as the lists, so the labels do
    // not depend on which row a grid is on.
    QryPedidoSum = dataset(QStringLiteral("SELECT\nSUM(QTDE_TOTAL) AS QTDE_TOTAL,\nSUM(VLR_TOTAL) AS VLR_TOTAL\n"
                                          "FROM VIEW_PEDIDOSVENDAS\nWHERE\nEMPRESA=:EMPRESA\nAND\nCODIGO_CLIENTE=:CODIGO"));
    // The balance is what was billed less what was paid: 1000 in titles with 400 paid gives 600.
    // AtualizarHistoricos reads the three results by these aliases, so each must be spelled the
    // same in both places.
    QryCtaReceberSum = dataset(QStringLiteral("SELECT\nSUM(VALOR_ORIGINAL)      AS TOTALRECEBER,\nSUM(VALOR_PAGO) AS TOTALPAGO,\n"
                                              "SUM(VALOR_ORIGINAL)- SUM(VALOR_PAGO) AS SALSOFINAL\n"
                                              "FROM VIEW_FIN_CTARECEBER\nWHERE\nEMPRESA=:EMPRESA\nAND\nCODIGO_CLIENTE=:CODIGO"));
    auto* vh = new QVBoxLayout(TabHistoricos);
    vh->addWidget(new QLabel(QStringLiteral("Histórico de Pedidos"), TabHistoricos));
    grdPedidos = new zorv::ui::DataGrid(TabHistoricos);
    grdPedidos->setDataset(QryPedido);
    grdPedidos->setColumns({{QStringLiteral("CODIGO"), QStringLiteral("PEDIDO:")},
                            {QStringLiteral("DATA_PEDIDO"), QStringLiteral("DATA DO PEDIDO:")},
                            {QStringLiteral("DATA_ENTREGA"), QStringLiteral("DATA ENTREGA:")},
                            {QStringLiteral("QTDE_TOTAL"), QStringLiteral("QTDE TOTAL:")},
                            {QStringLiteral("VLR_TOTAL"), QStringLiteral("VALOR VENDA:"), 2},
                            {QStringLiteral("FORMA_PAGTO_NOME"), QStringLiteral("FORMA PAGAMENTO:")},
                            {QStringLiteral("STATUS"), QStringLiteral("FATURADO:")},
                            {QStringLiteral("VENDEDOR_NOME"), QStringLiteral("REPRESENTANTE:")}});
    vh->addWidget(grdPedidos);
    vh->addWidget(new QLabel(QStringLiteral("Histórico Financeiro"), TabHistoricos));
    grdFinanceiro = new zorv::ui::DataGrid(TabHistoricos);
    grdFinanceiro->setDataset(QryCtaReceber);
    grdFinanceiro->setColumns({{QStringLiteral("DATA"), QStringLiteral("DATA DO DOCUMENTO:")},
                               {QStringLiteral("DOCUMENTO"), QStringLiteral("DOCUMENTO:")},
                               {QStringLiteral("NOTAFISCAL"), QStringLiteral("NOTA FISCAL:")},
                               {QStringLiteral("VENCIMENTO"), QStringLiteral("VENCIMENTO:")},
                               {QStringLiteral("DATA_PAGTO"), QStringLiteral("DATA PAGAMENTO:")},
                               {QStringLiteral("FORMAPAGAMENTO"), QStringLiteral("FORMA DE PAGAMENTO:")},
                               {QStringLiteral("VALOR"), QStringLiteral("VALOR DO TITULO:"), 2},
                               {QStringLiteral("VALOR_PAGO"), QStringLiteral("VALOR PAGO:"), 2}});
    vh->addWidget(grdFinanceiro);
    auto* totais = new QHBoxLayout;
    // The five labels stay without text until AtualizarHistoricos fills them.
    lblQtdeVendida = new QLabel(TabHistoricos);
    lblTotalVendas = new QLabel(TabHistoricos);
    lblAReceber = new QLabel(TabHistoricos);
    lblRecebidos = new QLabel(TabHistoricos);
    lblSaldoReceber = new QLabel(TabHistoricos);
    for (QLabel* l : {lblQtdeVendida, lblTotalVendas, lblAReceber, lblRecebidos, lblSaldoReceber}) totais->addWidget(l);
    vh->addLayout(totais);
    new QVBoxLayout(TabObservacoes);

    // Bindings.
    const std::pair<QWidget*, const char*> campos[] = {
        {edtCodigo, "CODIGO"},
        {edtNome, "NOME"},
        {rgTipo, "TIPO"},
        {rgAtivo, "ATIVO"},
        {edtCPF, "CPF_CNPJ"},
        {edtCNPJ, "CPF_CNPJ"},
        {edtRG, "RG_IE"},
        {edtOrgaoEmissor, "RG_SSP"},
        {edtNomeFantasia, "NOME_FANTASIA"},
        {edtIE, "INSC_ESTADUAL"},
        {rgContribuinte, "CONTRIBUINTE_ICMS"},
        {dtProtesto, "PROTESTO_DATA"},
        {edtLimiteCredito, "CREDITO_LIMITE"},
        {edtCreditoUtilizado, "CREDITO_UTILIZADO"},
        {edtCreditoDisponivel, "CREDITO_DISPONIVEL"},
        {rgProtesto, "PROTESTO"},
        {rgBloqueado, "BLOQUEADO"},
    };
    // Both document edits are bound to CPF_CNPJ, so they show the same number and only the page in
    // view differs. The binding calls further down find their control by this registration and
    // must come after the loop.
    for (const auto& [w, campo] : campos) dsCadastro->bind(w, QString::fromLatin1(campo));
    for (QLineEdit* e : {edtNome, edtNomeFantasia, edtRG, edtOrgaoEmissor, edtIE}) ForcarCaixa(e);
    dsCadastro->binding(edtCodigo)->setReadOnly(true);
    for (QLineEdit* e : {edtLimiteCredito, edtCreditoUtilizado, edtCreditoDisponivel}) dsCadastro->binding(e)->setDecimals(2);

    // Defaults for every appended row, whether the user starts it or CriarConsumidorFinal does.
    // The values must be among those offered by the radio groups: "9" is the non-contributor and
    // "NAO" leaves the customer unblocked.
    QryCadastro->onNewRecord = [](zorv::db::Dataset& q) {
        q.setValue(QStringLiteral("DATACADASTRO"), QDate::currentDate());
        q.setValue(QStringLiteral("ATIVO"), QStringLiteral("SIM"));
        q.setValue(QStringLiteral("BLOQUEADO"), QStringLiteral("NAO"));
        q.setValue(QStringLiteral("CONTRIBUINTE_ICMS"), QStringLiteral("9"));
        q.setValue(QStringLiteral("PROTESTO"), QStringLiteral("NAO"));
        // The credit columns start at zero and not null, so a new row has amounts to show and to
        // calculate with.
        for (const char* c : {"CREDITO_LIMITE", "CREDITO_UTILIZADO", "CREDITO_DISPONIVEL"})
            q.setValue(QString::fromLatin1(c), zorv::Money());
        q.setValue(QStringLiteral("TIPO"), kFisica);
    };
    // Follows TIPO in the record, so the right document page is shown when the data changes
    // without a click on the radio group.
    auto* linkTipo = new zorv::ui::FieldLink(QryCadastro, QStringLiteral("TIPO"), this);
    connect(linkTipo, &zorv::ui::FieldLink::dataChanged, this, &TFrmCadClientes::MostrarTipo);
    // A change in the radio group also moves the focus to the document edit of the new type.
    // MostrarTipo comes first because that edit is on a page that may still be hidden, and a
    // hidden edit cannot take the focus at once.
    connect(rgTipo, &TGrupoRadio::valorAlterado, this, [this] {
        MostrarTipo();
        (Fisica() ? edtCPF : edtCNPJ)->setFocus();
    });
    connect(QryCadastro, &zorv::db::Dataset::stateChanged, this, &TFrmCadClientes::EstadoMudou);
    connect(btnConsultarCNPJ, &QPushButton::clicked, this, &TFrmCadClientes::ConsultarCNPJ);
    // The four history queries run when the page is brought up and not while the user works on the
    // other pages, which spares the database.
    connect(pgDados, &QTabWidget::currentChanged, this, [this](int) {
        if (pgDados->currentWidget() == TabHistoricos) AtualizarHistoricos();
    });
    edtCPF->installEventFilter(this);
    edtCNPJ->installEventFilter(this);
    // Sets the first page by hand, so the window starts consistent without waiting for a signal.
    MostrarTipo();
}

TFrmCadClientes::~TFrmCadClientes()
{
    // Clears the global only if it still points here. If a second window was built after this one,
    // the pointer belongs to that one and must survive this destructor.
    if (FrmCadClientes == this) FrmCadClientes = nullptr;
}

// Describes the table to the base class. This unit uses the names too: the duplicate search and
// the operation log take FTabelaPrincipal, and the log reads the key through FCampoCodigo.
void TFrmCadClientes::ConfigurarCamposTabela()
{
    FTabelaPrincipal = QStringLiteral("CAD_CLIENTES");
    FCampoCodigo = QStringLiteral("CODIGO");
    FCampoDescricao = QStringLiteral("NOME");
    FCampoStatus = QStringLiteral("ATIVO");
}

// Returns a reference, so dmConexao must exist by the time this is called; nothing is tested here.
zorv::db::Connection& TFrmCadClientes::Conexao() const
{
    return dmConexao->DBConexao;
}

// Anything other than JURIDICA counts as a natural person, including an empty value when no option
// is marked.
bool TFrmCadClientes::Fisica() const
{
    return rgTipo->Valor() != kJuridica;
}

// Reads the radio group and not the record, so it can run straight after a click. The observations
// tab is shown for legal persons only, and its position is looked up so that reordering the tabs
// does no harm.
void TFrmCadClientes::MostrarTipo()
{
    const bool fisica = Fisica();
    pgDocumento->setCurrentIndex(fisica ? 0 : 1);
    pgDados->setTabVisible(pgDados->indexOf(TabObservacoes), !fisica);
}

// Type and document can be set only while a customer is being inserted. In Edit both are locked,
// so a saved customer keeps its type and number; in the other states the type is disabled and the
// read-only mark is taken off the document edits.
void TFrmCadClientes::EstadoMudou()
{
    const auto estado = QryCadastro->state();
    const bool inserindo = estado == zorv::db::Dataset::State::Insert;
    rgTipo->setEnabled(inserindo);
    for (QLineEdit* e : {edtCPF, edtCNPJ}) {
        if (auto* b = dsCadastro->binding(e)) b->setReadOnly(estado == zorv::db::Dataset::State::Edit);
    }
    // Starting to insert or edit brings the user back to the first page of both tab sets, whatever
    // page was open while browsing.
    if (estado == zorv::db::Dataset::State::Insert || estado == zorv::db::Dataset::State::Edit) {
        MostrarTipo();
        pgDados->setCurrentWidget(TabDadosCadastrais);
        pnlEndereco->setCurrentWidget(pnlEndereco->TabEndereco);
    }
}

// Checks the document as the user leaves its edit. The event is still passed to the base class, so
// the edit loses focus normally, and a refused number gets it back through SairDocumento.
bool TFrmCadClientes::eventFilter(QObject* AObjeto, QEvent* AEvento)
{
    if ((AObjeto == edtCPF || AObjeto == edtCNPJ) && AEvento->type() == QEvent::FocusOut) {
        const auto motivo = static_cast<QFocusEvent*>(AEvento)->reason();
        // Switching to another window or opening a popup menu is not leaving the field. The test
        // also stops a loop: the message shown by SairDocumento takes the focus away with the
        // active window reason and would start the check again.
        if (motivo != Qt::ActiveWindowFocusReason && motivo != Qt::PopupFocusReason && QryCadastro->isEditing())
            SairDocumento(static_cast<QLineEdit*>(AObjeto));
    }
    return TfrmBaseCadastro::eventFilter(AObjeto, AEvento);
}

// Returns true when the number can stay. An empty edit passes, since leaving it blank is
// legitimate while typing; ValidarCampos is where the number becomes mandatory. The steps go from
// formatting to validity to the search, so the database is asked only about a well-formed number.
bool TFrmCadClientes::SairDocumento(QLineEdit* AEdit)
{
    const QString texto = AEdit->text();
    if (texto.trimmed().isEmpty()) return true;
    const bool cpf = AEdit == edtCPF;
    const auto tipo = cpf ? zorv::registers::TipoDocumento::CPF : zorv::registers::TipoDocumento::CNPJ;
    const QString formatado = zorv::registers::formatarDocumento(tipo, texto.trimmed());
    if (formatado != texto) {
        AEdit->setText(formatado);
        // The text was set by code and not typed, so the binding is told that it changed; the
        // record would otherwise risk keeping the unformatted number.
        if (auto* b = dsCadastro->binding(AEdit)) b->setModified();
    }
    if (!zorv::registers::documentoValido(tipo, formatado)) {
        ExibirMensagem(cpf ? QStringLiteral("CPF inválido ou não informado!") : QStringLiteral("CNPJ inválido ou não informado!"),
                       QStringLiteral("AVISO"));
        AEdit->setFocus();
        return false;
    }
    return !DocumentoDuplicado(AEdit, cpf ? QStringLiteral("CPF") : QStringLiteral("CNPJ"));
}

// True means that the number cannot be accepted, either because another customer has it or because
// the search failed. An empty number has nothing to compare and gives false.
bool TFrmCadClientes::DocumentoDuplicado(QLineEdit* AEdit, const QString& ATipo)
{
    const QString documento = AEdit->text().trimmed();
    if (documento.isEmpty()) return false;
    try {
        // The code of the current row goes along because the search is for another customer: an
        // existing row being edited already has this number in the table.
        const auto existente = zorv::registers::buscarDocumento(Conexao(), FTabelaPrincipal, documento,
                                                                QryCadastro->value(QStringLiteral("CODIGO")).toInt());
        if (!existente) return false;
        TSistemaMensagens::Informar(zorv::registers::mensagemDocumentoExistente(ATipo, *existente), kTitulo);
        // The repeated number is removed from the edit and marked as changed, so it does not
        // remain in the record, and the focus returns for a new one.
        AEdit->clear();
        if (auto* b = dsCadastro->binding(AEdit)) b->setModified();
        AEdit->setFocus();
        return true;
    } catch (const std::exception& e) {
        TSistemaMensagens::Erro(QStringLiteral("Erro ao verificar ") + ATipo + QStringLiteral(": ") + zorv::messageOf(e),
                                kTitulo);
        // A failed search counts as a refusal, so a row is not accepted with an unverified number.
        // The text is kept here, and the user can try again once the database answers.
        return true;
    }
}

// Stops at the first problem, in the order state registration, name, document and then the general
// field check. It reads the record and not the controls, so the values must already have been
// moved to QryCadastro.
bool TFrmCadClientes::ValidarCampos()
{
    // Shows the message and returns false, so each check can refuse in one statement. The page is
    // switched only for a control inside pgDados; edtNome is in the top panel and needs no switch.
    // The control may be null, and then only the message appears.
    auto recusar = [this](const QString& texto, QWidget* foco, const QString& tipo = QStringLiteral("AVISO")) {
        ExibirMensagem(texto, tipo);
        if (foco && foco->isEnabled()) {
            if (pgDados->isAncestorOf(foco)) pgDados->setCurrentWidget(TabDadosCadastrais);
            foco->setFocus();
        }
        return false;
    };
    const bool fisica = QryCadastro->value(QStringLiteral("TIPO")).toString() != kJuridica;
    // A legal person's state registration, for its state.
    const QString ie = QryCadastro->value(QStringLiteral("INSC_ESTADUAL")).toString().trimmed();
    if (!fisica && !ie.isEmpty()) {
        const QString uf = QryCadastro->value(QStringLiteral("END_UF")).toString();
        if (!zorv::registers::ieValida(ie, uf))
            return recusar(QStringLiteral("Inscrição Estadual Inválida!"), edtIE, QStringLiteral("ERRO"));
        // The formatted registration goes straight into the record, and stays there even if a
        // later check refuses the row.
        QryCadastro->setValue(QStringLiteral("INSC_ESTADUAL"), zorv::registers::formatarIE(ie, uf));
    }
    if (QryCadastro->value(QStringLiteral("NOME")).toString().trimmed().isEmpty())
        return recusar(QStringLiteral("O campo NOME é obrigatório!"), edtNome);
    const QString tipo = QryCadastro->value(QStringLiteral("TIPO")).toString();
    QLineEdit* edtDoc = fisica ? edtCPF : edtCNPJ;
    const QString documento = QryCadastro->value(QStringLiteral("CPF_CNPJ")).toString().trimmed();
    // The number is demanded only for the exact values FISICA and JURIDICA. A row with an empty
    // TIPO may go without one, but a number it does have is checked as a CPF, because fisica is
    // true for it.
    if (tipo == kFisica && documento.isEmpty()) return recusar(QStringLiteral("O CPF é obrigatório para Pessoa Física!"), edtCPF);
    if (tipo == kJuridica && documento.isEmpty())
        return recusar(QStringLiteral("O CNPJ é obrigatório para Pessoa Jurídica!"), edtCNPJ);
    // The number is checked here too: a CNPJ filled by the consult, or a row saved without
    // leaving the edit, never skips the check nor the search for another customer with it.
    if (!documento.isEmpty()) {
        if (!SairDocumento(edtDoc)) return false;
        // SairDocumento may have reformatted the text in the edit only. This moves it to the
        // record, so the check below and the saving see the final number.
        QryCadastro->updateRecord();
    }
    // The result names the offending field and its message; the field is turned into its control
    // so the focus can go there.
    if (const auto fora = zorv::registers::campoInvalido(*QryCadastro))
        return recusar(fora->second, dsCadastro->widgetFor(fora->first), QStringLiteral("ERRO"));
    return true;
}

void TFrmCadClientes::ConsultarCNPJ()
{
    ConsultarCNPJCadastro(this, edtCNPJ, btnConsultarCNPJ, QryCadastro);
}

// The base class prepares the window first; the customer check then runs at each showing and does
// nothing once the table has a row.
void TFrmCadClientes::FormShow()
{
    TfrmBaseCadastro::FormShow();
    CriarConsumidorFinal();
}

// Creates the customer CONSUMIDOR FINAL in an empty table. It posts directly and does not call
// ValidarCampos, which would refuse this row: its default type is FISICA and it has no CPF.
void TFrmCadClientes::CriarConsumidorFinal()
{
    int total = 0;
    try {
        // Counts the table itself and not the rows of QryCadastro, whose search filter could leave
        // it empty while customers exist. If the count fails nothing is created, because the table
        // may not be empty.
        total = Conexao().scalar(QStringLiteral("SELECT COUNT(*) AS TOTAL FROM CAD_CLIENTES")).toInt();
    } catch (const std::exception& e) {
        ExibirMensagem(QStringLiteral("Erro ao verificar existência de clientes: ") + zorv::messageOf(e), QStringLiteral("ERRO"));
        return;
    }
    if (total >= 1) return;
    try {
        if (!QryCadastro->isActive()) QryCadastro->open();
        // Appending fires onNewRecord, so the type, the flags and the credit amounts are already
        // filled; only the name and the address are added here.
        QryCadastro->append();
        const QString nome = QStringLiteral("CONSUMIDOR FINAL");
        QryCadastro->setValue(QStringLiteral("NOME"), nome);
        QryCadastro->setValue(QStringLiteral("NOME_FANTASIA"), nome);
        // City and state are copied from the company of the session. An id of zero or less means
        // none and is left unset, so the row does not point to a city or state that is not there.
        if (SessaoEmpresa && SessaoEmpresa->EmpresaSelecionada()) {
            const TDadosEmpresa& emp = SessaoEmpresa->DadosEmpresa();
            if (emp.END_IDCIDADE > 0) QryCadastro->setValue(QStringLiteral("END_IDCIDADE"), emp.END_IDCIDADE);
            zorv::registers::escreverTexto(*QryCadastro, QStringLiteral("END_CIDADE"), emp.END_CIDADE);
            if (emp.END_IDUF > 0) QryCadastro->setValue(QStringLiteral("END_IDUF"), emp.END_IDUF);
            zorv::registers::escreverTexto(*QryCadastro, QStringLiteral("END_UF"), emp.END_UF);
        }
        QryCadastro->post();
        // Logged after the post, so that the key is read from the saved row and a failed insert
        // leaves no entry.
        RegistrarOperacao(FTabelaPrincipal, QStringLiteral("INSERT"), QryCadastro->value(FCampoCodigo).toInt(), QString(),
                          QStringLiteral("Cliente Consumidor Final"));
        VoltarNavegacao();
    } catch (const std::exception& e) {
        // The row is cancelled only if it is still being edited, since the failure may come after
        // the post. An error in the cancel itself is swallowed so that navigation is restored and
        // the first error is the one reported.
        try {
            if (QryCadastro->isEditing()) QryCadastro->cancel();
        } catch (...) {}
        VoltarNavegacao();
        ExibirMensagem(QStringLiteral("Erro ao criar cliente Consumidor Final: ") + zorv::messageOf(e), QStringLiteral("ERRO"));
    }
}

// Loads lists and totals for the customer on the current row and the company of the session, then
// rewrites the five labels.
void TFrmCadClientes::AtualizarHistoricos()
{
    const zorv::db::Value codigo =
        QryCadastro->isActive() && !QryCadastro->isEmpty() ? QryCadastro->value(QStringLiteral("CODIGO")) : zorv::db::Value();
    try {
        for (zorv::db::Dataset* q : {QryPedido, QryCtaReceber, QryPedidoSum, QryCtaReceberSum}) {
            q->close();
            q->bind(QStringLiteral("EMPRESA"), empresaDaSessao());
            // With no current customer, or a new row without a code, -1 is bound in its place, a
            // code meant to match nobody, so the grids come out empty and the totals zero.
            q->bind(QStringLiteral("CODIGO"), codigo.isNull() ? zorv::db::Value(-1) : codigo);
            q->open();
        }
    } catch (const std::exception& e) {
        ExibirMensagem(zorv::messageOf(e), QStringLiteral("ERRO"));
    }
    // Gives null for a query that is closed or has no row, so the labels can be written even after
    // an opening failed; they then show zero.
    auto valor = [](zorv::db::Dataset* q, const char* campo) {
        return q->isActive() && !q->isEmpty() ? q->value(QString::fromLatin1(campo)) : zorv::db::Value();
    };
    const zorv::db::Value qtde = valor(QryPedidoSum, "QTDE_TOTAL");
    // A quantity and not money, so it does not go through moeda: no currency sign and no decimals,
    // with null again taken as zero.
    lblQtdeVendida->setText(QStringLiteral("Quantidade Vendida: ")
                            + (qtde.isNull() ? zorv::Money() : qtde.toMoney()).format(0, true));
    lblTotalVendas->setText(QStringLiteral("Total Vendas: ") + moeda(valor(QryPedidoSum, "VLR_TOTAL")));
    lblAReceber->setText(QStringLiteral("A Receber: ") + moeda(valor(QryCtaReceberSum, "TOTALRECEBER")));
    lblRecebidos->setText(QStringLiteral("Recebidos: ") + moeda(valor(QryCtaReceberSum, "TOTALPAGO")));
    lblSaldoReceber->setText(QStringLiteral("Saldo a Receber: ") + moeda(valor(QryCtaReceberSum, "SALSOFINAL")));
}
