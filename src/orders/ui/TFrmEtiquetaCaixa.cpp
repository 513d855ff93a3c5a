/*
 * Loads one fiscal note into QryNota and turns it into box labels. The constructor builds the
 * controls and the hidden search dialog; FormCreate then narrows the search to the company and
 * makes the first call to AbrirNota. A choice in the search goes through AbrirNota as well, and
 * the dataset's signals refill the copies box through MostrarVolumes. Printing takes the note
 * number from the current row and reads recipients, sender and layout from the database again, so
 * the grid's other columns do not feed the labels.
 */
#include "TFrmEtiquetaCaixa.h"

#include "TFrmImpressaoEtiquetaCaixa.h"
#include "TImpressaoEtiquetas.h"
#include "TJanelasEtiqueta.h"
#include "foundation/TSessaoEmpresa.h"
#include "foundation/TdmConexao.h"
#include "lookup/TIDBEditDialog.h"
#include "orders/TEtiquetaCaixaDados.h"
#include "orders/TEtiquetasDados.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Dataset.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Modal.h"
#include "platform/ui/Widgets.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

using namespace zorv;
using zorv::ui::named;

TFrmEtiquetaCaixa::TFrmEtiquetaCaixa(QWidget* parent) : TfrmUniversal(parent)
{
    // FormCreate hands this name to Inicializar as the form code, so changing it also changes the
    // code the rights belong to.
    setObjectName(QStringLiteral("FrmEtiquetaCaixa"));
    setWindowTitle(QStringLiteral("Etiqueta de Volumes"));
    db::Connection* conexao = dmConexao ? &dmConexao->DBConexao : nullptr;
    QryNota = new db::Dataset(conexao, this);
    QryNota->setObjectName(QStringLiteral("QryNota"));

    auto* layout = new QVBoxLayout(this);
    GridNota = named<ui::DataGrid>(QStringLiteral("GridNota"), this);
    GridNota->setDataset(QryNota);
    GridNota->setColumns({{QStringLiteral("NUMERO_NOTAFISCAL"), QStringLiteral("Nota Fiscal")},
                          {QStringLiteral("DATA_EMISSAO"), QStringLiteral("Data")},
                          {QStringLiteral("CLIENTE_FONE_FORMATADO"), QStringLiteral("Cliente")},
                          {QStringLiteral("VLR_TOTAL"), QStringLiteral("Valor da NFe"), 2},
                          {QStringLiteral("TRANSPORTADORA_VOLUME"), QStringLiteral("Volume"), 0},
                          {QStringLiteral("TRANSPORTADORA_NOME"), QStringLiteral("Transportadora")}});
    layout->addWidget(GridNota, 1);
    auto* rodape = new QHBoxLayout();
    rodape->addWidget(new QLabel(QStringLiteral("Cópias:"), this));
    edtCopias = named<QLineEdit>(QStringLiteral("edtCopias"), this, QStringLiteral("1"));
    // The pattern limits typing to four digits but still accepts an empty box, "0" and "0000",
    // which is why btnImprimirClick checks the number again.
    edtCopias->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,4}")), edtCopias));
    edtCopias->setMaximumWidth(80);
    rodape->addWidget(edtCopias);
    rodape->addStretch();
    btnImprimir = named<QPushButton>(QStringLiteral("btnImprimir"), this, QStringLiteral("Imprimir..."));
    btnProcurar = named<QPushButton>(QStringLiteral("btnProcurar"), this, QStringLiteral("&Procurar - F8"));
    btnSair = named<QPushButton>(QStringLiteral("btnSair"), this, QStringLiteral("Sair"));
    for (QPushButton* b : {btnImprimir, btnProcurar, btnSair}) rodape->addWidget(b);
    layout->addLayout(rodape);

    // The control never appears in the layout; btnProcurarClick calls its Execute and reads the
    // chosen row from it.
    edtProcurar = new TIDBEditDialog(this);
    edtProcurar->setObjectName(QStringLiteral("edtProcurar"));
    edtProcurar->hide();
    edtProcurar->SetConnection(conexao);
    edtProcurar->SetConnectionDialog(conexao);
    edtProcurar->DialogCaption = QStringLiteral("Pesquisa");
    edtProcurar->DialogWidth = 965;
    edtProcurar->SQLdbCampoParametro = QStringLiteral("NOTAFISCAL");
    // The fixed condition keeps the search to notes of kind NFE. The company condition is not part
    // of this text: FormCreate adds it through AdditionalWhere.
    edtProcurar->SearchQuery = {QStringLiteral("SELECT * FROM VIEW_NOTAFISCAL"), QStringLiteral("WHERE"),
                                QStringLiteral("TIPONF = 'NFE'"), QStringLiteral("AND"), QStringLiteral("%WHERE%")};
    auto& campos = edtProcurar->SearchDialogFieldList();
    campos.Add(QStringLiteral("PEDIDO"), QStringLiteral("PEDIDO"), QStringLiteral("PEDIDO:"), 10, {}, 0, ftInteger, true,
               scEqual);
    campos.Add(QStringLiteral("NOTAFISCAL"), QStringLiteral("NOTAFISCAL"), QStringLiteral("NOTA FISCAL:"), 10, {}, 0, ftInteger,
               true, scEqual);
    campos.Add(QStringLiteral("EMISSAO"), QStringLiteral("EMISSAO"), QStringLiteral("EMISSÃO:"), 12, {}, 0, ftDate, false,
               scEqual);
    campos.Add(QStringLiteral("CFOP"), QStringLiteral("CFOP"), QStringLiteral("CFOP:"), 8, {}, 0, ftInteger, true, scEqual);
    campos.Add(QStringLiteral("IMPRESSO"), QStringLiteral("IMPRESSO"), QStringLiteral("IMPRESSO:"), 8, {}, 0, ftString, true,
               scBeginsWith);
    campos.Add(QStringLiteral("OPERACAO"), QStringLiteral("OPERACAO"), QStringLiteral("OPERAÇÃO:"), 10, {}, 0, ftString, true,
               scBeginsWith);
    campos.Add(QStringLiteral("CLIENTE_NOME"), QStringLiteral("CLIENTE_NOME"), QStringLiteral("CLIENTE:"), 40, {}, 0, ftString,
               true, scBeginsWith);
    campos.Add(QStringLiteral("NF_QTDE_PRODUTOS"), QStringLiteral("NF_QTDE_PRODUTOS"), QStringLiteral("QTDE PRODUTOS:"), 10,
               QStringLiteral("###,##0"), 0, ftFloat, true, scEqual);
    campos.Add(QStringLiteral("NF_VALOR_PRODUTOS"), QStringLiteral("NF_VALOR_PRODUTOS"), QStringLiteral("VALOR PRODUTOS:"), 12,
               QStringLiteral("###,##0.00"), 0, ftFloat, true, scEqual);
    campos.Add(QStringLiteral("NF_VALOR_TOTAL"), QStringLiteral("NF_VALOR_TOTAL"), QStringLiteral("VALOR NF:"), 12,
               QStringLiteral("###,##0.00"), 0, ftFloat, false, scEqual);

    connect(btnSair, &QPushButton::clicked, this, &TfrmUniversal::actSairExecute);
    connect(btnProcurar, &QPushButton::clicked, this, [this] { btnProcurarClick(); });
    connect(btnImprimir, &QPushButton::clicked, this, [this] { btnImprimirClick(); });
    // Both signals are needed so the box follows a newly opened note as well as a move to another
    // row. A number typed by hand is therefore replaced when another note is loaded.
    connect(QryNota, &db::Dataset::currentChanged, this, [this] { MostrarVolumes(); });
    connect(QryNota, &db::Dataset::opened, this, [this] { MostrarVolumes(); });
}

