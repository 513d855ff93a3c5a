#include "TIDBEditDialog.h"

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
    if (const auto* d = qobject_cast<const TIDBEditDialog*>(&Source)) SetConnection(d->FConnection);
}
