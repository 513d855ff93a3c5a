/*
 * Lets the user pick one of two accounts-receivable reports, set its period, order and filters,
 * and preview it. The constructor builds the widgets; FormCreate then fills in the default period.
 * Printing copies the widgets into a filter record on the screen thread, and a worker with its own
 * connection turns that record into report data. Back on the screen thread, the data goes to the
 * preview that matches the report type. A failure at either stage ends in a message box, with no
 * preview.
 */
#include "TFrmRelCtaReceber.h"

#include "TFrmRelReceb_Extrato.h"
#include "foundation/TSessaoEmpresa.h"
#include "foundation/TdmConexao.h"
#include "foundation/ui/TSistemaMensagens.h"
#include "lookup/TIDBEditDialog.h"
#include "platform/core/Exceptions.h"
#include "platform/ui/RadioGroup.h"
#include "platform/ui/Widgets.h"
#include "platform/ui/WorkerRun.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

using zorv::ui::named;
using zorv::ui::RadioGroup;

namespace {

// A lookup edit over a code table: the code typed (F8 searches) shows the describing column
// in `nome`. `filtro` is a condition every row meets (the company's rows).
TIDBEditDialog* lookup(QWidget* pai, const char* objeto, QLineEdit* nome, const QString& tabela, const QString& campoCodigo,
                       const QString& campoNome, const QString& rotuloCodigo, const QString& rotuloNome,
                       TSearchComparison comparacaoNome, const QString& filtro = {})
{
    // Without the data module the lookups are still built, with a null connection, so the window
    // can be constructed before or without a database.
    zorv::db::Connection* c = dmConexao ? &dmConexao->DBConexao : nullptr;
    auto* e = new TIDBEditDialog(pai);
    e->setObjectName(QString::fromLatin1(objeto));
    e->SetConnection(c);
    e->SetConnectionDialog(c);
    e->SetEditType(etNumeric);
    e->SetLabelCaption(QString());
    e->DialogCaption = QStringLiteral("Pesquisa");
    e->ButtonKeyClickBtn = Qt::Key_F8;
    e->SQLdbMaxLenght = 10;
    e->SQLdbFazBusca = true;
    e->SQLdbFocusControl = nome;
    e->SQLdbCampoParametro = campoCodigo;
    e->SQLdbCampoRetorno = campoNome;
    e->SQLdbRetornoVazio = QStringLiteral(" *** ");
    // Both queries are lists of SQL lines sharing the same start. For the cash register of company
    // 3 the typed-code query reads SELECT * FROM CAIXA, WHERE, EMPRESA = 3, AND, ID = :ID; for
    // clients, which have no filter, it is SELECT * FROM CAD_CLIENTES, WHERE, CODIGO = :CODIGO.
    const QString base = QStringLiteral("SELECT * FROM ") + tabela;
    e->SQLdbSQL = {base, QStringLiteral("WHERE")};
    e->SearchQuery = {base, QStringLiteral("WHERE")};
    // The AND trails the filter because one more condition is always appended below; WHERE is
    // already in place, so the text is complete with or without a filter.
    if (!filtro.isEmpty()) {
        e->SQLdbSQL << filtro << QStringLiteral("AND");
        e->SearchQuery << filtro << QStringLiteral("AND");
    }
    // arg replaces both %1 marks, so the parameter carries the column's own name, the same one
    // given in SQLdbCampoParametro.
    e->SQLdbSQL << QStringLiteral("%1 = :%1").arg(campoCodigo);
    // The search query keeps a marker where the other has its code condition, so it must stay
    // after the company filter.
    e->SearchQuery << QStringLiteral("%WHERE%");
    auto& campos = e->SearchDialogFieldList();
    // The code is matched by equality; the name uses the caller's comparison, scContains for the
    // four CAD_ tables and scBeginsWith for the two lookups limited to a company.
    campos.Add(campoCodigo, campoCodigo, rotuloCodigo, 10, {}, 0, ftInteger, true, scEqual);
    campos.Add(campoNome, campoNome, rotuloNome, 60, {}, 0, ftString, true, comparacaoNome, scUpper);
    // The describing text is output only: it can't be typed over, and Tab skips it.
    nome->setReadOnly(true);
    nome->setFocusPolicy(Qt::NoFocus);
    return e;
}

} // namespace