// Gives 0 when there is no session, and the search and the queries then run with company 0.
int TFrmEtiquetaCaixa::Empresa() const
{
    return SessaoEmpresa ? SessaoEmpresa->DadosEmpresa().EMPRESA : 0;
}

void TFrmEtiquetaCaixa::Mensagem(const QString& ATexto, bool AErro)
{
    TJanelasEtiqueta::Mensagem(this, ATexto, AErro);
}

// The base class runs first, then the rights are set up under the form code. A failure to open the
// dataset is logged without a message, and the window still opens.
void TFrmEtiquetaCaixa::FormCreate()
{
    TfrmUniversal::FormCreate();
    Inicializar(TTipoFormulario::tfCadastro, objectName());
    // The search lists the company's notes only.
    edtProcurar->AdditionalWhere = QStringLiteral("EMPRESA = %1").arg(Empresa());
    try {
        // No note has been chosen yet, so -1 stands in for a number and the dataset goes through
        // the same query as a real choice.
        AbrirNota(-1);
    } catch (const std::exception& e) {
        RegistrarErro(QStringLiteral("ERRO_ABRIR_NOTA"), messageOf(e));
    }
}

void TFrmEtiquetaCaixa::AvisarSemAcesso()
{
    TJanelasEtiqueta::AvisarSemAcesso(this);
}

