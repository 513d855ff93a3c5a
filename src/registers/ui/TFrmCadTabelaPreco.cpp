/*
 * Edits price tables in TPRECO and manages the product rows they own in TPRECO_REFERENCIAS.
 * QryCadastro holds the current table; when its row changes or it opens, the item and discount
 * datasets are reopened for that table and the buttons follow. Generating and recalculating run in
 * a TProcessoTabelaPreco that Iniciar starts and Terminar winds up. FProcesso is the state they
 * share: while it is set, item reloads, buttons, keys and closing are held back. A table being
 * edited must be posted before its items are worked on, which EntrarProdutos sees to.
 */
#include "TFrmCadTabelaPreco.h"

#include "foundation/TSessaoEmpresa.h"
#include "foundation/TdmConexao.h"
#include "foundation/ui/LookupCadastro.h"
#include "foundation/ui/TSistemaMensagens.h"
#include "lookup/TIDBEditDialog.h"
#include "platform/core/Exceptions.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Modal.h"
#include "platform/ui/RadioGroup.h"
#include "platform/ui/Widgets.h"

#include <QDate>
#include <QDateTime>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

using zorv::db::Dataset;
using zorv::db::Value;

// Points to the screen created last. The constructor sets it, and the destructor clears it only if
// it still points to the dying instance: with screens A and then B open, destroying A leaves B in
// place.
TFrmCadTabelaPreco* FrmCadTabelaPreco = nullptr;

