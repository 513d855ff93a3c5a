/*
 * Keeps the columns of a search in one list and refuses a second field with a name already
 * present. Both Add overloads end in the one that makes this check. Delete and both
 * ItemByFieldName overloads find their entry through IndexOf, so that function alone decides which
 * names count as equal.
 */
#include "TEstSearchDialogField.h"

TEstSearchDialogField& TEstSearchDialogFieldList::Add(const QString& FieldName, const QString& WhereSyntax,
                                                      const QString& DisplayLabel, int DisplayWidth, const QString& DisplayFormat,
                                                      int DisplayColumnWidth, TFieldType FieldType, bool Search,
                                                      TSearchComparison DefaultComparison, TSearchCase SearchCase)
{
    TEstSearchDialogField f;
    f.FieldName = FieldName;
    f.WhereSyntax = WhereSyntax;
    f.DisplayLabel = DisplayLabel;
    f.DisplayWidth = DisplayWidth;
    f.DisplayFormat = DisplayFormat;
    f.DisplayColumnWidth = DisplayColumnWidth;
    f.FieldType = FieldType;
    f.Search = Search;
    f.DefaultComparison = DefaultComparison;
    f.SearchCase = SearchCase;
    return Add(f);
}

TEstSearchDialogField& TEstSearchDialogFieldList::Add(const TEstSearchDialogField& Field)
{
    if (IndexOf(Field.FieldName) >= 0) throw zorv::Exception(QStringLiteral("Duplicate searchdialog field"));
    // The reference handed back points into the vector, so a later Add, Delete or Clear can
    // invalidate it; finish with it before changing the list again.
    FItems.push_back(Field);
    return FItems.back();
}

void TEstSearchDialogFieldList::Delete(const QString& FieldName)
{
    const int i = IndexOf(FieldName);
    if (i < 0) throw zorv::Exception(QStringLiteral("Item with fieldname %1 not found").arg(FieldName));
    FItems.erase(FItems.begin() + i);
}

int TEstSearchDialogFieldList::IndexOf(const QString& FieldName) const
{
    // An index holds only until the list changes, as Delete moves the later fields down. With NOME
    // and CODIGO stored in that order, "codigo" gives 1.
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].FieldName.compare(FieldName, Qt::CaseInsensitive) == 0) return int(i);
    return -1;
}

TEstSearchDialogField* TEstSearchDialogFieldList::ItemByFieldName(const QString& FieldName)
{
    const int i = IndexOf(FieldName);
    return i < 0 ? nullptr : &FItems[size_t(i)];
}

const TEstSearchDialogField* TEstSearchDialogFieldList::ItemByFieldName(const QString& FieldName) const
{
    const int i = IndexOf(FieldName);
    return i < 0 ? nullptr : &FItems[size_t(i)];
}
