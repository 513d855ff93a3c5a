/*
 * Turns range text into distinct integers and back. StrToList cuts the text into pieces and passes
 * each number through Add, which drops duplicates; ToRangeText sorts the list and folds neighbours
 * into runs.
 */
#include "TRangeList.h"

#include <QDebug>

#include <algorithm>

void TRangeList::Add(int Value)
{
    if (!FItems.contains(Value)) FItems.append(Value);
}

void TRangeList::AddMultiple(int Value, int Count)
{
    for (int i = 0; i < Count; ++i) Add(Value + i);
}

void TRangeList::Show() const
{
    for (int v : FItems) qDebug() << v;
}

bool TRangeList::StrToList(const QString& Text)
{
    // The earlier content goes even when the new text turns out to be unreadable.
    FItems.clear();
    bool result = true;
    QString rest = Text;
    const auto toInt = [](const QString& s, bool* ok) { return s.trimmed().toInt(ok); };
    while (!rest.isEmpty()) {
        qsizetype sep = -1;
        const qsizetype comma = rest.indexOf(u',');
        const qsizetype semi = rest.indexOf(u';');
        if (comma >= 0 && semi >= 0)
            sep = std::min(comma, semi);
        else
            sep = comma >= 0 ? comma : semi;
        const QString piece = sep >= 0 ? rest.left(sep) : rest;
        rest = sep >= 0 ? rest.mid(sep + 1) : QString();
        // The search starts at 1 so that a leading minus stays a sign: "-5--3" splits at index 2
        // into -5 and -3.
        const qsizetype dash = piece.indexOf(u'-', 1);
        bool ok = false;
        if (dash > 0) {
            bool ok2 = false;
            const int a = toInt(piece.left(dash), &ok);
            const int b = toInt(piece.mid(dash + 1), &ok2);
            if (!ok || !ok2) {
                result = false;
                continue;
            }
            for (int v = a; v <= b; ++v) Add(v);
        } else {
            const int v = toInt(piece, &ok);
            if (!ok) {
                result = false;
                continue;
            }
            Add(v);
        }
    }
    return result;
}

QString TRangeList::ToRangeText()
{
    // Sorting changes the stored order, so indexes used with Items may point elsewhere afterwards.
    // For 7, 2, 1, 3 the result is "1-3,7".
    std::sort(FItems.begin(), FItems.end());
    QStringList runs;
    for (qsizetype i = 0; i < FItems.size();) {
        qsizetype j = i;
        while (j + 1 < FItems.size() && FItems[j + 1] == FItems[j] + 1) ++j;
        runs << (j > i ? QStringLiteral("%1-%2").arg(FItems[i]).arg(FItems[j]) : QString::number(FItems[i]));
        i = j + 1;
    }
    return runs.join(u',');
}