TFrmCadTabelaPreco::TFrmCadTabelaPreco(QWidget* parent) : TfrmBaseCadastro(parent)
{
    FrmCadTabelaPreco = this;
    setObjectName(QStringLiteral("FrmCadTabelaPreco"));
    setWindowTitle(QStringLiteral("Tabela de Preços"));
    QryCadastro->setSql(QStringLiteral("SELECT * FROM TPRECO\nWHERE\nUPPER(NOME) LIKE UPPER(:Procurar)\n/*where*/"));
    JvDBGrid1->setColumns(
        {{QStringLiteral("CODIGO"), QStringLiteral("Código")}, {QStringLiteral("NOME"), QStringLiteral("Descrição")}});
    // A new table starts without adjustment: type NAO and 0 percent, a value that passes the range
    // check in ValidarCampos.
    QryCadastro->onNewRecord = [](Dataset& q) {
        q.setValue(QStringLiteral("DATA"), QDate::currentDate());
        q.setValue(QStringLiteral("AJUSTE_TIPO"), QStringLiteral("NAO"));
        q.setValue(QStringLiteral("AJUSTE_VALOR"), 0);
        q.setValue(QStringLiteral("ATIVO"), QStringLiteral("SIM"));
    };

    auto* topo = new QWidget(PainelCampos);
    auto* g = new QGridLayout(topo);
    g->setContentsMargins(0, 0, 0, 0);
    edtCodigo = NovaEdicao(topo, "edtCodigo");
    // The code ties the item rows to their table and the date comes from onNewRecord, so neither
    // can be typed over.
    edtCodigo->setReadOnly(true);
    edtData = NovaEdicao(topo, "edtData");
    edtData->setReadOnly(true);
    edtNome = NovaEdicao(topo, "edtNome");
    zorv::ui::upperCase(edtNome);
    g->addWidget(new QLabel(QStringLiteral("Codigo")), 0, 0);
    g->addWidget(new QLabel(QStringLiteral("Data")), 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Descrição")), 0, 2);
    g->addWidget(edtCodigo, 1, 0);
    g->addWidget(edtData, 1, 1);
    g->addWidget(edtNome, 1, 2, 1, 3);

    rgGrupo = new zorv::ui::RadioGroup(QStringLiteral("Grupo de Podutos"), topo);
    rgGrupo->addItem(QStringLiteral("Todos"), QStringLiteral("T"));
    rgGrupo->addItem(QStringLiteral("Selecionar"), QStringLiteral("S"));
    rgGrupo->setItemIndex(0);
    edtGrupoDescricao = NovaEdicao(topo, "edtGrupoDescricao");
    edtGrupo = CriarLookup(topo, "edtGrupo", QStringLiteral("CAD_GRUPO"), {}, false, QStringLiteral("DESCRICAO"),
                           QStringLiteral("Descrição"), edtGrupoDescricao);
    rgSubGrupo = new zorv::ui::RadioGroup(QStringLiteral("Sub-Grupo de Podutos"), topo);
    rgSubGrupo->addItem(QStringLiteral("Todos"), QStringLiteral("T"));
    rgSubGrupo->addItem(QStringLiteral("Selecionar"), QStringLiteral("S"));
    rgSubGrupo->setItemIndex(0);
    edtSubGrupoDescricao = NovaEdicao(topo, "edtSubGrupoDescricao");
    edtSubGrupo = CriarLookup(topo, "edtSubGrupo", QStringLiteral("CAD_SUBGRUPO"), {}, false, QStringLiteral("DESCRICAO"),
                              QStringLiteral("Descrição"), edtSubGrupoDescricao);
    g->addWidget(rgGrupo, 2, 0, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("Grupo")), 2, 2);
    g->addWidget(edtGrupo, 2, 3);
    g->addWidget(edtGrupoDescricao, 2, 4);
    g->addWidget(rgSubGrupo, 3, 0, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("Sub-Grupo")), 3, 2);
    g->addWidget(edtSubGrupo, 3, 3);
    g->addWidget(edtSubGrupoDescricao, 3, 4);

    auto* gbReajuste = new QGroupBox(QStringLiteral("Reajuste de Preço"), topo);
    auto* gr = new QHBoxLayout(gbReajuste);
    rgAjusteTipo = new zorv::ui::RadioGroup(QString(), gbReajuste);
    rgAjusteTipo->addItem(QStringLiteral("Não"), QStringLiteral("NAO"));
    rgAjusteTipo->addItem(QStringLiteral("Acréscimo"), QStringLiteral("ACRESCIMO"));
    rgAjusteTipo->addItem(QStringLiteral("Desconto"), QStringLiteral("DESCONTO"));
    edtAjusteValor = NovaEdicao(gbReajuste, "edtAjusteValor");
    gr->addWidget(rgAjusteTipo);
    gr->addWidget(new QLabel(QStringLiteral("Percentual %")));
    gr->addWidget(edtAjusteValor);
    g->addWidget(gbReajuste, 4, 0, 1, 4);
    rgAtivo = new zorv::ui::RadioGroup(QStringLiteral("Ativo"), topo);
    rgAtivo->addItem(QStringLiteral("Sim"), QStringLiteral("SIM"));
    rgAtivo->addItem(QStringLiteral("Não"), QStringLiteral("NAO"));
    g->addWidget(rgAtivo, 4, 4);
    LayoutCampos->addRow(topo);

    gbProdutos = new QGroupBox(QStringLiteral("Produtos da Tabela de Preço"), PainelCampos);
    gbProdutos->setObjectName(QStringLiteral("gbProdutos"));
    auto* gp = new QVBoxLayout(gbProdutos);
    pbProgresso = new QProgressBar(gbProdutos);
    pbProgresso->setObjectName(QStringLiteral("pbProgresso"));
    pbProgresso->setValue(0);
    gp->addWidget(pbProgresso);
    gbProcessos = new QGroupBox(QStringLiteral("Processos"), gbProdutos);
    auto* gpr = new QHBoxLayout(gbProcessos);
    // The captions come as char literals with accents ("Recalcular Preço"), hence fromUtf8. No
    // layout is passed, because the loop below adds the buttons in display order.
    auto botao = [this](const char* nome, const char* texto) {
        return zorv::ui::pushButton(gbProcessos, nome, QString::fromUtf8(texto), nullptr, true);
    };
    btnGerar = botao("btnGerar", "Gerar Tabela");
    btnRecalcular = botao("btnRecalcular", "Recalcular Preço");
    btnExcluirTudo = botao("btnExcluirTudo", "Excluir Tudo");
    btnCancelarProcesso = botao("btnCancelarProcesso", "Cancelar Processo");
    for (QPushButton* b : {btnGerar, btnRecalcular, btnExcluirTudo, btnCancelarProcesso}) gpr->addWidget(b);
    gp->addWidget(gbProcessos);
    // Without dmConexao the dataset is created with no connection. The screen is its parent and
    // deletes it.
    QryListaProduto = new Dataset(dmConexao ? &dmConexao->DBConexao : nullptr, this);
    QryListaProduto->setObjectName(QStringLiteral("QryListaProduto"));
    QryListaProduto->setSql(QStringLiteral("SELECT * FROM TPRECO_REFERENCIAS \nWHERE\nCODIGO=:CODIGO\nORDER BY REFERENCIA"));
    // A row is identified by table and reference together, since the same product reference can
    // stand in several price tables.
    QryListaProduto->setUpdateTable(QStringLiteral("TPRECO_REFERENCIAS"),
                                    {QStringLiteral("CODIGO"), QStringLiteral("REFERENCIA")});
    // Stamps the owner and the time at posting, so a row saved here belongs to the current table
    // whatever its CODIGO held before.
    QryListaProduto->beforePost = [this](Dataset& q) {
        q.setValue(QStringLiteral("CODIGO"), TabelaAtual());
        q.setValue(QStringLiteral("DTPRECOALTERADO"), QDateTime::currentDateTime());
    };
    DB_ParametrosDescontos = new Dataset(dmConexao ? &dmConexao->DBConexao : nullptr, this);
    DB_ParametrosDescontos->setObjectName(QStringLiteral("DB_ParametrosDescontos"));
    DB_ParametrosDescontos->setSql(QStringLiteral("SELECT * FROM TPRECO_DESCONTOS\nWHERE\nCODIGO=:CODIGO\n"
                                                  "ORDER BY QTDE1_PARAM, QTDE2_PARAM, DESCONTO"));
    // Discounts are keyed by their own ID, so one table can hold several quantity ranges.
    DB_ParametrosDescontos->setUpdateTable(QStringLiteral("TPRECO_DESCONTOS"), {QStringLiteral("ID")});
    DB_ParametrosDescontos->beforePost = [this](Dataset& q) { q.setValue(QStringLiteral("CODIGO"), TabelaAtual()); };
    grdItens = new zorv::ui::DataGrid(gbProdutos);
    grdItens->setObjectName(QStringLiteral("grdItens"));
    grdItens->setDataset(QryListaProduto);
    grdItens->setColumns({{QStringLiteral("REFERENCIA"), QStringLiteral("Referencia"), -1, Qt::AlignCenter},
                          {QStringLiteral("DESCRICAO"), QStringLiteral("Descrição")},
                          {QStringLiteral("PRC_VENDA"), QStringLiteral("Preço de Venda"), 2}});
    // Items cannot be typed over in the grid. The event filter then watches it for focus and F9.
    grdItens->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdItens->installEventFilter(this);
    gp->addWidget(grdItens, 1);
    LayoutCampos->addRow(gbProdutos);

    dsCadastro->bind(edtCodigo, QStringLiteral("CODIGO"));
    dsCadastro->bind(edtData, QStringLiteral("DATA"));
    dsCadastro->bind(edtNome, QStringLiteral("NOME"));
    dsCadastro->bind(edtAjusteValor, QStringLiteral("AJUSTE_VALOR"))->setDecimals(2);
    // The radio groups take their position from the row through this binding, so no start index is
    // set for them above.
    rgAjusteTipo->bind(QryCadastro, QStringLiteral("AJUSTE_TIPO"));
    rgAtivo->bind(QryCadastro, QStringLiteral("ATIVO"));
    edtGrupo->SetDataSource(QryCadastro);
    edtGrupo->SetDataField(QStringLiteral("GRUPO"));
    edtSubGrupo->SetDataSource(QryCadastro);
    edtSubGrupo->SetDataField(QStringLiteral("SUBGRUPO"));

    connect(btnGerar, &QPushButton::clicked, this, &TFrmCadTabelaPreco::btnGerarClick);
    connect(btnRecalcular, &QPushButton::clicked, this, &TFrmCadTabelaPreco::btnRecalcularClick);
    connect(btnExcluirTudo, &QPushButton::clicked, this, &TFrmCadTabelaPreco::btnExcluirTudoClick);
    connect(btnCancelarProcesso, &QPushButton::clicked, this, &TFrmCadTabelaPreco::btnCancelarProcessoClick);
    // The items follow the table's current row.
    connect(QryCadastro, &Dataset::currentChanged, this, [this] { AbrirItens(); });
    // An opened list may stand on another table, or on none, so the items are read again here too.
    connect(QryCadastro, &Dataset::opened, this, [this] { AbrirItens(); });
    connect(QryListaProduto, &Dataset::currentChanged, this, [this] { AtualizarBotoes(); });
    connect(QryListaProduto, &Dataset::opened, this, [this] { AtualizarBotoes(); });
}

