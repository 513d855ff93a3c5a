#pragma once
// A list of integers read from and written as a range text: "1-3,7" is 1, 2, 3 and 7.
#include <QList>
#include <QString>

class TRangeList {
public:
    int Count() const { return int(FItems.size()); }
    int Items(int Index) const { return FItems.at(Index); }
    void SetItems(int Index, int Value) { FItems[Index] = Value; }
    // Adds a value not yet listed.
    void Add(int Value);
    // Adds Value .. Value + Count - 1.
    void AddMultiple(int Value, int Count);
    void Delete(int Index) { FItems.removeAt(Index); }
    bool InList(int Value) const { return FItems.contains(Value); }
    void Clear() { FItems.clear(); }
    // Writes every item to the debug output.
    void Show() const;
    // Reads a range text (pieces separated by "," or ";": a number, or a-b with b >= a). False
    // when a piece is not a number; the pieces that are numbers are still added.
    bool StrToList(const QString& Text);
    // The items sorted, as runs "first-last" (a single number alone) joined by ",". Empty for
    // an empty list.
    QString ToRangeText();

private:
    QList<int> FItems;
};