TFrmRelCtaReceber::TFrmRelCtaReceber(QWidget* parent) : TfrmUniversal(parent)
{
    setObjectName(QStringLiteral("FrmRelCtaReceber"));
    setWindowTitle(QStringLiteral("Relatório de Contas a Receber"));
    const int empresa = Empresa();

    auto* v = new QVBoxLayout(this);
    rgRelatorios = new RadioGroup(QStringLiteral("Relatórios"), this, Qt::Vertical);
    rgRelatorios->setObjectName(QStringLiteral("rgRelatorios"));
    // Tipo goes by the position of these items, not by their values, so reordering them would swap
    // the reports.
    rgRelatorios->addItem(QStringLiteral("&Extrato de Contas a Receber"), 0);
    rgRelatorios->addItem(QStringLiteral("Contas a &Receber"), 1);
    rgRelatorios->setItemIndex(0);
    v->addWidget(rgRelatorios);

    auto* linha = new QHBoxLayout();
    auto* periodo = named<QGroupBox>(QStringLiteral("gbPeriodo"), this, QStringLiteral("Período"));
    auto* lp = new QHBoxLayout(periodo);
    edtDataIni = named<QLineEdit>(QStringLiteral("edtDataIni"), periodo);
    edtDataFim = named<QLineEdit>(QStringLiteral("edtDataFim"), periodo);
    lp->addWidget(new QLabel(QStringLiteral("De"), periodo));
    lp->addWidget(edtDataIni);
    lp->addWidget(new QLabel(QStringLiteral("Até"), periodo));
    lp->addWidget(edtDataFim);
    // The mask forces digits and slashes but not a real date: day 31 of month 02 fits it. A blank
    // field reads as two slashes, not as empty text, so the conversion in Filtro has to cope with
    // both.
    for (QLineEdit* e : {edtDataIni, edtDataFim}) e->setInputMask(QStringLiteral("99/99/9999;_"));
    linha->addWidget(periodo);
    // The position of the chosen item, 0 to 2, is what Filtro hands to the report as AgruparIndex;
    // keep the order in step with it.
    rgOrdem = named<RadioGroup>(QStringLiteral("rgOrdem"), this, QStringLiteral("Ordem:"));
    rgOrdem->addItem(QStringLiteral("Vencimento"), 0);
    rgOrdem->addItem(QStringLiteral("Emissão"), 1);
    rgOrdem->addItem(QStringLiteral("Pagamento"), 2);
    rgOrdem->setItemIndex(0);
    linha->addWidget(rgOrdem);
    rgRestricao = named<RadioGroup>(QStringLiteral("rgRestricao"), this, QStringLiteral("Restrições de Crédito:"));
    rgRestricao->addItem(QStringLiteral("Todos"), QString());
    rgRestricao->addItem(QStringLiteral("Bloqueados"), QStringLiteral("SIM"));
    rgRestricao->addItem(QStringLiteral("Não Bloqueado"), QStringLiteral("NAO"));
    rgRestricao->setItemIndex(0);
    linha->addWidget(rgRestricao);
    v->addLayout(linha);

    auto nome = [this](const char* objeto) { return named<QLineEdit>(QString::fromLatin1(objeto), this); };
    edtNomeCliente = nome("edtNomeCliente");
    edtNomeVendedor = nome("edtNomeVendedor");
    edtNomeFormaPagto = nome("edtNomeFormaPagto");
    edtNomeCarteira = nome("edtNomeCarteira");
    edtNomeContaCaixa = nome("edtNomeContaCaixa");
    edtNomeContaCorrente = nome("edtNomeContaCorrente");
    // An integer goes straight into the SQL text, so it needs no quoting. With no company selected
    // the condition becomes EMPRESA = 0.
    const QString daEmpresa = QStringLiteral("EMPRESA = %1").arg(empresa);
    edtCliente = lookup(this, "edtCliente", edtNomeCliente, QStringLiteral("CAD_CLIENTES"), QStringLiteral("CODIGO"),
                        QStringLiteral("NOME"), QStringLiteral("CÓDIGO:"), QStringLiteral("NOME:"), scContains);
    edtVendedor = lookup(this, "edtVendedor", edtNomeVendedor, QStringLiteral("CAD_COLABORADOR"), QStringLiteral("CODIGO"),
                         QStringLiteral("NOME"), QStringLiteral("CÓDIGO:"), QStringLiteral("NOME:"), scContains);
    edtFormaPagto = lookup(this, "edtFormaPagto", edtNomeFormaPagto, QStringLiteral("CAD_FORMAPAGTO"), QStringLiteral("CODIGO"),
                           QStringLiteral("NOME"), QStringLiteral("CÓDIGO:"), QStringLiteral("NOME:"), scContains);
    edtCarteira = lookup(this, "edtCarteira", edtNomeCarteira, QStringLiteral("CAD_CARTEIRA"), QStringLiteral("CODIGO"),
                         QStringLiteral("NOME"), QStringLiteral("CÓDIGO:"), QStringLiteral("CARTEIRA DE COBRANÇA:"), scContains);
    // The cash register is looked up where its search lists it: the company's registers.
    edtContaCaixa =
        lookup(this, "edtContaCaixa", edtNomeContaCaixa, QStringLiteral("CAIXA"), QStringLiteral("ID"), QStringLiteral("STATUS"),
               QStringLiteral("CAIXA:"), QStringLiteral("STATUS DO CAIXA:"), scBeginsWith, daEmpresa);
    edtContaCorrente = lookup(this, "edtContaCorrente", edtNomeContaCorrente, QStringLiteral("VIEW_CONTA_CORRENTE_DADOS"),
                              QStringLiteral("CODIGO"), QStringLiteral("DADOS_CONTA"), QStringLiteral("CÓDIGO:"),
                              QStringLiteral("DADOS DA CONTA:"), scBeginsWith, daEmpresa);

    // One row per filter group. The lookups and name edits are copied as pointers, so they must be
    // created before this table; the check boxes don't exist yet, so the row holds the address of
    // the member that the loop fills.
    struct Grupo {
        const char* titulo;
        const char* caixa;
        const char* textoCaixa;
        const char* rotulo;
        QCheckBox** chk;
        TIDBEditDialog* edt;
        QLineEdit* nome;
    } grupos[] = {
        {"Seleção de &Cliente", "chkClientes", "Todos os Clientes", "Cliente", &chkClientes, edtCliente, edtNomeCliente},
        {"Seleção de Representantes", "chkRepres", "Todos os Representantes", "Vendedor", &chkRepres, edtVendedor,
         edtNomeVendedor},
        {"Forma de Pagamento", "chkFormaPagto", "Todos", "Forma de Pagamento", &chkFormaPagto, edtFormaPagto, edtNomeFormaPagto},
        {"Carteira de Cobrança", "chkCarteira", "Todos", "Carteira:", &chkCarteira, edtCarteira, edtNomeCarteira},
        {"Conta Caixa", "chkContaCaixa", "Todos", "Conta Caixa:", &chkContaCaixa, edtContaCaixa, edtNomeContaCaixa},
        {"Conta Corrente [creditada nas baixas]", "chkContaBancaria", "Todas", "Creditar em Conta Corrente", &chkContaBancaria,
         edtContaCorrente, edtNomeContaCorrente},
    };
    auto* filtros = new QGridLayout();
    int i = 0;
    for (const Grupo& g : grupos) {
        auto* gb = new QGroupBox(QString::fromUtf8(g.titulo), this);
        auto* l = new QGridLayout(gb);
        auto* chk = named<QCheckBox>(QString::fromLatin1(g.caixa), gb, QString::fromUtf8(g.textoCaixa));
        *g.chk = chk;
        l->addWidget(chk, 0, 0, 1, 2);
        l->addWidget(new QLabel(QString::fromUtf8(g.rotulo), gb), 1, 0, 1, 2);
        g.edt->setParent(gb);
        g.nome->setParent(gb);
        g.edt->setMaximumWidth(90);
        l->addWidget(g.edt, 2, 0);
        l->addWidget(g.nome, 2, 1);
        // Ticked and disabled are both set by hand because the toggled handler is connected only
        // afterwards; each group thus starts as "all".
        chk->setChecked(true);
        g.edt->setEnabled(false);
        // The handler outlives this table, which is local to the constructor, so it captures a
        // copy of the pointer and not the row.
        TIDBEditDialog* edt = g.edt;
        connect(chk, &QCheckBox::toggled, this, [edt](bool todos) {
            // Enabling comes first because a disabled widget can't take the focus. Ticking the box
            // again leaves the typed code in place; Filtro passes on both the code and the tick.
            edt->setEnabled(!todos);
            if (!todos) edt->setFocus();
        });
        // Two groups to a row: the fourth, with i = 3, lands in row 1, column 1.
        filtros->addWidget(gb, i / 2, i % 2);
        ++i;
    }
    v->addLayout(filtros);

    auto* botoes = new QHBoxLayout();
    botoes->addStretch();
    btnImprimir = zorv::ui::pushButton(this, "btnImprimir", QStringLiteral("&Imprimir..."), botoes);
    btnSair = zorv::ui::pushButton(this, "btnSair", QStringLiteral("Sai&r"), botoes);
    v->addLayout(botoes);
    connect(btnImprimir, &QPushButton::clicked, this, [this] { btnImprimirClick(); });
    connect(btnSair, &QPushButton::clicked, this, &TfrmUniversal::actSairExecute);
}