TFrmCadTabelaPreco::~TFrmCadTabelaPreco()
{
    // Parar only asks the process to stop, so wait() must follow. The process is a child of this
    // screen and would otherwise be deleted while still running.
    if (FProcesso) {
        FProcesso->Parar();
        FProcesso->wait();
    }
    if (FrmCadTabelaPreco == this) FrmCadTabelaPreco = nullptr;
}

void TFrmCadTabelaPreco::ConfigurarCamposTabela()
{
    FTabelaPrincipal = QStringLiteral("TPRECO");
    FCampoCodigo = QStringLiteral("CODIGO");
    FCampoDescricao = QStringLiteral("NOME");
    FCampoStatus = QStringLiteral("ATIVO");
}

int TFrmCadTabelaPreco::TabelaAtual() const
{
    // 0 means there is no current table. The button handlers test for a code below 1 before they
    // touch items, and AbrirItens simply opens the lists for code 0.
    if (!QryCadastro->isActive() || QryCadastro->isEmpty()) return 0;
    return QryCadastro->value(QStringLiteral("CODIGO")).toInt();
}

void TFrmCadTabelaPreco::AbrirItens()
{
    // The running process is changing these very rows. Terminar calls this method again once
    // FProcesso is cleared, so a reload skipped here is made up for.
    if (Processando()) return;
    try {
        const int tabela = TabelaAtual();
        for (Dataset* d : {QryListaProduto, DB_ParametrosDescontos}) {
            // An item edit still open is dropped, not saved, when the table row changes. The new
            // code is bound between close and open so that the query runs with it.
            if (d->isEditing()) d->cancel();
            d->close();
            d->bind(QStringLiteral("CODIGO"), tabela);
            d->open();
        }
    } catch (const std::exception& e) {
        // Logged instead of thrown on, because this method runs from dataset signals. The buttons
        // are still brought up to date afterwards.
        RegistrarErro(QStringLiteral("ERRO_ITENS_TABELA"), zorv::messageOf(e));
    }
    AtualizarBotoes();
}

