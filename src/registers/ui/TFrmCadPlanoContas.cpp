/*
 * Edits the chart of accounts on two tabs whose controls are bound to the fields of QryCadastro.
 * The parent and revenue-statement lists are read from the database before the base creates the
 * form and again after each save, because a saved account may itself be a possible parent. On the
 * way to the table a record passes the description check and then has its DRE flag derived from
 * the chosen group. A failure to read the lists is logged and does not stop the window or undo a
 * save.
 */
#include "TFrmCadPlanoContas.h"

#include "CamposCadastro.h"
#include "platform/db/Query.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QTabWidget>

TFrmCadPlanoContas::TFrmCadPlanoContas(QWidget* parent) : TfrmBaseCadastro(parent)
{
    setObjectName(QStringLiteral("FrmCadPlanoContas"));
    setWindowTitle(QStringLiteral("Plano de Contas"));
    QryCadastro->setSql(QStringLiteral("SELECT * FROM  PLANO_CONTAS_DETALHES\n"
                                       "WHERE\n"
                                       "(UPPER(NOME) LIKE UPPER(:Procurar) OR UPPER(codigo_plano) LIKE UPPER(:Procurar))\n"
                                       "/*where*/\n"
                                       "ORDER BY CODIGO_PLANO"));
    JvDBGrid1->setColumns({{QStringLiteral("CODIGO"), QStringLiteral("Código"), -1, Qt::AlignCenter},
                           {QStringLiteral("CODIGO_PLANO"), QStringLiteral("Classificação")},
                           {QStringLiteral("NOME"), QStringLiteral("Descrição")},
                           {QStringLiteral("TIPO"), QStringLiteral("Tipo")},
                           {QStringLiteral("ATIVO"), QStringLiteral("Situação")}});

    pgcPlano = new QTabWidget(PainelCampos);
    pgcPlano->setObjectName(QStringLiteral("pgcPlano"));
    auto* tabConta = new QWidget(pgcPlano);
    auto* fc = new QFormLayout(tabConta);
    edtCodigo = new QLineEdit(tabConta);
    edtCodigo->setObjectName(QStringLiteral("edtCodigo"));
    edtCodigo->setReadOnly(true);
    edtCodigo->setFocusPolicy(Qt::NoFocus);
    fc->addRow(QStringLiteral("Código:"), edtCodigo);
    cbxGrupo = new QComboBox(tabConta);
    cbxGrupo->setObjectName(QStringLiteral("cbxGrupo"));
    fc->addRow(QStringLiteral("Grupo:"), cbxGrupo);
    edtClassificacao = new QLineEdit(tabConta);
    edtClassificacao->setObjectName(QStringLiteral("edtClassificacao"));
    fc->addRow(QStringLiteral("Claseficação:"), edtClassificacao);
    cbxTipo = registros::Escolha({{"SINTETICA", "SINTETICA"}, {"ANALITICA", "ANALITICA"}}, tabConta);
    cbxTipo->setObjectName(QStringLiteral("cbxTipo"));
    fc->addRow(QStringLiteral("Tipo"), cbxTipo);
    edtDescricao = new QLineEdit(tabConta);
    edtDescricao->setObjectName(QStringLiteral("edtDescricao"));
    fc->addRow(QStringLiteral("Descrição"), edtDescricao);
    cbxSituacao = registros::Escolha({{"SIM", "SIM"}, {"NAO", "NAO"}}, tabConta);
    cbxSituacao->setObjectName(QStringLiteral("cbxSituacao"));
    fc->addRow(QStringLiteral("Situação"), cbxSituacao);
    pgcPlano->addTab(tabConta, QStringLiteral("Conta"));

    auto* tabDemonstrativos = new QWidget(pgcPlano);
    auto* fd = new QFormLayout(tabDemonstrativos);
    cbxGrupoDRE = new QComboBox(tabDemonstrativos);
    cbxGrupoDRE->setObjectName(QStringLiteral("cbxGrupoDRE"));
    fd->addRow(QStringLiteral("Grupo DRE:"), cbxGrupoDRE);
    pgcPlano->addTab(tabDemonstrativos, QStringLiteral("Demonstrativos"));
    LayoutCampos->addRow(pgcPlano);

    dsCadastro->bind(edtCodigo, QStringLiteral("CODIGO"));
    // The combo shows the parent's text but stores its CODIGO, the item data that CarregarListas
    // gives each entry.
    dsCadastro->bind(cbxGrupo, QStringLiteral("ID_PAI"));
    dsCadastro->bind(edtClassificacao, QStringLiteral("CODIGO_PLANO"));
    dsCadastro->bind(cbxTipo, QStringLiteral("TIPO"));
    dsCadastro->bind(edtDescricao, QStringLiteral("NOME"));
    dsCadastro->bind(cbxSituacao, QStringLiteral("ATIVO"));
    dsCadastro->bind(cbxGrupoDRE, QStringLiteral("ID_DRE"));

    // A new account starts active and as a posting account, so it does not enter the parent list
    // unless its kind is changed to SINTETICA.
    QryCadastro->onNewRecord = [](zorv::db::Dataset& q) {
        q.setValue(QStringLiteral("ATIVO"), QStringLiteral("SIM"));
        q.setValue(QStringLiteral("TIPO"), QStringLiteral("ANALITICA"));
    };
}