int TFrmRelCtaReceber::Empresa() const
{
    // Gives 0 when there is no session or no company is selected.
    return SessaoEmpresa && SessaoEmpresa->EmpresaSelecionada() ? SessaoEmpresa->DadosEmpresa().EMPRESA : 0;
}

void TFrmRelCtaReceber::FormCreate()
{
    TfrmUniversal::FormCreate();
    // Relies on the object name set in the constructor.
    DefinirCodigoFormulario(objectName());
    const QDate hoje = QDate::currentDate();
    // The default period runs from 90 days back to 90 days ahead, written in the layout the mask
    // expects.
    edtDataIni->setText(hoje.addDays(-90).toString(QStringLiteral("dd/MM/yyyy")));
    edtDataFim->setText(hoje.addDays(90).toString(QStringLiteral("dd/MM/yyyy")));
}

TTipoRelatorioReceber TFrmRelCtaReceber::Tipo() const
{
    // Any position other than 1, including no selection, gives the Extrato.
    return rgRelatorios->itemIndex() == 1 ? TTipoRelatorioReceber::Receber : TTipoRelatorioReceber::Extrato;
}

TFiltroRelatorioReceber TFrmRelCtaReceber::Filtro() const
{
    // Everything is copied out of the widgets here, so the worker thread never has to touch them.
    // An invalid value surfaces as TErroValorInvalido, which btnImprimirClick catches.
    TFiltroRelatorioReceber f;
    f.Empresa = Empresa();
    f.DataIni = TRelatoriosReceber::LerData(edtDataIni->text());
    f.DataFim = TRelatoriosReceber::LerData(edtDataFim->text());
    f.Cliente = edtCliente->text().trimmed();
    f.Vendedor = edtVendedor->text().trimmed();
    f.ContaCaixa = edtContaCaixa->text().trimmed();
    f.Carteira = edtCarteira->text().trimmed();
    f.ContaCorrente = edtContaCorrente->text().trimmed();
    f.FormaPagamento = edtFormaPagto->text().trimmed();
    f.ChkClientes = chkClientes->isChecked();
    f.ChkRepres = chkRepres->isChecked();
    f.ChkContaCaixa = chkContaCaixa->isChecked();
    f.ChkCarteira = chkCarteira->isChecked();
    f.ChkContaBancaria = chkContaBancaria->isChecked();
    f.ChkFormaPagto = chkFormaPagto->isChecked();
    // No selection is reported as a negative index and falls back to 0, Vencimento.
    f.AgruparIndex = std::max(0, rgOrdem->itemIndex());
    f.RestricaoCredito = rgRestricao->value().isNull() ? QString() : rgRestricao->value().toString();
    return f;
}