void TFrmCadTabelaPreco::AtualizarBotoes()
{
    // Generating needs only a table, while recalculating and deleting need items as well. For an
    // idle screen on a table with no items, "Gerar Tabela" is enabled and the other three are
    // disabled; once a process runs, only "Cancelar Processo" is enabled.
    const bool livre = !Processando();
    btnGerar->setEnabled(livre && QryCadastro->isActive() && !QryCadastro->isEmpty());
    const bool temItens = QryListaProduto->isActive() && !QryListaProduto->isEmpty();
    btnRecalcular->setEnabled(livre && temItens);
    btnExcluirTudo->setEnabled(livre && temItens);
    btnCancelarProcesso->setEnabled(!livre);
}

bool TFrmCadTabelaPreco::ValidarCampos()
{
    // Both ends are allowed: 0 and 100 pass, while 100.01 and -0.01 are refused. The percentage
    // stays positive for a discount too; AJUSTE_TIPO carries the direction.
    if (QryCadastro->value(QStringLiteral("AJUSTE_VALOR")).toMoney() > zorv::Money(100)
        || QryCadastro->value(QStringLiteral("AJUSTE_VALOR")).toMoney().isNegative()) {
        ExibirMensagem(QStringLiteral("O percentual de reajuste deve estar entre 0 e 100!"), QStringLiteral("AVISO"));
        if (edtAjusteValor->isEnabled()) edtAjusteValor->setFocus();
        return false;
    }
    return TfrmBaseCadastro::ValidarCampos();
}

