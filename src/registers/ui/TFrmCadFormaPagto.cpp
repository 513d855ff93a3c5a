/*
 * Builds the entry form for payment forms and keeps a second dataset of instalment terms in step
 * with the record shown. While the record is only browsed, a move to another one reloads the
 * terms; once it is being edited, the terms change in QryPrazos alone, and FPrazosAlterados
 * remembers that they differ from the table. At the save, GravarDetalhes replaces the stored rows
 * with that list if the flag is set. A cancel reloads the stored list and clears the flag.
 */
#include "TFrmCadFormaPagto.h"

#include "CamposCadastro.h"
#include "foundation/ui/TSistemaMensagens.h"
#include "platform/db/Query.h"
#include "platform/ui/Widgets.h"

#include <QComboBox>
#include <QDate>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

using zorv::db::Dataset;

TFrmCadFormaPagto::TFrmCadFormaPagto(QWidget* parent) : TfrmBaseCadastro(parent)
{
    setObjectName(QStringLiteral("FrmCadFormaPagto"));
    setWindowTitle(QStringLiteral("Cadastro Forma de Pagamento"));
    QryCadastro->setSql(QStringLiteral("select *  from  CAD_FORMAPAGTO\n"
                                       "where\n"
                                       "UPPER(NOME) LIKE UPPER(:Procurar)\n"
                                       "/*where*/\n"
                                       "ORDER BY  NOME"));
    JvDBGrid1->setColumns(
        {{QStringLiteral("CODIGO"), QStringLiteral("Código")}, {QStringLiteral("NOME"), QStringLiteral("Descrição")}});

    edtCodigo = campo(QStringLiteral("Código"), new QLineEdit);
    edtCodigo->setObjectName(QStringLiteral("edtCodigo"));
    edtCodigo->setReadOnly(true);
    edtCodigo->setFocusPolicy(Qt::NoFocus);
    edtNome = campo(QStringLiteral("Nome:"), new QLineEdit);
    edtNome->setObjectName(QStringLiteral("edtNome"));
    zorv::ui::upperCase(edtNome);
    // In each pair the first text is shown and the second is stored: a new record's ATIVO of SIM
    // shows as Ativado.
    cbxStatus = campo(QStringLiteral("Status"), registros::Escolha({{"Ativado", "SIM"}, {"Desativado", "NAO"}}));
    cbxStatus->setObjectName(QStringLiteral("cbxStatus"));
    cbxTipoPagamento = campo(QStringLiteral("Tipo de pagamento"), registros::Escolha({{"Dinheiro", "FPDINHEIRO"},
                                                                                      {"Cartão de Debito", "FPCARTAODEBITO"},
                                                                                      {"Cartão de Credito", "FPCARTAOCREDITO"},
                                                                                      {"Crédito Loja", "FPCREDITOLOJA"},
                                                                                      {"Boleto Bancário", "FBOLETO"},
                                                                                      {"Cheque", "FPCHEQUE"},
                                                                                      {"PIX", "FPINSTANTANEO"}}));
    cbxTipoPagamento->setObjectName(QStringLiteral("cbxTipoPagamento"));
    cbxCentavos = campo(QStringLiteral("Centavos"), registros::Escolha({{"Primeira Parcela", "P"}, {"Última Parcela", "U"}}));
    cbxCentavos->setObjectName(QStringLiteral("cbxCentavos"));
    edtAcrescimo = campo(QStringLiteral("Acréscimo %:"), new QLineEdit);
    edtAcrescimo->setObjectName(QStringLiteral("edtAcrescimo"));
    edtDesconto = campo(QStringLiteral("Desconto %:"), new QLineEdit);
    edtDesconto->setObjectName(QStringLiteral("edtDesconto"));
    spnDiaFixo = campo(QStringLiteral("Dia fixo"), new QSpinBox);
    spnDiaFixo->setObjectName(QStringLiteral("spnDiaFixo"));
    spnDiaFixo->setRange(0, 31);
    edtParcelaMinima = campo(QStringLiteral("Parcela Minima"), new QLineEdit);
    edtParcelaMinima->setObjectName(QStringLiteral("edtParcelaMinima"));
    // The card operator's fee on each instalment of a card form: the counter writes each card
    // row with it and with the net the bank will receive.
    edtTaxaCartao = campo(QStringLiteral("Taxa do Cartão %:"), new QLineEdit);
    edtTaxaCartao->setObjectName(QStringLiteral("edtTaxaCartao"));

    dsCadastro->bind(edtCodigo, QStringLiteral("CODIGO"));
    dsCadastro->bind(edtNome, QStringLiteral("NOME"));
    dsCadastro->bind(cbxStatus, QStringLiteral("ATIVO"));
    dsCadastro->bind(cbxTipoPagamento, QStringLiteral("TIPO_PAGAMENTO"));
    dsCadastro->bind(cbxCentavos, QStringLiteral("ARREDONDAR"));
    dsCadastro->bind(edtAcrescimo, QStringLiteral("ACRESCIMO"))->setDecimals(2);
    dsCadastro->bind(edtDesconto, QStringLiteral("DESCONTO"))->setDecimals(2);
    dsCadastro->bind(spnDiaFixo, QStringLiteral("VENCIMENTO_DIA"));
    dsCadastro->bind(edtParcelaMinima, QStringLiteral("PARCELAMINIMA"))->setDecimals(2);
    dsCadastro->bind(edtTaxaCartao, QStringLiteral("TAXA_CARTAO"))->setDecimals(2);

    // The terms.
    gbPrazos = new QGroupBox(QStringLiteral("Prazos"), PainelCampos);
    gbPrazos->setObjectName(QStringLiteral("gbPrazos"));
    auto* lp = new QVBoxLayout(gbPrazos);
    QryPrazos = new Dataset(QryCadastro->connection(), this);
    QryPrazos->setObjectName(QStringLiteral("QryPrazos"));
    // The order by DIAS matters beyond display: IncluirPrazo places a new term before the first
    // longer one, which works only on an ascending list.
    QryPrazos->setSql(QStringLiteral("SELECT * FROM CAD_FORMAPAGTODIAS\nWHERE CODIGO = :CODIGO\nORDER BY DIAS"));
    grdPrazos = new zorv::ui::DataGrid(gbPrazos);
    grdPrazos->setObjectName(QStringLiteral("grdPrazos"));
    grdPrazos->setDataset(QryPrazos);
    grdPrazos->setColumns({{QStringLiteral("DIAS"), QStringLiteral("Dias")}});
    lp->addWidget(grdPrazos);
    auto* linha = new QWidget(gbPrazos);
    auto* ll = new QHBoxLayout(linha);
    ll->setContentsMargins(0, 0, 0, 0);
    ll->addWidget(new QLabel(QStringLiteral("Dias"), linha));
    spnDias = new QSpinBox(linha);
    spnDias->setObjectName(QStringLiteral("spnDias"));
    spnDias->setRange(0, 9999);
    btnIncluirPrazo = new QPushButton(QStringLiteral("Incluir"), linha);
    btnIncluirPrazo->setObjectName(QStringLiteral("btnIncluirPrazo"));
    // In a dialog, Qt would otherwise let Enter press this button while the user is typing in a
    // field.
    btnIncluirPrazo->setAutoDefault(false);
    btnExcluirPrazo = new QPushButton(QStringLiteral("Excluir"), linha);
    btnExcluirPrazo->setObjectName(QStringLiteral("btnExcluirPrazo"));
    btnExcluirPrazo->setAutoDefault(false);
    ll->addWidget(spnDias);
    ll->addWidget(btnIncluirPrazo);
    ll->addWidget(btnExcluirPrazo);
    ll->addStretch();
    lp->addWidget(linha);
    LayoutCampos->addRow(gbPrazos);
    connect(btnIncluirPrazo, &QPushButton::clicked, this, &TFrmCadFormaPagto::IncluirPrazo);
    connect(btnExcluirPrazo, &QPushButton::clicked, this, &TFrmCadFormaPagto::ExcluirPrazo);

    // The terms follow the form shown; a form being edited keeps the terms being edited.
    auto seguir = [this] {
        // While the form is being edited, a reload would replace the unsaved terms with the stored
        // ones and clear FPrazosAlterados, so GravarDetalhes would then write nothing.
        if (!QryCadastro->isEditing()) CarregarPrazos();
    };
    connect(QryCadastro, &Dataset::opened, this, seguir);
    connect(QryCadastro, &Dataset::currentChanged, this, seguir);
    connect(QryCadastro, &Dataset::stateChanged, this, &TFrmCadFormaPagto::AtualizarPrazos);
    // No state change has been signalled yet, so this first call sets the controls to match the
    // dataset's starting state.
    AtualizarPrazos();

    QryCadastro->onNewRecord = [this](Dataset& q) {
        CarregarPrazos(); // a new form has no terms
        q.setValue(QStringLiteral("ACRESCIMO"), 0);
        q.setValue(QStringLiteral("TAXA_CARTAO"), 0);
        q.setValue(QStringLiteral("ARREDONDAR"), QStringLiteral("P"));
        q.setValue(QStringLiteral("ARRED_SN"), QStringLiteral("NAO"));
        q.setValue(QStringLiteral("ATIVO"), QStringLiteral("SIM"));
        q.setValue(QStringLiteral("DATA_CADASTRO"), QDate::currentDate());
    };
}

