/*
 * Holds the criteria of a preset search and the list of presets. Criteria are looked up by field
 * name without regard to case, while presets are found by object identity, since each is a
 * separate object owned by the list.
 */
#include "TEstSearchPresetItem.h"

TEstSearchDialogCriterium& TEstSearchPresetCriteria::Add(const QString& FieldName, TSearchComparison Comparison,
                                                         const QString& Value, TSearchOperator Operator)
{
    TEstSearchDialogCriterium c;
    c.FieldName = FieldName;
    c.Comparison = Comparison;
    c.Value = Value;
    c.Operator = Operator;
    // No duplicate check here: a field may appear twice, as for a range with a lower and an upper
    // bound. IndexOf, and so Delete and ItemByFieldName, then reach only the first.
    FItems.push_back(c);
    return FItems.back();
}

void TEstSearchPresetCriteria::Delete(const QString& FieldName)
{
    const int i = IndexOf(FieldName);
    if (i < 0) throw zorv::Exception(QStringLiteral("Item with fieldname %1 not found").arg(FieldName));
    FItems.erase(FItems.begin() + i);
}

int TEstSearchPresetCriteria::IndexOf(const QString& FieldName) const
{
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].FieldName.compare(FieldName, Qt::CaseInsensitive) == 0) return int(i);
    return -1;
}

TEstSearchDialogCriterium* TEstSearchPresetCriteria::ItemByFieldName(const QString& FieldName)
{
    const int i = IndexOf(FieldName);
    return i < 0 ? nullptr : &FItems[size_t(i)];
}

TEstSearchPresetItem& TEstSearchPresetList::Add(const QString& Name, TShortCut ShortCut, const TEstSearchPresetCriteria& Criteria)
{
    auto item = std::make_unique<TEstSearchPresetItem>();
    item->Name = Name;
    item->ShortCut = ShortCut;
    item->Criteria = Criteria;
    FItems.push_back(std::move(item));
    return *FItems.back();
}

int TEstSearchPresetList::IndexOf(const TEstSearchPresetItem* Item) const
{
    // Compares addresses, so a different preset with the same name gives -1.
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].get() == Item) return int(i);
    return -1;
}

void TEstSearchPresetList::Assign(const TEstSearchPresetList& Source)
{
    // Without this check, clearing the list would destroy the very presets about to be copied.
    if (&Source == this) return;
    FItems.clear();
    for (const auto& p : Source.FItems) {
        // Each preset gets a new object, so the two lists never share one.
        auto item = std::make_unique<TEstSearchPresetItem>();
        item->Assign(*p);
        FItems.push_back(std::move(item));
    }
}