void TFrmCadTabelaPreco::DepoisSalvar()
{
    // Item and discount edits still open are posted after the table, because their beforePost
    // takes the table's code from TabelaAtual().
    for (Dataset* d : {QryListaProduto, DB_ParametrosDescontos})
        if (d->isEditing()) d->post();
}

bool TFrmCadTabelaPreco::EntrarProdutos()
{
    // Applies to a table being edited and to one merely being viewed. With an empty list there is
    // no description to ask for, so the method returns true and the button handlers stop at their
    // own test of TabelaAtual().
    if (QryCadastro->value(QStringLiteral("NOME")).toString().trimmed().isEmpty() && QryCadastro->isActive()
        && (QryCadastro->isEditing() || !QryCadastro->isEmpty())) {
        TSistemaMensagens::Avisar(QStringLiteral("O Campo descrição não pode ser fazio."));
        if (edtNome->isEnabled()) edtNome->setFocus();
        return false;
    }
    if (QryCadastro->isEditing()) {
        try {
            // Brings what is still in the editors into the row; ValidarCampos reads the dataset
            // and would otherwise judge old values.
            QryCadastro->updateRecord();
            if (!ValidarCampos()) return false;
            // Read before the post, which ends the insert state; the log entry needs to tell a new
            // row from a changed one.
            const bool inserindo = QryCadastro->state() == Dataset::State::Insert;
            QryCadastro->post();
            FCodigoAtual = TabelaAtual();
            RegistrarOperacao(FTabelaPrincipal, inserindo ? QStringLiteral("INSERT") : QStringLiteral("UPDATE"), FCodigoAtual,
                              QString(), inserindo ? QStringLiteral("Novo registro") : QStringLiteral("Registro alterado"));
            // A table just inserted has its code only now, so the item lists are reopened under
            // it.
            AbrirItens();
        } catch (const std::exception& e) {
            ExibirMensagem(QStringLiteral("Erro ao salvar registro: ") + zorv::messageOf(e), QStringLiteral("ERRO"));
            // A table that could not be saved stops the caller from starting a process or a delete
            // on it.
            return false;
        }
    }
    return true;
}