void TFrmCadFormaPagto::ConfigurarCamposTabela()
{
    FTabelaPrincipal = QStringLiteral("CAD_FORMAPAGTO");
    FCampoCodigo = QStringLiteral("CODIGO");
    FCampoDescricao = QStringLiteral("NOME");
    FCampoStatus = QStringLiteral("ATIVO");
}

// Terms can be changed only while the form itself is being edited, as they are saved along with
// it; IncluirPrazo and ExcluirPrazo test the same condition again.
void TFrmCadFormaPagto::AtualizarPrazos()
{
    const bool editando = QryCadastro->isEditing();
    spnDias->setEnabled(editando);
    btnIncluirPrazo->setEnabled(editando);
    btnExcluirPrazo->setEnabled(editando);
}

void TFrmCadFormaPagto::CarregarPrazos()
{
    if (!QryPrazos->connection()) return;
    // The code counts only when QryCadastro is open and stands on a row; in an empty or closed
    // register it stays null.
    const zorv::db::Value codigo =
        QryCadastro->isActive() && QryCadastro->recNo() >= 0 ? QryCadastro->value(QStringLiteral("CODIGO")) : zorv::db::Value();
    QryPrazos->close();
    // A null code is replaced by -1, so that the query is still run and QryPrazos ends up open:
    // IncluirPrazo does nothing on a closed one, and a new form must be able to take terms.
    QryPrazos->bind(QStringLiteral("CODIGO"), codigo.isNull() ? zorv::db::Value(-1) : codigo);
    QryPrazos->open();
    // The list now equals what is stored, so a save without further changes leaves the table
    // alone.
    FPrazosAlterados = false;
}

