/*
 * Gives the lookup edit its two datasets, one for the search rows and one for the row count, and
 * keeps both on the same connection. Statements reach them through SetSearchSql and SetCountSql,
 * which call the base class first and then hand the SQL and its parameters to the matching
 * dataset. CriarCodigo returns an edit already configured for code lookup and search.
 */
#include "TIDBEditDialog.h"

#include <QLineEdit>

using zorv::lookup::SearchDataset;

TIDBEditDialog::TIDBEditDialog(QWidget* AOwner) : TIDBEdit(AOwner)
{
    FSearchQuery = new SearchDataset(nullptr, this);
    FSearchQuery->setObjectName(QStringLiteral("SearchQuery"));
    FCountQuery = new SearchDataset(nullptr, this);
    FCountQuery->setObjectName(QStringLiteral("CountQuery"));
    // The count needs one row only.
    FCountQuery->pageSize = 1;
}

TIDBEditDialog::~TIDBEditDialog() = default;

void TIDBEditDialog::SetConnection(zorv::db::Connection* Value)
{
    FConnection = Value;
    FSearchQuery->setConnection(Value);
    FCountQuery->setConnection(Value);
}

void TIDBEditDialog::SetSearchSql(const QString& SQL, const zorv::db::Params& Params)
{
    TIDBEdit::SetSearchSql(SQL, Params);
    FSearchQuery->setStatement(SQL, Params);
}

void TIDBEditDialog::SetCountSql(const QString& SQL, const zorv::db::Params& Params)
{
    TIDBEdit::SetCountSql(SQL, Params);
    FCountQuery->setStatement(SQL, Params);
}

void TIDBEditDialog::Assign(const TIDBEdit& Source)
{
    TIDBEdit::Assign(Source);
    // The connection is taken over only from another TIDBEditDialog; with a different kind of
    // source the present one stays.
    if (const auto* d = qobject_cast<const TIDBEditDialog*>(&Source)) SetConnection(d->FConnection);
}

TIDBEditDialog* TIDBEditDialog::CriarCodigo(QWidget* pai, const char* nome, zorv::db::Connection* c, QLineEdit* descricao,
                                            const QString& sql, const QString& retorno, const QStringList& busca,
                                            const QString& vazio)
{
    auto* e = new TIDBEditDialog(pai);
    e->setObjectName(QString::fromLatin1(nome));
    // With a null connection the edit is still configured, but the caller must then set both
    // Connection and ConnectionDialog, because SetConnection reaches the two datasets only.
    if (c) {
        e->SetConnection(c);
        e->SetConnectionDialog(c);
    }
    e->SetEditType(etNumeric);
    e->SetLabelCaption(QString());
    e->SetEmptyText(QStringLiteral("Tecle F8"));
    e->SQLdbFazBusca = true;
    e->SQLdbFocusControl = descricao;
    e->SQLdbSQL = {sql};
    e->SQLdbCampoParametro = QStringLiteral("CODIGO");
    e->SQLdbCampoRetorno = retorno;
    e->SQLdbRetornoVazio = vazio;
    e->SQLdbMaxLenght = 10;
    e->ButtonKeyClickBtn = Qt::Key_F8;
    e->DialogCaption = QStringLiteral("Pesquisa");
    e->SearchQuery = busca;
    return e;
}