void TFrmCadTabelaPreco::Iniciar(TProcessoTabelaPreco::Tipo aTipo)
{
    if (!dmConexao) return;
    // Everything the process needs is copied into p here, so that it does not have to read widgets
    // or datasets from its own thread.
    TParametrosTabelaPreco p;
    p.Tabela = TabelaAtual();
    // With no company selected, company 1 is used.
    p.Empresa = SessaoEmpresa && SessaoEmpresa->EmpresaSelecionada() ? SessaoEmpresa->DadosEmpresa().EMPRESA : 1;
    p.AjusteTipo = QryCadastro->value(QStringLiteral("AJUSTE_TIPO")).toString();
    p.AjusteValor = QryCadastro->value(QStringLiteral("AJUSTE_VALOR")).toMoney();
    // The code is passed on only when "Selecionar" is marked. Otherwise p.Grupo keeps its initial
    // value, even if the row has a group filled in, and the sub-group works the same way.
    if (rgGrupo->itemIndex() == 1) p.Grupo = QryCadastro->value(QStringLiteral("GRUPO")).toInt();
    if (rgSubGrupo->itemIndex() == 1) p.SubGrupo = QryCadastro->value(QStringLiteral("SUBGRUPO")).toInt();
    auto* processo = new TProcessoTabelaPreco(aTipo, dmConexao->DBConexao.params(), p, this);
    // Must be set before AtualizarBotoes, which reads it through Processando() to lock the three
    // action buttons and enable the cancel button.
    FProcesso = processo;
    pbProgresso->setValue(0);
    btnCancelarProcesso->setVisible(true);
    AtualizarBotoes();
    connect(processo, &TProcessoTabelaPreco::Progresso, this, [this](int feitos, int total) {
        // QProgressBar shows a moving busy bar when minimum and maximum are both 0. A total of 0
        // therefore becomes a maximum of 1, which gives a plain empty bar.
        pbProgresso->setMaximum(std::max(total, 1));
        pbProgresso->setValue(feitos);
    });
    // With this screen as context object, the handler runs on the screen's thread, where widgets
    // may be touched. The signal arrives before the thread has fully ended, so wait() comes before
    // deleteLater().
    connect(processo, &TProcessoTabelaPreco::Concluido, this, [this, aTipo, processo](bool cancelado, const QString& erro) {
        processo->wait();
        processo->deleteLater();
        Terminar(aTipo, cancelado, erro);
    });
    // Started last, when both signals are connected, so that neither progress nor the end can be
    // missed.
    processo->start();
}

void TFrmCadTabelaPreco::Terminar(TProcessoTabelaPreco::Tipo aTipo, bool aCancelado, const QString& aErro)
{
    // Cleared first: as long as it is set, AbrirItens returns at once and the buttons stay locked.
    FProcesso = nullptr;
    pbProgresso->setValue(0);
    btnCancelarProcesso->setVisible(false);
    // DATAREVISAO and the items changed in the database.
    try {
        // A failed refresh is only logged, so the user still gets the outcome of the process
        // below.
        QryCadastro->refresh();
    } catch (const std::exception& e) {
        RegistrarErro(QStringLiteral("ERRO_ATUALIZAR_TABELA"), zorv::messageOf(e));
    }
    AbrirItens();
    // An error outranks the cancel flag: if both are set, the error is what the user sees.
    if (!aErro.isEmpty()) {
        TSistemaMensagens::Erro(QStringLiteral("O processo não foi concluído e nada foi gravado: ") + aErro);
    } else if (aCancelado) {
        TSistemaMensagens::Informar(QStringLiteral("Importação cancela pelo usuário"));
    } else {
        TSistemaMensagens::Sucesso(aTipo == TProcessoTabelaPreco::Tipo::Gerar
                                       ? QStringLiteral("Importação concluida com sucesso")
                                       : QStringLiteral("Importação concluida com sucesso!"));
    }
    // Emitted last, when the items are reloaded and the message has been closed.
    Q_EMIT ProcessoConcluido();
}

void TFrmCadTabelaPreco::btnGerarClick()
{
    // EntrarProdutos comes before the test of the code, because saving a new table is what gives
    // it one.
    if (Processando() || !EntrarProdutos()) return;
    if (TabelaAtual() < 1) return;
    // The question is asked only when there is something to lose; an empty grid goes straight to
    // generating.
    if (QryListaProduto->isActive() && !QryListaProduto->isEmpty()
        && !TSistemaMensagens::Confirmar(
            QStringLiteral("Há itens na grade. \r\nEste processo irá excluir tudo e refazer a grade... Deseja continuar?"),
            QStringLiteral("Confirmação")))
        return;
    Iniciar(TProcessoTabelaPreco::Tipo::Gerar);
}

void TFrmCadTabelaPreco::btnRecalcularClick()
{
    // The order of the tests counts here as well: the code is read after EntrarProdutos has had
    // the chance to post the table.
    if (Processando() || !EntrarProdutos() || TabelaAtual() < 1) return;
    if (!TSistemaMensagens::Confirmar(QStringLiteral("Deseja refazer todos os valores?"), QStringLiteral("Confirmação"))) return;
    Iniciar(TProcessoTabelaPreco::Tipo::Recalcular);
}