// Walks the terms once, both to refuse a duplicate and to find the first longer term. With 30, 60
// and 90 loaded, 45 gives antesDe = 1 and goes in before 60; 120 finds no longer term, leaves
// antesDe at -1 and is appended.
void TFrmCadFormaPagto::IncluirPrazo()
{
    if (!QryCadastro->isEditing() || !QryPrazos->isActive()) return;
    const int dias = spnDias->value();
    const int col = QryPrazos->fieldIndex(QStringLiteral("DIAS"));
    int antesDe = -1;
    for (int r = 0; r < QryPrazos->recordCount(); ++r) {
        const int existente = QryPrazos->valueAt(r, col).toInt();
        if (existente == dias) {
            TSistemaMensagens::Avisar(QStringLiteral("O prazo de %1 dias já está informado.").arg(dias), TituloMensagens());
            return;
        }
        if (existente > dias && antesDe < 0) antesDe = r;
    }
    if (antesDe >= 0) {
        QryPrazos->moveTo(antesDe);
        QryPrazos->insert();
    } else {
        QryPrazos->append();
    }
    QryPrazos->setValue(QStringLiteral("DIAS"), dias);
    QryPrazos->post();
    FPrazosAlterados = true;
}

void TFrmCadFormaPagto::ExcluirPrazo()
{
    // A negative recNo means that no row is current, as in an empty list, so there is nothing to
    // remove.
    if (!QryCadastro->isEditing() || !QryPrazos->isActive() || QryPrazos->recNo() < 0) return;
    QryPrazos->remove();
    FPrazosAlterados = true;
}

bool TFrmCadFormaPagto::ValidarCampos()
{
    // The name is the one field checked here; if it is empty, Recusar is given the edit concerned
    // along with the message.
    if (registros::TextoCampo(*QryCadastro, QStringLiteral("NOME")).isEmpty())
        registros::Recusar(edtNome, QStringLiteral("Descrição Obrigatorio!"));
    return true;
}

void TFrmCadFormaPagto::GravarDetalhes()
{
    // Unchanged terms stay as stored, which spares the delete and the inserts below.
    if (!FPrazosAlterados) return;
    // Every term carries the form's code, the new form's included.
    const zorv::db::Value codigo = QryCadastro->value(QStringLiteral("CODIGO"));
    zorv::db::Connection& conn = *QryCadastro->connection();
    // The old rows go first and the whole list is then written again, so added and removed terms
    // need no tracking one by one. An empty list leaves the form with no terms. Run after the
    // inserts, this delete would wipe them as well.
    conn.execute(QStringLiteral("DELETE FROM CAD_FORMAPAGTODIAS WHERE CODIGO = :CODIGO"), {{QStringLiteral("CODIGO"), codigo}});
    zorv::db::Query ins(
        conn, QStringLiteral("INSERT INTO CAD_FORMAPAGTODIAS (CODIGO, DIAS, DIA_FIXO) VALUES (:CODIGO, :DIAS, :DIA_FIXO)"));
    const int dias = QryPrazos->fieldIndex(QStringLiteral("DIAS"));
    const int fixo = QryPrazos->fieldIndex(QStringLiteral("DIA_FIXO"));
    for (int r = 0; r < QryPrazos->recordCount(); ++r) {
        ins.bind(QStringLiteral("CODIGO"), codigo);
        ins.bind(QStringLiteral("DIAS"), QryPrazos->valueAt(r, dias));
        // DIA_FIXO has no control in the terms box, but the rows are deleted and rebuilt, so it
        // must be carried over or the stored value would be lost.
        ins.bind(QStringLiteral("DIA_FIXO"), QryPrazos->valueAt(r, fixo));
        ins.exec();
    }
}

void TFrmCadFormaPagto::DepoisCancelar()
{
    // Puts the stored terms back in place of the edited ones and clears FPrazosAlterados, so that
    // the dropped changes are not written by a later save.
    CarregarPrazos();
}
