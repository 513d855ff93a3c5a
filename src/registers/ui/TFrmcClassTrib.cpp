/*
 * Shows the CAD_CST_IBS_CBS table in a grid and narrows it while the user types. The constructor
 * builds the widgets, ties the grid to a single dataset and connects the signals; FormCreate then
 * loads the whole table, and later changes of the text or of the chosen radio button go through
 * Pesquisar. Both hand their SQL to Abrir, the one place that opens the dataset, so a new result
 * replaces the old one in the same grid.
 */
#include "TFrmcClassTrib.h"

#include "foundation/TdmConexao.h"
#include "foundation/ui/TSistemaMensagens.h"
#include "foundation/ui/TUtilitarios.h"
#include "platform/db/LikePattern.h"
#include "platform/db/TextSearch.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

TFrmcClassTrib::TFrmcClassTrib(QWidget* parent) : TfrmUniversal(parent)
{
    setObjectName(QStringLiteral("FrmcClassTrib"));
    setWindowTitle(QStringLiteral("Tabela de Classificação Tributaria IBS e CBS"));
    auto* raiz = new QVBoxLayout(this);
    auto* busca = new QGroupBox(QStringLiteral("Buscar por"));
    auto* lb = new QHBoxLayout(busca);
    rbCClassTrib = new QRadioButton(QStringLiteral("cClassTrib"));
    rbCClassTrib->setChecked(true);
    rbDescricao = new QRadioButton(QStringLiteral("Descrição cClassTrib"));
    edtPesquisa = new QLineEdit;
    edtPesquisa->setObjectName(QStringLiteral("edtPesquisa"));
    lb->addWidget(rbCClassTrib);
    lb->addWidget(rbDescricao);
    lb->addWidget(edtPesquisa, 1);
    raiz->addWidget(busca);
    auto* grupo = new QGroupBox(QStringLiteral("Redução conforme cClass Trib"));
    auto* lg = new QVBoxLayout(grupo);
    grdClassificacao = new zorv::ui::DataGrid;
    lg->addWidget(grdClassificacao);
    raiz->addWidget(grupo, 1);

    // With no dmConexao the dataset gets a null connection. Abrir tests the same pointer and
    // returns before opening, so the window can still be built and shown, just with an empty grid.
    QryClassTrib = new zorv::db::Dataset(dmConexao ? &dmConexao->DBConexao : nullptr, this);
    // Set on the dataset rather than run once, because each search opens it again and the field
    // formats have to be applied to the new result.
    QryClassTrib->afterOpen = [](zorv::db::Dataset& q) { TUtilitarios::FormataCampo(&q); };
    grdClassificacao->setDataset(QryClassTrib);
    grdClassificacao->setColumns({{QStringLiteral("CCLASSTRIB"), QStringLiteral("cClassTrib")},
                                  {QStringLiteral("DESCRICAO_CCLASSTRIB"), QStringLiteral("Descrição cClassTrib")},
                                  {QStringLiteral("CST_CODIGO"), QStringLiteral("CST")},
                                  {QStringLiteral("DESCRICAO_DETALHADA"), QStringLiteral("Descrição CST")},
                                  {QStringLiteral("PRED_IBS"), QStringLiteral("% Redução IBS"), 2},
                                  {QStringLiteral("PRED_CBS"), QStringLiteral("% Redução CBS"), 2}});

    connect(edtPesquisa, &QLineEdit::textChanged, this, &TFrmcClassTrib::Pesquisar);
    for (QRadioButton* rb : {rbCClassTrib, rbDescricao})
        connect(rb, &QRadioButton::toggled, this, [this](bool marcado) {
            // Switching the radio toggles both buttons, one off and one on; testing marcado runs
            // the search once instead of twice. With an empty text either choice lists the whole
            // table, so there is nothing to reload.
            if (marcado && !edtPesquisa->text().trimmed().isEmpty()) Pesquisar();
        });
}

void TFrmcClassTrib::FormCreate()
{
    TfrmUniversal::FormCreate();
    DefinirCodigoFormulario(objectName()); // its rights: the FORMULARIO row of its name
    Abrir(QStringLiteral("SELECT * FROM CAD_CST_IBS_CBS ORDER BY CCLASSTRIB"), QString());
}

void TFrmcClassTrib::FormShow()
{
    edtPesquisa->setFocus();
}

void TFrmcClassTrib::closeEvent(QCloseEvent* e)
{
    QryClassTrib->close();
    TfrmUniversal::closeEvent(e);
}

void TFrmcClassTrib::Abrir(const QString& ASql, const QString& APesquisa)
{
    if (!dmConexao) return;
    try {
        QryClassTrib->close();
        QryClassTrib->setSql(ASql);
        // A null APesquisa means that the SQL has no :Pesquisa parameter to bind. The test is
        // isNull and not isEmpty, so callers without a parameter must pass QString().
        if (!APesquisa.isNull()) QryClassTrib->bind(QStringLiteral("Pesquisa"), APesquisa);
        QryClassTrib->open();
    } catch (const std::exception& e) {
        TSistemaMensagens::TratarErro(e, QStringLiteral("Tabela de classificação tributária"));
    }
}

void TFrmcClassTrib::Pesquisar()
{
    const QString texto = edtPesquisa->text().trimmed();
    if (texto.isEmpty()) {
        Abrir(QStringLiteral("SELECT * FROM CAD_CST_IBS_CBS ORDER BY CCLASSTRIB"), QString());
        return;
    }
    const QString pesquisa = zorv::db::likeContains(texto);
    const QLatin1String escape(zorv::db::LikeEscape);
    // The pattern from likeContains and the LikeEscape text appended after the parameter belong
    // together; change one and the other must follow. In the description branch arg() applies to
    // the last literal alone, so what searchable() returns is not scanned for %1.
    if (rbCClassTrib->isChecked())
        Abrir(QStringLiteral("SELECT * FROM CAD_CST_IBS_CBS WHERE CCLASSTRIB LIKE :Pesquisa%1 ORDER BY CCLASSTRIB").arg(escape),
              pesquisa);
    else
        Abrir(QStringLiteral("SELECT * FROM CAD_CST_IBS_CBS WHERE ")
                  + zorv::db::searchable(QStringLiteral("DESCRICAO_CCLASSTRIB"))
                  + QStringLiteral(" LIKE :Pesquisa%1 ORDER BY CCLASSTRIB").arg(escape),
              pesquisa);
}