void TFrmCadTabelaPreco::btnExcluirTudoClick()
{
    if (Processando() || !EntrarProdutos() || TabelaAtual() < 1) return;
    if (QryListaProduto->isActive() && !QryListaProduto->isEmpty()
        && !TSistemaMensagens::Confirmar(
            QStringLiteral("Há itens na grade. \r\nEste processo irá excluir tudo. Deseja continuar?"),
            QStringLiteral("Confirmação")))
        return;
    // Runs directly on the screen's connection with no process or progress bar, as it is a single
    // statement. It removes the items only; the rows in TPRECO_DESCONTOS stay.
    try {
        dmConexao->DBConexao.execute(QStringLiteral("DELETE FROM TPRECO_REFERENCIAS\nWHERE\nCODIGO=:CODIGO"),
                                     {{QStringLiteral("CODIGO"), TabelaAtual()}});
    } catch (const std::exception& e) {
        ExibirMensagem(QStringLiteral("Erro ao excluir os itens: ") + zorv::messageOf(e), QStringLiteral("ERRO"));
    }
    // Reached after a failure too, so the grid shows what the database really holds.
    AbrirItens();
}

void TFrmCadTabelaPreco::btnCancelarProcessoClick()
{
    // Only a request: the process is still running when this returns, and the clean-up happens in
    // Terminar when Concluido arrives.
    if (FProcesso) FProcesso->Parar();
}

bool TFrmCadTabelaPreco::LocalizarItem(const QString& aReferencia)
{
    // " ab12 " is looked up as "AB12". FCodProduto keeps the last reference asked for, found or
    // not.
    FCodProduto = aReferencia.trimmed().toUpper();
    return QryListaProduto->isActive() && QryListaProduto->locate(QStringLiteral("REFERENCIA"), FCodProduto);
}

void TFrmCadTabelaPreco::LocalizarReferencia()
{
    if (Processando() || !QryListaProduto->isActive()) return;
    // The box opens with the current item's reference filled in, or empty when the table has no
    // items.
    const QString atual = QryListaProduto->isEmpty()
                              ? QString()
                              : QryListaProduto->value(QStringLiteral("REFERENCIA")).toString().trimmed().toUpper();
    QInputDialog caixa(this);
    caixa.setWindowTitle(QStringLiteral("Localizar REFERÊNCIA"));
    caixa.setLabelText(QStringLiteral("Informe o código da Referência"));
    caixa.setTextValue(atual);
    if (zorv::ui::execModal(caixa) == QDialog::Accepted) LocalizarItem(caixa.textValue());
}

bool TFrmCadTabelaPreco::eventFilter(QObject* AObjeto, QEvent* AEvento)
{
    if (AObjeto == grdItens) {
        // Moving into the grid saves a table still being edited, so that the items have a stored
        // table to belong to. The event itself is passed on to the base class.
        if (AEvento->type() == QEvent::FocusIn && !Processando()) EntrarProdutos();
        // F9 is consumed even while a process runs; LocalizarReferencia does nothing in that case.
        if (AEvento->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(AEvento)->key() == Qt::Key_F9) {
            LocalizarReferencia();
            return true;
        }
    }
    return TfrmBaseCadastro::eventFilter(AObjeto, AEvento);
}

bool TFrmCadTabelaPreco::FormKeyDown(QKeyEvent* AEvento)
{
    if (Processando()) return true; // no key starts anything while a process runs
    return TfrmBaseCadastro::FormKeyDown(AEvento);
}

bool TFrmCadTabelaPreco::FormCloseQuery()
{
    // Tested before the base class, so that its own closing steps do not begin while a process is
    // at work.
    if (Processando()) {
        TSistemaMensagens::Avisar(QStringLiteral("Aguarde o fim do processo ou cancele-o antes de fechar."));
        return false;
    }
    return TfrmBaseCadastro::FormCloseQuery();
}