void TFrmRelCtaReceber::btnImprimirClick()
{
    TFiltroRelatorioReceber filtro;
    try {
        filtro = Filtro();
    } catch (const TErroValorInvalido& e) {
        TSistemaMensagens::Erro(e.message());
        return;
    }
    if (!dmConexao) return;
    // Read once, before the work starts, so the data generated and the preview chosen below always
    // agree.
    const TTipoRelatorioReceber tipo = Tipo();
    TRelatorioReceber relatorio;
    try {
        // The parameters are copied on the screen thread; the worker opens a connection of its own
        // from them instead of sharing DBConexao, and it is gone when the work ends.
        const zorv::db::ConnectionParams parametros = dmConexao->DBConexao.params();
        // The work captures local variables by reference and its result is used right after, so
        // this depends on the call returning only once the work has ended and on its exceptions
        // arriving here.
        zorv::ui::runOffScreenThread(this, [&] {
            zorv::db::Connection c;
            c.open(parametros);
            relatorio = TRelatoriosReceber::Gerar(c, tipo, filtro);
        });
    } catch (const std::exception& e) {
        // The log gets the full error text. The user sees it only for a domain error; a database
        // failure, for example, shows the general sentence instead.
        RegistrarErro(QStringLiteral("ERRO_RELATORIO_RECEBER"), zorv::messageOf(e));
        const QString motivo = dynamic_cast<const TErroDominio*>(&e)
                                   ? zorv::messageOf(e)
                                   : QStringLiteral("não foi possível ler os títulos a receber.");
        TSistemaMensagens::Informar(QStringLiteral("Erro ao gerar relatório: ") + motivo, QStringLiteral("Erro"));
        return;
    }
    // The preview object is a temporary that is destroyed when the statement ends, so nothing may
    // keep a pointer to it after Visualizar returns.
    if (tipo == TTipoRelatorioReceber::Extrato)
        TFrmRelReceb_Extrato(relatorio).Visualizar(this);
    else
        TFrmRelReceb_Receber(relatorio).Visualizar(this);
}
