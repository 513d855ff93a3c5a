#pragma once
// The searchable and shown columns of a search: one TEstSearchDialogField per column, in a
// list keyed by FieldName (compared without regard to case).
#include "EstSearchDialogTypes.h"

#include <QString>
#include <vector>

class TEstSearchDialogField {
public:
    QString FieldName; // column of the search dataset; the key of the list
    QString WhereSyntax; // expression put into the WHERE clause (usually the column)
    QString DisplayLabel; // field box text and grid column title
    QString DisplayFormat; // display format of the result column
    int DisplayWidth = 0; // grid column width in characters
    int DisplayColumnWidth = 0; // grid column width in pixels; 0 = from DisplayWidth
    TFieldType FieldType = ftUnknown; // the comparisons offered and how values are bound
    bool Search = true; // offered in the field box; false = grid only
    TSearchEmptyOperation EmptyOperation = eoNull;
    TSearchComparison DefaultComparison = scEqual;
    TSearchCase SearchCase = scUpper;

    void Assign(const TEstSearchDialogField& Source) { *this = Source; }
};

class TEstSearchDialogFieldList {
public:
    TEstSearchDialogFieldList() = default;

    int Count() const { return int(FItems.size()); }
    TEstSearchDialogField& EstSearchDialogFields(int Index) { return FItems.at(size_t(Index)); }
    const TEstSearchDialogField& EstSearchDialogFields(int Index) const { return FItems.at(size_t(Index)); }
    TEstSearchDialogField& operator[](int Index) { return EstSearchDialogFields(Index); }
    const TEstSearchDialogField& operator[](int Index) const { return EstSearchDialogFields(Index); }

    // Appends a field (its EmptyOperation stays eoNull). Throws "Duplicate searchdialog field".
    TEstSearchDialogField& Add(const QString& FieldName, const QString& WhereSyntax, const QString& DisplayLabel,
                               int DisplayWidth = 0, const QString& DisplayFormat = {}, int DisplayColumnWidth = 0,
                               TFieldType FieldType = ftString, bool Search = true, TSearchComparison DefaultComparison = scEqual,
                               TSearchCase SearchCase = scUpper);
    // Appends a copy of a complete field (same duplicate check).
    TEstSearchDialogField& Add(const TEstSearchDialogField& Field);
    // Throws "Item with fieldname %s not found".
    void Delete(const QString& FieldName);
    int IndexOf(const QString& FieldName) const; // -1 when absent
    TEstSearchDialogField* ItemByFieldName(const QString& FieldName); // nullptr when absent
    const TEstSearchDialogField* ItemByFieldName(const QString& FieldName) const;
    void Clear() { FItems.clear(); }

    void Assign(const TEstSearchDialogFieldList& Source) { FItems = Source.FItems; }

    std::vector<TEstSearchDialogField>::const_iterator begin() const { return FItems.begin(); }
    std::vector<TEstSearchDialogField>::const_iterator end() const { return FItems.end(); }

private:
    std::vector<TEstSearchDialogField> FItems;
};