void TFrmCadPlanoContas::ConfigurarCamposTabela()
{
    FTabelaPrincipal = QStringLiteral("PLANO_CONTAS_DETALHES");
    FCampoCodigo = QStringLiteral("CODIGO");
    FCampoDescricao = QStringLiteral("NOME");
    FCampoStatus = QStringLiteral("ATIVO");
}

void TFrmCadPlanoContas::FormCreate()
{
    // The lists first, so the first row shown finds its parent and group in them.
    if (QryCadastro->connection()) {
        // An error here is logged and the form still opens, with whatever the lists had received
        // by then.
        try {
            CarregarListas();
        } catch (const std::exception& e) {
            RegistrarErro(QStringLiteral("ERRO_CARREGAR_LISTAS"), QString::fromUtf8(e.what()));
        }
    }
    TfrmBaseCadastro::FormCreate();
}

void TFrmCadPlanoContas::CarregarListas()
{
    // Empties the combo before filling it, so calling it again after a save does not repeat
    // entries. Each item carries the row's CODIGO as an integer beside its text.
    auto carregar = [this](QComboBox* c, const QString& sql, const QString& texto) {
        c->clear();
        c->addItem(QString()); // none: the value is NULL
        zorv::db::Query q(*QryCadastro->connection(), sql);
        q.open();
        while (q.next()) c->addItem(q.value(texto).toString(), q.value(QStringLiteral("CODIGO")).toInt());
    };
    // Only active grouping accounts can be parents. Joining a null with || gives null, so COALESCE
    // keeps the text of an account lacking a code or a name: code 1.01 and name CAIXA read "1.01 |
    // CAIXA".
    carregar(cbxGrupo,
             QStringLiteral("SELECT CODIGO, TRIM(COALESCE(CODIGO_PLANO, '')) || ' | ' || TRIM(COALESCE(NOME, '')) AS TEXTO "
                            "FROM PLANO_CONTAS_DETALHES WHERE TIPO = 'SINTETICA' AND ATIVO = 'SIM' ORDER BY CODIGO_PLANO"),
             QStringLiteral("TEXTO"));
    // Totalling groups are left out. COALESCE keeps the groups whose OPERACAO is null, since
    // comparing null with <> is never true and would drop them.
    carregar(cbxGrupoDRE,
             QStringLiteral("SELECT CODIGO, DESCRICAO FROM ESTRUTURA_DRE "
                            "WHERE COALESCE(OPERACAO, '') <> 'TOTALIZADOR' ORDER BY CODIGO"),
             QStringLiteral("DESCRICAO"));
    // The current row shows again in the lists just filled.
    for (zorv::ui::FieldBinding* b : {dsCadastro->binding(cbxGrupo), dsCadastro->binding(cbxGrupoDRE)})
        if (b && !b->isModified()) b->showValue();
}

bool TFrmCadPlanoContas::ValidarCampos()
{
    if (registros::TextoCampo(*QryCadastro, QStringLiteral("NOME")).isEmpty()) {
        // The description is on the first tab, which must be in front before the refusal points to
        // the edit.
        pgcPlano->setCurrentIndex(0);
        registros::Recusar(edtDescricao, QStringLiteral("Descrição Obrigatorio!."));
    }
    return true;
}

void TFrmCadPlanoContas::AntesSalvar()
{
    // Null and 0 both count as no group: ID_DRE 7 gives SIM, 0 or null gives NAO.
    const zorv::db::Value dre = QryCadastro->value(QStringLiteral("ID_DRE"));
    QryCadastro->setValue(QStringLiteral("DRE"),
                          !dre.isNull() && dre.toInt() != 0 ? QStringLiteral("SIM") : QStringLiteral("NAO"));
}

void TFrmCadPlanoContas::DepoisSalvar()
{
    // The account is already saved at this point, so a failed reload is only logged and is not
    // reported as a failed save.
    try {
        CarregarListas();
    } catch (const std::exception& e) {
        RegistrarErro(QStringLiteral("ERRO_CARREGAR_LISTAS"), QString::fromUtf8(e.what()));
    }
}
