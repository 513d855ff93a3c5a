/*
 * Turns the search dialog's codes into captions and its typed text into dates, and fills numbered
 * message formats. Captions and formula keywords come from the shared EstSearchDialogIntl()
 * object, so changing its texts changes what the user may type. A date value is tried as a keyword
 * with an offset, then as the word for now, then as a plain date; only when all three fail is the
 * exception thrown.
 */
#include "EstSearchDialogUtils.h"
#include "TEstSearchDialogIntl.h"

#include <QCoreApplication>
#include <QFileInfo>

// The text comparisons show the same sign as their plain counterparts, so a caption alone does not
// tell scEqual from scEqualString. A number outside the enumeration throws.
QString ComparisonName(int Comparison)
{
    const TEstSearchDialogIntl* t = EstSearchDialogIntl();
    switch (Comparison) {
    case scLess:
    case scLessString: return QStringLiteral("<");
    case scLessEqual:
    case scLessEqualString: return QStringLiteral("<=");
    case scEqual:
    case scEqualString: return QStringLiteral("=");
    case scGreater:
    case scGreaterString: return QStringLiteral(">");
    case scGreaterEqual:
    case scGreaterEqualString: return QStringLiteral(">=");
    case scNotEqual:
    case scNotEqualString: return QStringLiteral("<>");
    case scBeginsWith: return t->ComparisonBeginsWith;
    case scNotBeginsWith: return t->ComparisonNotBeginsWith;
    case scContains: return t->ComparisonContains;
    case scNotContains: return t->ComparisonNotContains;
    case scEndsWith: return t->ComparisonEndsWith;
    case scNotEndsWith: return t->ComparisonNotEndsWith;
    case scEmpty: return t->ComparisonEmpty;
    case scNotEmpty: return t->ComparisonNotEmpty;
    default: throw zorv::Exception(QStringLiteral("Unknown SearchComparison"));
    }
}

QString OperatorName(int Operator)
{
    switch (Operator) {
    case soAnd: return QStringLiteral("and");
    case soOr: return QStringLiteral("or");
    case soAndAll: return QStringLiteral("and all");
    case soOrAll: return QStringLiteral("or all");
    default: throw zorv::Exception(QStringLiteral("Unknown SearchOperator"));
    }
}

// Reads d/m or d/m/y, taking the year from Today when it is left out: "5/3" in 2024 is 5 March
// 2024. Bad input gives an invalid date, not an exception, so callers test isValid().
QDate ParseBrazilianDate(const QString& Text, const QDate& Today)
{
    const QStringList parts = Text.trimmed().split(u'/');
    if (parts.size() < 2 || parts.size() > 3) return {};
    int n[3] = {0, 0, Today.year()};
    for (int i = 0; i < parts.size(); ++i) {
        const QString& p = parts[i];
        if (p.isEmpty() || p.size() > (i == 2 ? 4 : 2)) return {};
        for (QChar c : p)
            if (c < u'0' || c > u'9') return {};
        n[i] = p.toInt();
        if (i == 2 && p.size() <= 2) {
            // Two-digit years fall in the 100 years around this one (50 back, 49 ahead).
            const int century = Today.year() / 100 * 100;
            // With Today in 2024, "73" gives 2073 and stays, while "74" gives 2074, past the limit
            // of 2073, and becomes 1974. With Today in 2060, "05" gives 2005 and moves up to 2105.
            int y = century + n[2];
            if (y > Today.year() + 49)
                y -= 100;
            else if (y <= Today.year() - 51)
                y += 100;
            n[2] = y;
        }
    }
    // QDate itself refuses impossible days, so "31/02" also comes back invalid.
    return QDate(n[2], n[1], n[0]);
}

QDateTime DateTimeFormulaToDateTime(const QString& Text)
{
    return DateTimeFormulaToDateTime(Text, QDateTime::currentDateTime());
}

