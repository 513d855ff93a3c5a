#pragma once
// Predefined criteria ("presets") of a search: named lists of criteria, each with an optional
// shortcut key. Presets the user makes (Custom) are kept with his settings.
#include "EstSearchDialogTypes.h"

#include <QPointer>
#include <QString>

#include <memory>
#include <vector>

class QAction;

class TEstSearchDialogCriterium {
public:
    QString FieldName;
    TSearchComparison Comparison = scLess;
    QString Value;
    TSearchOperator Operator = soAnd;

    void Assign(const TEstSearchDialogCriterium& Source) { *this = Source; }
};

class TEstSearchPresetCriteria {
public:
    // The criterion whose value box takes the focus when the preset is applied (-1: the first).
    int InitialFocusItemIndex = -1;

    int Count() const { return int(FItems.size()); }
    TEstSearchDialogCriterium& CriteriaItems(int Index) { return FItems.at(size_t(Index)); }
    const TEstSearchDialogCriterium& CriteriaItems(int Index) const { return FItems.at(size_t(Index)); }
    TEstSearchDialogCriterium& Add(const QString& FieldName, TSearchComparison Comparison, const QString& Value,
                                   TSearchOperator Operator = soAnd);
    // Throws "Item with fieldname %s not found".
    void Delete(const QString& FieldName);
    int IndexOf(const QString& FieldName) const;
    TEstSearchDialogCriterium* ItemByFieldName(const QString& FieldName);
    void Clear() { FItems.clear(); }

    void Assign(const TEstSearchPresetCriteria& Source) { *this = Source; }

private:
    std::vector<TEstSearchDialogCriterium> FItems;
};

class TEstSearchPresetItem {
public:
    QString Name;
    TShortCut ShortCut = 0;
    TEstSearchPresetCriteria Criteria;
    // The dialog's action that carries the shortcut (none until a dialog registers the preset).
    QPointer<QAction> Action;
    // Made by the user; only these are stored with his settings.
    bool Custom = false;

    // Copies Name, ShortCut and the criteria (not Action, not Custom).
    void Assign(const TEstSearchPresetItem& Source)
    {
        Name = Source.Name;
        ShortCut = Source.ShortCut;
        Criteria = Source.Criteria;
    }
};

class TEstSearchPresetList {
public:
    TEstSearchPresetList() = default;
    TEstSearchPresetList(const TEstSearchPresetList& o) { Assign(o); }
    TEstSearchPresetList& operator=(const TEstSearchPresetList& o)
    {
        Assign(o);
        return *this;
    }

    int Count() const { return int(FItems.size()); }
    TEstSearchPresetItem& PresetItems(int Index) { return *FItems.at(size_t(Index)); }
    const TEstSearchPresetItem& PresetItems(int Index) const { return *FItems.at(size_t(Index)); }
    // Appends a preset holding a copy of the criteria.
    TEstSearchPresetItem& Add(const QString& Name, TShortCut ShortCut, const TEstSearchPresetCriteria& Criteria);
    int IndexOf(const TEstSearchPresetItem* Item) const;
    void Delete(int Index) { FItems.erase(FItems.begin() + Index); }
    void Clear() { FItems.clear(); }
    // A copy of every preset (Assign semantics: Custom and Action are not copied).
    void Assign(const TEstSearchPresetList& Source);

private:
    std::vector<std::unique_ptr<TEstSearchPresetItem>> FItems;
};
