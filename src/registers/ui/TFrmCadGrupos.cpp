/*
 * Gives the product group and subgroup registers one shared form, set apart by the table name and
 * the spelling of the search parameter that each subclass passes up. The shared constructor builds
 * the query, the fields and the starting values from them. Each subclass also publishes its window
 * in a global pointer while it exists.
 */
#include "TFrmCadGrupos.h"

#include "platform/ui/RadioGroup.h"
#include "platform/ui/Widgets.h"

#include <QDate>
#include <QLineEdit>
#include <QStackedWidget>

TFrmCadGrupos* FrmCadGrupos = nullptr;
TFrmCadSubGrupo* FrmCadSubGrupo = nullptr;

TFrmCadGrupoProdutos::TFrmCadGrupoProdutos(const QString& aTabela, const QString& aParametro, QWidget* parent)
    : TfrmBaseCadastro(parent), FTabela(aTabela)
{
    // For the group register this becomes SELECT * FROM CAD_GRUPO with UPPER(:Procurar); the
    // subgroup register reads CAD_SUBGRUPO and has :PROCURAR instead.
    QryCadastro->setSql(
        QStringLiteral("SELECT * FROM %1\nWHERE\nUPPER(DESCRICAO) LIKE UPPER(:%2)\n/*where*/").arg(aTabela, aParametro));
    edtCodigo = campo(QStringLiteral("Código"), new QLineEdit);
    edtCodigo->setReadOnly(true);
    edtDescricao = campo(QStringLiteral("Descrição"), new QLineEdit);
    zorv::ui::upperCase(edtDescricao);
    rgStatus = new zorv::ui::RadioGroup(QStringLiteral("Status"));
    rgStatus->addItem(QStringLiteral("Ativado"), QStringLiteral("SIM"));
    rgStatus->addItem(QStringLiteral("Desativado"), QStringLiteral("NAO"));
    campo(QString(), rgStatus);
    dsCadastro->bind(edtCodigo, QStringLiteral("CODIGO"));
    dsCadastro->bind(edtDescricao, QStringLiteral("DESCRICAO"));
    rgStatus->bind(QryCadastro, QStringLiteral("ATIVO"));
    JvDBGrid1->setColumns(
        {{QStringLiteral("CODIGO"), QStringLiteral("Código")}, {QStringLiteral("DESCRICAO"), QStringLiteral("Descrição")}});
    // The defaults differ by table: CAD_GRUPO gets ICMS_PADRAO and IPI_PADRAO, the other gets
    // TOTAL_PRODUTOS. The lambda copies the flag because it can run after the constructor has
    // returned.
    const bool grupo = aTabela == QLatin1String("CAD_GRUPO");
    QryCadastro->onNewRecord = [grupo](zorv::db::Dataset& q) {
        q.setValue(QStringLiteral("ATIVO"), QStringLiteral("SIM"));
        q.setValue(QStringLiteral("MARGEM_LUCRO_PADRAO"), 0);
        q.setValue(QStringLiteral("COMISSAO_PADRAO"), 0);
        if (grupo) {
            q.setValue(QStringLiteral("ICMS_PADRAO"), 0);
            q.setValue(QStringLiteral("IPI_PADRAO"), 0);
        } else {
            q.setValue(QStringLiteral("TOTAL_PRODUTOS"), 0);
        }
        q.setValue(QStringLiteral("UNIDADE_PADRAO"), QStringLiteral("UN"));
        q.setValue(QStringLiteral("ORDEM_EXIBICAO"), 999);
        q.setValue(QStringLiteral("DATA_CADASTRO"), QDate::currentDate());
    };
    connect(PagePrincipal, &QStackedWidget::currentChanged, this, [this] {
        // The focus moves only on arrival at the entry page, and only if the edit can take it.
        if (PagePrincipal->currentWidget() == TabCadastro && edtDescricao->isEnabled()) edtDescricao->setFocus();
    });
}

void TFrmCadGrupoProdutos::ConfigurarCamposTabela()
{
    // FTabela gets its value only after the base constructor has finished, so this must not be
    // needed before then.
    FTabelaPrincipal = FTabela;
    FCampoCodigo = QStringLiteral("CODIGO");
    FCampoDescricao = QStringLiteral("DESCRICAO");
    FCampoStatus = QStringLiteral("ATIVO");
}

bool TFrmCadGrupoProdutos::ValidarCampos()
{
    // The text is trimmed first, so a description of spaces alone is refused too.
    if (QryCadastro->value(QStringLiteral("DESCRICAO")).toString().trimmed().isEmpty()) {
        ExibirMensagem(QStringLiteral("O campo DESCRIÇÃO é obrigatório!"), QStringLiteral("AVISO"));
        if (edtDescricao->isEnabled() && edtDescricao->isVisible()) edtDescricao->setFocus();
        return false;
    }
    return true;
}

TFrmCadGrupos::TFrmCadGrupos(QWidget* parent)
    : TFrmCadGrupoProdutos(QStringLiteral("CAD_GRUPO"), QStringLiteral("Procurar"), parent)
{
    FrmCadGrupos = this;
    setObjectName(QStringLiteral("FrmCadGrupos"));
    setWindowTitle(QStringLiteral("Grupo de Produtos"));
}

TFrmCadGrupos::~TFrmCadGrupos()
{
    // A second window would have taken over the pointer; destroying the first must then leave it
    // set.
    if (FrmCadGrupos == this) FrmCadGrupos = nullptr;
}

TFrmCadSubGrupo::TFrmCadSubGrupo(QWidget* parent)
    : TFrmCadGrupoProdutos(QStringLiteral("CAD_SUBGRUPO"), QStringLiteral("PROCURAR"), parent)
{
    FrmCadSubGrupo = this;
    setObjectName(QStringLiteral("FrmCadSubGrupo"));
    setWindowTitle(QStringLiteral("Sub-Grupo de Produtos"));
}

TFrmCadSubGrupo::~TFrmCadSubGrupo()
{
    if (FrmCadSubGrupo == this) FrmCadSubGrupo = nullptr;
}