bool TFrmEtiquetaCaixa::FormKeyDown(QKeyEvent* AEvento)
{
    // Ctrl+F8 and Alt+F8 go on to the base class, while Shift+F8 still opens the search. Returning
    // true marks the key as handled.
    if (AEvento->key() == Qt::Key_F8 && !(AEvento->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        btnProcurarClick();
        return true;
    }
    return TfrmUniversal::FormKeyDown(AEvento);
}

void TFrmEtiquetaCaixa::AbrirNota(int ANumeroNota)
{
    if (!dmConexao) return;
    TEtiquetaCaixaDados::AbrirNota(*QryNota, Empresa(), ANumeroNota);
}

// Copies the note's volume count into the copies box: a count of 12 proposes 12 copies for each
// recipient. With no row loaded the box keeps its text. A null count empties it, so printing asks
// for a number first. setText does not go through the validator, so a stored count longer than
// four digits appears whole.
void TFrmEtiquetaCaixa::MostrarVolumes()
{
    if (!QryNota->isActive() || QryNota->isEmpty()) return;
    const db::Value v = QryNota->value(QStringLiteral("TRANSPORTADORA_VOLUME"));
    edtCopias->setText(v.isNull() ? QString() : QString::number(v.toInt()));
}

void TFrmEtiquetaCaixa::btnProcurarClick()
{
    try {
        // Leaving the dialog without a choice keeps the note already shown.
        if (!edtProcurar->Execute()) return;
        AbrirNota(edtProcurar->ResultFieldAsInteger(QStringLiteral("NOTAFISCAL")));
    } catch (const std::exception& e) {
        Mensagem(messageOf(e), true);
    }
}

// Checks in order the right to print, that a note is loaded and the copy count, each stopping with
// its own message before the database is read.
void TFrmEtiquetaCaixa::btnImprimirClick()
{
    if (!TJanelasEtiqueta::Permitido(this, PodeImprimir(), QStringLiteral("imprimir"))) return;
    if (!QryNota->isActive() || QryNota->isEmpty()) {
        Mensagem(QStringLiteral("Procure a nota fiscal das etiquetas."));
        return;
    }
    bool ok = false;
    // An empty box fails the conversion, while "0" converts but falls below 1; both end in the
    // same message, with the focus put back in the box.
    const int copias = edtCopias->text().trimmed().toInt(&ok);
    if (!ok || copias < 1) {
        Mensagem(QStringLiteral("Informe o número de cópias."));
        edtCopias->setFocus();
        return;
    }
    const int nota = QryNota->value(QStringLiteral("NUMERO_NOTAFISCAL")).toInt();
    try {
        db::Connection& c = dmConexao->DBConexao;
        const std::vector<TDestinatarioCaixa> destinatarios = TEtiquetaCaixaDados::Destinatarios(c, Empresa(), nota);
        // The grid can hold a row while the recipient query returns none. Throwing ArgumentError
        // sends this case to the catch below, which shows it as a plain notice.
        if (destinatarios.empty()) throw ArgumentError(QStringLiteral("Procure a nota fiscal das etiquetas."));
        const TRemetenteCaixa remetente = TEtiquetaCaixaDados::Remetente(c, Empresa());
        // The list holds one label per recipient and the copies travel separately: 2 recipients
        // with 3 copies give a list of 2 and a copy count of 3. The return keeps the preview from
        // opening as well.
        if (const auto modelo = TEtiquetasDados::ModeloDoTipo(c, QStringLiteral("CAIXA"))) {
            std::vector<devices::LabelContent> etiquetas;
            for (const TDestinatarioCaixa& d : destinatarios)
                etiquetas.push_back(TEtiquetaCaixaDados::Conteudo(d, remetente, modelo->Formato()));
            TImpressaoEtiquetas::Imprimir(this, modelo->Impressora(), modelo->Formato(), etiquetas, copias, modelo->PortaPdf());
            return;
        }
        // The report object is a temporary, destroyed when this statement ends, so nothing may go
        // on using it after Visualizar returns.
        TFrmImpressaoEtiquetaCaixa(destinatarios, remetente, copias).Visualizar(this);
    } catch (const std::exception& e) {
        RegistrarErro(QStringLiteral("ERRO_IMPRIMIR_ETIQUETA_CAIXA"), messageOf(e));
        // Errors of both kinds are logged, but an ArgumentError is shown as a notice and the
        // others as errors.
        Mensagem(messageOf(e), !dynamic_cast<const ArgumentError*>(&e));
    }
}