QDateTime DateTimeFormulaToDateTime(const QString& Text, const QDateTime& Now)
{
    const TEstSearchDialogIntl* t = EstSearchDialogIntl();
    const auto fail = [&]() -> QDateTime { throw EEstSearchDialogException(t->ErrorInvalidDateTimeFormula); };
    QString clean;
    // Spaces go and letters become capitals, so "month - 1" is matched as "MONTH-1". Keywords need
    // to be in capitals to match.
    for (QChar c : Text)
        if (!c.isSpace()) clean += c;
    clean = clean.toUpper();

    const QDateTime today(Now.date(), QTime(0, 0));
    enum Kind {
        RSecond,
        RMinute,
        RHour,
        RDay,
        RWeek,
        RMonth,
        RQuarter,
        RYear,
        Second,
        Minute,
        Hour,
        Day,
        Week,
        Month,
        Quarter,
        HalfYear,
        Year
    };
    const struct {
        const QString* word;
        Kind kind;
    } keywords[] = {
        {&t->DateTimeValueRSecond, RSecond},   {&t->DateTimeValueRMinute, RMinute}, {&t->DateTimeValueRHour, RHour},
        {&t->DateTimeValueRDay, RDay},         {&t->DateTimeValueRWeek, RWeek},     {&t->DateTimeValueRMonth, RMonth},
        {&t->DateTimeValueRQuarter, RQuarter}, {&t->DateTimeValueRYear, RYear},     {&t->DateTimeValueSecond, Second},
        {&t->DateTimeValueMinute, Minute},     {&t->DateTimeValueHour, Hour},       {&t->DateTimeValueDay, Day},
        {&t->DateTimeValueWeek, Week},         {&t->DateTimeValueMonth, Month},     {&t->DateTimeValueQuarter, Quarter},
        {&t->DateTimeValueHalfYear, HalfYear}, {&t->DateTimeValueYear, Year},
    };
    for (const auto& k : keywords) {
        // An empty keyword would be a prefix of any text, so it is skipped. The first match in
        // table order decides, so a keyword that begins another one has to stand after it.
        if (k.word->isEmpty() || !clean.startsWith(*k.word)) continue;
        const QString rest = clean.mid(k.word->size());
        int n = 0;
        if (!rest.isEmpty()) {
            bool ok = false;
            QString digits = rest;
            if (digits.startsWith(u'+')) digits.remove(0, 1);
            n = digits.toInt(&ok);
            // toInt accepts a sign itself, so after one plus is removed "++3" would still pass as
            // 3; the second test for a plus refuses it. A keyword followed by anything but a whole
            // number fails at once, without trying later keywords.
            if (!ok || digits.isEmpty() || digits.startsWith(u'+') || digits.contains(u' ')) return fail();
        }
        switch (k.kind) {
        case RSecond:
        case Second: return Now.addSecs(n);
        case RMinute: return Now.addSecs(qint64(n) * 60);
        case RHour: return Now.addSecs(qint64(n) * 3600);
        case RDay:
        case Day: return today.addDays(n);
        case RWeek: return today.addDays(qint64(n) * 7);
        // addMonths keeps the day where it can and otherwise takes the month's last: 31 January
        // plus one is 28 or 29 February.
        case RMonth: return today.addMonths(n);
        case RQuarter: return today.addMonths(n * 3);
        case RYear: return today.addMonths(n * 12);
        // The keywords without R start from the beginning of the current unit: at 14:37:25 an
        // offset of 1 gives 14:38:00 here, and 14:38:25 for RMinute.
        case Minute: return QDateTime(Now.date(), QTime(Now.time().hour(), Now.time().minute())).addSecs(qint64(n) * 60);
        case Hour: return QDateTime(Now.date(), QTime(Now.time().hour(), 0)).addSecs(qint64(n) * 3600);
        // Qt numbers Monday as 1, so on a Wednesday (3) this goes back two days to Monday before
        // adding the weeks.
        case Week: return today.addDays(1 - Now.date().dayOfWeek()).addDays(qint64(n) * 7);
        case Month: return QDateTime(QDate(Now.date().year(), Now.date().month(), 1), QTime(0, 0)).addMonths(n);
        case Quarter: {
            // Integer division finds the quarter's first month: August gives 7 / 3 * 3 + 1 = 7,
            // July.
            const int first = (Now.date().month() - 1) / 3 * 3 + 1;
            return QDateTime(QDate(Now.date().year(), first, 1), QTime(0, 0)).addMonths(n * 3);
        }
        case HalfYear: return QDateTime(QDate(Now.date().year(), 1, 1), QTime(0, 0)).addMonths(n * 6);
        case Year: return QDateTime(QDate(Now.date().year(), 1, 1), QTime(0, 0)).addMonths(n * 12);
        }
    }
    if (clean == t->DateTimeValueNow) return Now;
    // Parses the original text, not the stripped one, so spaces around a date are accepted but "1
    // / 2" is refused.
    const QDate d = ParseBrazilianDate(Text, Now.date());
    if (!d.isValid()) return fail();
    return QDateTime(d, QTime(0, 0));
}

// Replaces %s and %d by texts from Args; "%%" gives a percent sign. An optional "index:" picks the
// argument, counted from 0, and ".width" pads a %d.
QString FormatIndexed(const QString& Format, const QStringList& Args)
{
    QString out;
    int next = 0;
    for (qsizetype i = 0; i < Format.size(); ++i) {
        const QChar c = Format[i];
        if (c != u'%') {
            out += c;
            continue;
        }
        if (i + 1 < Format.size() && Format[i + 1] == u'%') {
            out += u'%';
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        int index = -1;
        int width = 0;
        QString num;
        while (j < Format.size() && Format[j].isDigit()) num += Format[j++];
        // Digits count as an index only when a colon follows them.
        if (j < Format.size() && Format[j] == u':' && !num.isEmpty()) {
            index = num.toInt();
            num.clear();
            ++j;
        }
        if (j < Format.size() && Format[j] == u'.') {
            ++j;
            while (j < Format.size() && Format[j].isDigit()) num += Format[j++];
            width = num.toInt();
        }
        // A format that ends inside a placeholder is copied as it stands.
        if (j >= Format.size()) {
            out += Format.mid(i);
            break;
        }
        const QChar type = Format[j].toLower();
        if (type != u'd' && type != u's') {
            out += Format.mid(i, j - i + 1);
            i = j;
            continue;
        }
        // An explicit index also moves the running position: "%1:s %s" takes arguments 1 and 2. An
        // index past the end gives empty text.
        const int a = index >= 0 ? index : next;
        next = a + 1;
        QString v = a < Args.size() ? Args[a] : QString();
        if (type == u'd' && width > 0) {
            // Zeros go between the sign and the digits: "-7" with width 3 becomes "-007". Longer
            // numbers are not cut.
            const bool neg = v.startsWith(u'-');
            QString digits = neg ? v.mid(1) : v;
            digits = digits.rightJustified(width, u'0');
            v = neg ? QStringLiteral("-") + digits : digits;
        }
        out += v;
        i = j;
    }
    return out;
}

QString ExecutableBaseName()
{
    QString path = QCoreApplication::applicationFilePath();
    if (path.isEmpty()) return QCoreApplication::applicationName();
    // completeBaseName drops only the last suffix, so "shop.v2.exe" gives "shop.v2".
    return QFileInfo(path).completeBaseName();
}
