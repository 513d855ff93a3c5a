/*
 * Reads the bytes of a label print job in one of several printer languages and turns them into a
 * LabelStream that a test can inspect. Each parser walks the stream command by command, checks
 * names and arguments against the tables of its language, and collects the commands, the fields
 * with position and decoded text, the formats opened and the labels printed. The first mistake
 * ends the walk with a message in `error`, and what was collected before it stays. The `table`
 * argument decodes the text, while the code page chosen by the stream itself is just recorded in
 * LabelStream::table.
 */
#include "LabelChecks.h"

#include "PrintChecks.h"

#include <QMap>
#include <QRegularExpression>
#include <QSet>

#include <optional>

namespace zorv::test {

// Keeps the order of the stream, which need not be the order on the label.
QStringList LabelStream::texts() const
{
    QStringList out;
    for (const LabelField& f : fields)
        if (f.kind == u"TEXT") out << f.data;
    return out;
}

// Puts the symbology ahead of the data, as in "CODE-128:ABC123", so the same data under another
// symbology does not compare equal.
QStringList LabelStream::barcodes() const
{
    QStringList out;
    for (const LabelField& f : fields)
        if (f.kind != u"TEXT") out << f.kind + u':' + f.data;
    return out;
}

namespace {

// The array must end in nullptr: the loop has no other stop and would read past the end without
// it.
QSet<QString> setOf(const char* const* names)
{
    QSet<QString> s;
    for (const char* const* n = names; *n; ++n) s.insert(QString::fromLatin1(*n));
    return s;
}

// Surrounding blanks are accepted. On failure `value` keeps what it held, so callers set it
// beforehand to the default they want, such as 1 for an omitted number of copies or -1 for
// something out of range.
bool isInt(const QString& t, int* value = nullptr)
{
    bool ok = false;
    const int v = t.trimmed().toInt(&ok);
    if (ok && value) *value = v;
    return ok;
}

// Splits "a,b,\"c, d\",e" at commas outside double quotes; `escape` is the language's escape
// inside quotes: backslash-quote (EPL2) or \["] (TSPL). Quoted fields keep their quotes.
QStringList splitArgs(const QString& text, bool tsplEscape)
{
    // An empty text gives one empty argument and a trailing comma adds another, so the callers'
    // argument counts notice both.
    QStringList out;
    QString cur;
    bool quoted = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted && !tsplEscape && c == u'\\' && i + 1 < text.size()) {
            // The character after the backslash is copied unexamined, so an escaped quote does not
            // close the field and a comma after it still belongs to the data. Both characters
            // stay, for unquote() to undo.
            cur += c;
            cur += text.at(++i);
            continue;
        }
        if (quoted && tsplEscape && text.mid(i, 4) == QLatin1String("\\[\"]")) {
            cur += QLatin1String("\\[\"]");
            // The escape is four characters long: three are skipped here and the loop's own
            // increment skips the fourth. Its quote therefore never reaches the toggle below.
            i += 3;
            continue;
        }
        if (c == u'"') quoted = !quoted;
        if (c == u',' && !quoted) {
            out << cur;
            cur.clear();
            continue;
        }
        cur += c;
    }
    out << cur;
    return out;
}

// The text between the quotes of a quoted argument, its escapes undone; nullopt when it is
// not quoted.
std::optional<QString> unquote(const QString& arg, bool tsplEscape)
{
    const QString a = arg.trimmed();
    if (a.size() < 2 || !a.startsWith(u'"') || !a.endsWith(u'"')) return std::nullopt;
    QString body = a.mid(1, a.size() - 2);
    if (tsplEscape) {
        QString semEscapes = body;
        // With the escapes taken out, a quote that is left over stands bare inside the data and
        // would end the argument early on the printer, so the argument is refused. For example,
        // "TV 32\["]" passes and becomes TV 32", while "TV 32"" does not pass.
        if (semEscapes.remove(QLatin1String("\\[\"]")).contains(u'"')) return std::nullopt;
        return body.replace(QLatin1String("\\[\"]"), QLatin1String("\""));
    }
    QString out;
    for (int i = 0; i < body.size(); ++i) {
        if (body.at(i) == u'\\' && i + 1 < body.size()) {
            out += body.at(++i);
            continue;
        }
        if (body.at(i) == u'"') return std::nullopt;
        out += body.at(i);
    }
    return out;
}

QString decode(const QByteArray& bytes, const QString& table)
{
    // Plain ASCII bytes need no conversion, so `table` matters just for data with bytes from 0x80
    // up, such as accented letters.
    bool ascii = true;
    for (const char c : bytes)
        if (uchar(c) >= 0x80) ascii = false;
    return ascii ? QString::fromLatin1(bytes) : iconvDecode(bytes, table);
}

// Lines of a line-based language, without their CR; empty lines dropped.
QList<QByteArray> linesOf(const QByteArray& bytes)
{
    QList<QByteArray> out;
    for (QByteArray line : bytes.split('\n')) {
        // Takes one CR, so lines ending in LF and in CR LF read alike; other trailing blanks stay,
        // since they may be part of a record's data.
        if (line.endsWith('\r')) line.chop(1);
        if (!line.trimmed().isEmpty()) out << line;
    }
    return out;
}

} // namespace

// ---- ZPL II -----------------------------------------------------------------------------

LabelStream parseZpl(const QByteArray& bytes, const QString& table)
{
    // The ^ and ~ commands of the ZPL II programming guide.
    static const char* const caret[] = {
        "A",  "A@", "B0", "B1", "B2", "B3", "B4", "B5", "B7", "B8", "B9", "BA",   "BB", "BC", "BD", "BE", "BF", "BI", "BJ",
        "BK", "BL", "BM", "BO", "BP", "BQ", "BR", "BS", "BT", "BU", "BX", "BY",   "BZ", "CC", "CD", "CF", "CI", "CM", "CO",
        "CT", "CV", "CW", "DF", "FB", "FC", "FD", "FH", "FL", "FM", "FN", "FO",   "FP", "FR", "FS", "FT", "FV", "FW", "FX",
        "GB", "GC", "GD", "GE", "GF", "GS", "HF", "HG", "HH", "HV", "HW", "HY",   "HZ", "ID", "IL", "IM", "IS", "JB", "JJ",
        "JM", "JS", "JT", "JU", "JW", "JZ", "KD", "KL", "KN", "KP", "LH", "LL",   "LR", "LS", "LT", "MA", "MC", "MD", "MF",
        "MI", "ML", "MM", "MN", "MP", "MT", "MU", "MW", "NC", "ND", "NI", "NN",   "NP", "NS", "NT", "PA", "PF", "PH", "PM",
        "PN", "PO", "PP", "PQ", "PR", "PS", "PW", "SC", "SE", "SF", "SL", "SN",   "SO", "SP", "SQ", "SR", "SS", "ST", "SX",
        "SZ", "TA", "TB", "TO", "WD", "XA", "XB", "XF", "XG", "XZ", "ZZ", nullptr};
    static const char* const tilde[] = {"CC", "CD", "CT", "DB", "DE", "DG", "DN", "DS", "DT", "DU", "DY", "EG",   "HB",
                                        "HD", "HI", "HM", "HQ", "HS", "HU", "JA", "JB", "JC", "JD", "JE", "JF",   "JG",
                                        "JI", "JL", "JN", "JO", "JP", "JQ", "JR", "JS", "JX", "KB", "NC", "NT",   "PH",
                                        "PL", "PP", "PR", "PS", "RO", "SD", "TA", "TO", "WC", "WQ", "WR", nullptr};
    static const QSet<QString> caretSet = setOf(caret), tildeSet = setOf(tilde);

    LabelStream s;
    // `inFormat` spans ^XA to ^XZ, while `fh` and `fr` belong to one field and last until ^FS.
    // `kind` names what the next ^FD will fill, so the font or barcode command has to come before
    // the data.
    bool inFormat = false, fh = false, fr = false;
    int copies = 1, x = 0, y = 0;
    QString kind;
    const auto fail = [&](const QString& why) {
        // Keeps the first message, as later ones may only follow from it. The loop condition then
        // ends the walk even where the caller does not break.
        if (s.error.isEmpty()) s.error = why;
    };
    int i = 0;
    const int n = int(bytes.size());
    while (i < n && s.error.isEmpty()) {
        const char c = bytes.at(i);
        if (c == '\r' || c == '\n' || c == ' ' || c == '\t') {
            ++i;
            continue;
        }
        if (c != '^' && c != '~') {
            fail(QStringLiteral("byte 0x%1 outside a command at %2").arg(uchar(c), 2, 16, QLatin1Char('0')).arg(i));
            break;
        }
        ++i;
        QString name;
        // ^A is a one-letter command with the font directly after it: ^A0N,30,30 must give the
        // name "A" and the parameters "0N,30,30", where the two-letter rule below would look up
        // "A0". ^A@ is the exception and keeps both characters.
        if (c == '^' && i < n && bytes.at(i) == 'A') {
            name = (i + 1 < n && bytes.at(i + 1) == '@') ? QStringLiteral("A@") : QStringLiteral("A");
            i += int(name.size());
        } else {
            name = QString::fromLatin1(bytes.mid(i, 2)).toUpper();
            i += 2;
        }
        const int start = i;
        while (i < n && bytes.at(i) != '^' && bytes.at(i) != '~') ++i;
        // The parameters run to the next ^ or ~, whatever command they belong to. A literal ^ or ~
        // in field data would thus start a new command, and has to be written in hexadecimal under
        // ^FH.
        QByteArray raw = bytes.mid(start, i - start);
        const QString command = QLatin1Char(c) + name;
        // Recorded before the lookup, so after an unknown command the list ends with the offender.
        s.commands << command;
        if (!(c == '^' ? caretSet : tildeSet).contains(name)) {
            fail(QStringLiteral("unknown command %1").arg(command));
            break;
        }
        // Line ends that separate commands are not part of the parameters, and would make the
        // anchored patterns below fail on a CR. Field data keeps them, so a stray one shows up in
        // the parsed text.
        if (name != u"FD") {
            while (raw.endsWith('\n') || raw.endsWith('\r')) raw.chop(1);
        }
        const QString p = QString::fromLatin1(raw);
        const QStringList args = p.split(u',');
        if (c == '~') continue; // immediate commands stand outside formats
        if (name == u"XA") {
            if (inFormat) fail(QStringLiteral("^XA inside a format"));
            inFormat = true;
            // The quantity belongs to one format, so a ^PQ3 does not carry over to the next.
            copies = 1;
            ++s.formats;
            continue;
        }
        if (!inFormat) {
            fail(QStringLiteral("%1 outside ^XA ... ^XZ").arg(command));
            break;
        }
        if (name == u"XZ") {
            // Added on closing, so ^PQ may stand anywhere in the format: ^XA ... ^PQ3 ... ^XZ adds
            // 3 labels, and a format without ^PQ adds 1.
            s.labels += copies;
            inFormat = false;
        } else if (name == u"CI") {
            // The international character sets of ^CI that hold a code page.
            static const QMap<QString, QString> tables = {{QStringLiteral("13"), QStringLiteral("CP850")},
                                                          {QStringLiteral("27"), QStringLiteral("CP1252")},
                                                          {QStringLiteral("31"), QStringLiteral("CP1250")}};
            int n = -1;
            if (!isInt(args.value(0), &n) || n < 0 || n > 36) fail(QStringLiteral("bad ^CI %1").arg(p));
            // A set without a code page in the map is recorded by its number, so ^CI28 gives
            // "CI28" and ^CI13 gives "CP850". Decoding below goes on using the caller's `table`;
            // comparing the two is left to the caller.
            s.table = tables.value(QString::number(n), QStringLiteral("CI") + QString::number(n));
        } else if (name == u"PQ") {
            if (!isInt(args.value(0), &copies) || copies < 1) fail(QStringLiteral("bad ^PQ %1").arg(p));
        } else if (name == u"FO") {
            // Holds the position for the ^FD that follows; the field is stored there, with the x
            // and y known at that moment.
            if (args.size() < 2 || !isInt(args[0], &x) || !isInt(args[1], &y)) fail(QStringLiteral("bad ^FO %1").arg(p));
        } else if (name == u"A") {
            static const QRegularExpression font(QStringLiteral(R"(^[A-Z0-9][NRIB]?(,\d*(,\d*)?)?$)"));
            // Takes the font, an optional rotation and optional height and width, as in
            // "0N,30,30"; the numbers may be left empty.
            if (!font.match(p).hasMatch()) fail(QStringLiteral("bad ^A %1").arg(p));
            kind = QStringLiteral("TEXT");
        } else if (name == u"BE") {
            kind = QStringLiteral("EAN-13");
        } else if (name == u"BC") {
            kind = QStringLiteral("CODE-128");
        } else if (name.startsWith(u'B') && name != u"BY") {
            // Catches the barcode commands not named above. ^BY also starts with B but sets bar
            // dimensions without starting a field, so it is kept out and checked further down.
            kind = QStringLiteral("BARCODE-") + name;
        } else if (name == u"GB") {
            static const QRegularExpression box(QStringLiteral(R"(^\d+,\d+,\d+(,[BW](,\d)?)?$)"));
            if (!box.match(p).hasMatch()) fail(QStringLiteral("bad ^GB %1").arg(p));
            // A box has no text. Naming it as a kind lets a ^FD after it pass without an error,
            // yet adds no field.
            kind = QStringLiteral("BOX");
        } else if (name == u"BY") {
            static const QRegularExpression by(QStringLiteral(R"(^\d+(,\d\.\d(,\d+)?)?$)"));
            if (!by.match(p).hasMatch()) fail(QStringLiteral("bad ^BY %1").arg(p));
        } else if (name == u"FH") {
            fh = true;
        } else if (name == u"FR") {
            fr = true;
        } else if (name == u"FD") {
            QByteArray data = raw;
            if (fh) {
                QByteArray decoded;
                for (int k = 0; k < data.size(); ++k) {
                    // An underscore and two hexadecimal digits stand for one byte: "A_5EB" becomes
                    // "A^B". With fewer than two characters after it, the underscore stays as it
                    // is. This happens on bytes, before decoding, so that bytes of the code page
                    // written this way are converted too.
                    if (data.at(k) == '_' && k + 2 < data.size()) {
                        decoded += char(data.mid(k + 1, 2).toInt(nullptr, 16));
                        k += 2;
                    } else {
                        decoded += data.at(k);
                    }
                }
                data = decoded;
            }
            QString text = decode(data, table);
            if (kind == u"CODE-128") text.replace(QLatin1String("><"), QLatin1String(">"));
            // Data with no font or barcode since the last ^FS has nothing to be drawn with, so the
            // stream is refused.
            if (kind.isEmpty())
                fail(QStringLiteral("^FD without a field command"));
            else if (kind != u"BOX")
                s.fields << LabelField{kind, text, x, y, fr};
        } else if (name == u"FS") {
            // The end of the field clears its kind and its ^FH and ^FR marks; otherwise the next
            // field would be read as hexadecimal or marked as reversed.
            kind.clear();
            fh = fr = false;
        }
    }
    // Labels are counted at ^XZ, so a stream cut off before it would otherwise look like a valid
    // one with fewer labels.
    if (s.error.isEmpty() && inFormat) s.error = QStringLiteral("format not closed by ^XZ");
    return s;
}

// ---- EPL2 and PPLB -----------------------------------------------------------------------

LabelStream parseEpl(const QByteArray& bytes, bool pplb, const QString& table)
{
    // Commands of the EPL2 programmer's manual and of Argox's PPLB manual.
    static const char* const epl2[] = {"A",  "B",  "b",  "D",  "EI", "EK", "ES", "FE", "FI", "FK", "FR", "FS", "GG", "GI",   "GK",
                                       "GM", "GW", "I",  "JB", "JC", "JF", "LE", "LO", "LS", "LW", "N",  "O",  "oR", "oH",   "oM",
                                       "oW", "P",  "PA", "q",  "Q",  "r",  "R",  "S",  "TD", "TS", "TT", "U",  "UA", "UB",   "UE",
                                       "UF", "UI", "UM", "UN", "UP", "US", "V",  "W",  "xa", "X",  "Y",  "ZB", "ZT", nullptr};
    static const char* const pplbCommands[] = {"A",  "B",  "b",  "D",  "EI", "EK", "ES", "FE", "FI", "FK", "FR", "FS",
                                               "GG", "GI", "GK", "GM", "GW", "I",  "JB", "JF", "LE", "LO", "LS", "LW",
                                               "M",  "N",  "O",  "P",  "q",  "Q",  "R",  "S",  "U",  "UE", "UF", "UG",
                                               "UI", "UM", "UN", "UP", "US", "V",  "W",  "X",  "Y",  "ZB", "ZT", nullptr};
    static const QSet<QString> eplSet = setOf(epl2), pplbSet = setOf(pplbCommands);
    static const QSet<QString> barcodeTypes = {
        QStringLiteral("0"),   QStringLiteral("1"),   QStringLiteral("1A"),  QStringLiteral("1B"),  QStringLiteral("1C"),
        QStringLiteral("1E"),  QStringLiteral("2"),   QStringLiteral("2C"),  QStringLiteral("2D"),  QStringLiteral("2G"),
        QStringLiteral("2M"),  QStringLiteral("2U"),  QStringLiteral("3"),   QStringLiteral("3C"),  QStringLiteral("3E"),
        QStringLiteral("3F"),  QStringLiteral("9"),   QStringLiteral("E30"), QStringLiteral("E32"), QStringLiteral("E35"),
        QStringLiteral("E80"), QStringLiteral("E82"), QStringLiteral("E85"), QStringLiteral("K"),   QStringLiteral("P"),
        QStringLiteral("UA0"), QStringLiteral("UA2"), QStringLiteral("UA5"), QStringLiteral("UE0"), QStringLiteral("UE2"),
        QStringLiteral("UE5")};
    const QSet<QString>& known = pplb ? pplbSet : eplSet;
    LabelStream s;
    // Set by N, which clears the image buffer, and required by the drawing and printing commands.
    // It is never reset, so a later P may print the same image again.
    bool image = false;
    for (const QByteArray& line : linesOf(bytes)) {
        int k = 0;
        while (k < line.size() && QChar::fromLatin1(line.at(k)).isLetter()) ++k;
        const QString letters = QString::fromLatin1(line.left(k));
        // The whole run of leading letters is tried first, so "LO10,20" gives LO and not L. If it
        // is unknown, the first letter alone is the command and the others count as its arguments.
        // A line that starts with no letter gives an empty name and ends in the error below.
        QString name = known.contains(letters) ? letters : letters.left(1);
        s.commands << name;
        if (name.isEmpty() || !known.contains(name)) {
            s.error = QStringLiteral("unknown command: %1").arg(QString::fromLatin1(line));
            break;
        }
        const QString rest = decode(line.mid(name.size()), table);
        if (name == u"N") {
            image = true;
            ++s.formats;
        } else if (name == u"P") {
            const QStringList a = rest.split(u',');
            int sets = 0, copies = 1;
            // The number of copies may be left out and then stays 1. An earlier N is needed, as
            // there is nothing to print without an image.
            if (!isInt(a.value(0), &sets) || sets < 1 || (a.size() > 1 && (!isInt(a[1], &copies) || copies < 1)) || !image) {
                s.error = QStringLiteral("bad P: %1").arg(QString::fromLatin1(line));
                break;
            }
            // Sets times copies: P2,3 adds 6 labels.
            s.labels += sets * copies;
        } else if (name == u"A" || name == u"B") {
            const QStringList a = splitArgs(rest, false);
            // A has x, y, rotation, font, two multipliers, N or R, and the data; B has x, y,
            // rotation, type, two bar widths, height, B or N, and the data. So
            // A50,30,0,3,1,2,N,"ARROZ" has 8 arguments and gives the text ARROZ at x 50, y 30.
            const int count = name == u"A" ? 8 : 9;
            const auto data = unquote(a.value(count - 1), false);
            int x = 0, y = 0, rot = -1;
            // The count is tested first, which makes the indexing after it valid, and `data` is
            // tested before the branches below dereference it.
            bool ok =
                a.size() == count && data && isInt(a[0], &x) && isInt(a[1], &y) && isInt(a[2], &rot) && rot >= 0 && rot <= 3;
            LabelField f;
            if (ok && name == u"A") {
                int hm = 0, vm = 0;
                static const QRegularExpression font(QStringLiteral("^([1-5]|[A-Z])$"));
                // The horizontal multiplier goes from 1 to 6 or is 8, with 7 refused; the vertical
                // one goes from 1 to 9. N prints normally and R prints white on black, kept as the
                // field's reverse mark.
                ok = font.match(a[3]).hasMatch() && isInt(a[4], &hm) && ((hm >= 1 && hm <= 6) || hm == 8) && isInt(a[5], &vm)
                     && vm >= 1 && vm <= 9 && (a[6] == u"N" || a[6] == u"R");
                f = {QStringLiteral("TEXT"), *data, x, y, a.value(6) == u"R"};
            } else if (ok) {
                int narrow = 0, wide = 0, h = 0;
                ok = barcodeTypes.contains(a[3]) && isInt(a[4], &narrow) && narrow >= 1 && isInt(a[5], &wide) && wide >= 2
                     && wide <= 30 && isInt(a[6], &h) && h > 0 && (a[7] == u"B" || a[7] == u"N");
                // The two symbologies with a common name across the languages get it, so tests can
                // compare labels from different printers. Others keep the code of this language.
                const QString kind = a[3] == u"E30" ? QStringLiteral("EAN-13")
                                     : a[3] == u"1" ? QStringLiteral("CODE-128")
                                                    : QStringLiteral("BARCODE-") + a[3];
                f = {kind, *data, x, y, false};
            }
            // Drawing before the first N is an error too, even with correct arguments.
            if (!ok || !image) {
                s.error = QStringLiteral("bad %1: %2").arg(name, QString::fromLatin1(line));
                break;
            }
            s.fields << f;
        } else if (name == u"I") {
            // Data bits, code page and a three-digit country code, as in "8,A,001". The codes let
            // through are the keys of the map below, so the lookup finds an entry: that example
            // records CP1252.
            static const QRegularExpression cp(QStringLiteral("^[78],([0-9]|1[0-3]|[A-F]),\\d{3}$"));
            const QRegularExpressionMatch m = cp.match(rest);
            if (!m.hasMatch()) {
                s.error = QStringLiteral("bad I: %1").arg(QString::fromLatin1(line));
                break;
            }
            // The code pages of I8 by their number or letter.
            static const QMap<QString, QString> tables = {
                {QStringLiteral("0"), QStringLiteral("CP437")},  {QStringLiteral("1"), QStringLiteral("CP850")},
                {QStringLiteral("2"), QStringLiteral("CP852")},  {QStringLiteral("3"), QStringLiteral("CP860")},
                {QStringLiteral("4"), QStringLiteral("CP863")},  {QStringLiteral("5"), QStringLiteral("CP865")},
                {QStringLiteral("6"), QStringLiteral("CP857")},  {QStringLiteral("7"), QStringLiteral("CP861")},
                {QStringLiteral("8"), QStringLiteral("CP862")},  {QStringLiteral("9"), QStringLiteral("CP855")},
                {QStringLiteral("10"), QStringLiteral("CP866")}, {QStringLiteral("11"), QStringLiteral("CP737")},
                {QStringLiteral("12"), QStringLiteral("CP851")}, {QStringLiteral("13"), QStringLiteral("CP869")},
                {QStringLiteral("A"), QStringLiteral("CP1252")}, {QStringLiteral("B"), QStringLiteral("CP1250")},
                {QStringLiteral("C"), QStringLiteral("CP1251")}, {QStringLiteral("D"), QStringLiteral("CP1253")},
                {QStringLiteral("E"), QStringLiteral("CP1254")}, {QStringLiteral("F"), QStringLiteral("CP1255")}};
            s.table = tables.value(m.captured(1));
        }
    }
    return s;
}

// ---- TSPL -------------------------------------------------------------------------------

LabelStream parseTspl(const QByteArray& bytes, const QString& table)
{
    // Commands of TSC's TSPL/TSPL2 programming manual.
    static const char* const commands[] = {
        "SIZE",      "GAP",   "GAPDETECT", "BLINE",   "OFFSET",         "SPEED",    "DENSITY",  "DIRECTION",
        "REFERENCE", "SHIFT", "CODEPAGE",  "CLS",     "FEED",           "BACKFEED", "BACKUP",   "FORMFEED",
        "HOME",      "PRINT", "SOUND",     "CUT",     "LIMITFEED",      "SELFTEST", "BAR",      "BARCODE",
        "BITMAP",    "BOX",   "CIRCLE",    "ELLIPSE", "ERASE",          "PUTBMP",   "PUTPCX",   "QRCODE",
        "REVERSE",   "TEXT",  "BLOCK",     "DMATRIX", "PDF417",         "SET",      "DOWNLOAD", "EOP",
        "KILL",      "MOVE",  "RUN",       "EOJ",     "INITIALPRINTER", nullptr};
    static const char* const setKeys[] = {"COUNTER",  "CUTTER",  "PARTIAL_CUTTER", "BACK",    "KEY1",    "KEY2", "LED1",
                                          "LED2",     "LED3",    "PEEL",           "TEAR",    "STRIPER", "GAP",  "HEAD",
                                          "PRINTKEY", "REPRINT", "RIBBON",         "ENCODER", "COM1",    nullptr};
    static const QSet<QString> known = setOf(commands), keys = setOf(setKeys);
    static const QSet<QString> barcodeTypes = {QStringLiteral("128"),     QStringLiteral("128M"),    QStringLiteral("EAN128"),
                                               QStringLiteral("25"),      QStringLiteral("25C"),     QStringLiteral("39"),
                                               QStringLiteral("39C"),     QStringLiteral("93"),      QStringLiteral("EAN13"),
                                               QStringLiteral("EAN13+2"), QStringLiteral("EAN13+5"), QStringLiteral("EAN8"),
                                               QStringLiteral("UPCA"),    QStringLiteral("UPCE"),    QStringLiteral("CODA"),
                                               QStringLiteral("MSI"),     QStringLiteral("ITF14"),   QStringLiteral("EAN14")};
    LabelStream s;
    // Set by CLS and needed by TEXT, BARCODE and PRINT. As it stays set, several PRINT lines may
    // follow one CLS.
    bool image = false;
    for (const QByteArray& line : linesOf(bytes)) {
        // The whole line is decoded before it is split, so data and error messages are already
        // readable text. The command name is compared in upper case, which makes it
        // case-insensitive.
        const QString text = decode(line, table);
        const int space = int(text.indexOf(u' '));
        const QString name = (space < 0 ? text : text.left(space)).toUpper();
        const QString rest = space < 0 ? QString() : text.mid(space + 1);
        s.commands << name;
        if (!known.contains(name)) {
            s.error = QStringLiteral("unknown command: %1").arg(text);
            break;
        }
        // SET is a family of settings, so the word after it is checked against its own list: "SET
        // TEAR ON" passes by TEAR, whatever value follows.
        if (name == u"SET" && !keys.contains(rest.section(u' ', 0, 0).toUpper())) {
            s.error = QStringLiteral("unknown SET: %1").arg(text);
            break;
        }
        if (name == u"CLS") {
            image = true;
            ++s.formats;
        } else if (name == u"PRINT") {
            const QStringList a = rest.split(u',');
            int sets = 0, copies = 1;
            if (!isInt(a.value(0), &sets) || sets < 1 || (a.size() > 1 && (!isInt(a[1], &copies) || copies < 1)) || !image) {
                s.error = QStringLiteral("bad PRINT: %1").arg(text);
                break;
            }
            // PRINT 2,3 adds 6 labels; with the second number left out, PRINT 2 adds 2.
            s.labels += sets * copies;
        } else if (name == u"TEXT" || name == u"BARCODE") {
            const QStringList a = splitArgs(rest, true);
            const bool isText = name == u"TEXT";
            // The shortest form of each command. One more argument is accepted for the optional
            // alignment, which stands just before the data; that is why the data is taken from the
            // last position and not from a fixed one.
            const int minArgs = isText ? 7 : 9;
            const auto data = unquote(a.value(a.size() - 1), true);
            // The font or barcode type is a quoted argument as well, so an unquoted one makes the
            // line invalid.
            const auto type = unquote(a.value(2), true);
            int x = 0, y = 0;
            bool ok =
                a.size() >= minArgs && a.size() <= minArgs + 1 && data && type && isInt(a[0], &x) && isInt(a[1], &y) && image;
            if (ok && isText) {
                int rot = -1, xm = 0, ym = 0;
                // Rotation is in degrees here, not in quarter turns as in EPL2, and both
                // multipliers go from 1 to 10. The font is one of the resident ones or the
                // scalable ROMAN.TTF.
                ok = isInt(a[3], &rot) && (rot == 0 || rot == 90 || rot == 180 || rot == 270) && isInt(a[4], &xm) && xm >= 1
                     && xm <= 10 && isInt(a[5], &ym) && ym >= 1 && ym <= 10
                     && (QStringList{"1", "2", "3", "4", "5", "6", "7", "8", "ROMAN.TTF"}.contains(*type));
            } else if (ok) {
                int h = 0, readable = -1, rot = -1, narrow = 0, wide = 0;
                // Height and both bar widths must be positive, and the human-readable setting lies
                // between 0 and 3. The rotation needs only to be a number.
                ok = barcodeTypes.contains(*type) && isInt(a[3], &h) && h > 0 && isInt(a[4], &readable) && readable >= 0
                     && readable <= 3 && isInt(a[5], &rot) && isInt(a[6], &narrow) && narrow >= 1 && isInt(a[7], &wide)
                     && wide >= 1;
            }
            if (!ok) {
                s.error = QStringLiteral("bad %1: %2").arg(name, text);
                break;
            }
            // Uses the same common names as the other parsers: "EAN13" becomes EAN-13 and "128"
            // becomes CODE-128, while a type such as "39" becomes BARCODE-39.
            const QString kind = isText              ? QStringLiteral("TEXT")
                                 : *type == u"EAN13" ? QStringLiteral("EAN-13")
                                 : *type == u"128"   ? QStringLiteral("CODE-128")
                                                     : QStringLiteral("BARCODE-") + *type;
            s.fields << LabelField{kind, *data, x, y, false};
        } else if (name == u"REVERSE") {
            // Reversing is a command of its own, for an area already drawn. It marks the latest
            // field without comparing the area with the field's position, so it has to follow
            // directly after the text it inverts; before the first field it has no effect.
            if (!s.fields.isEmpty()) s.fields.last().reverse = true;
        } else if (name == u"CODEPAGE") {
            static const QStringList tables = {"437",  "850",  "852",  "860",  "863",  "865",  "857",  "861",
                                               "862",  "855",  "866",  "737",  "851",  "869",  "1250", "1251",
                                               "1252", "1253", "1254", "1255", "1257", "UTF-8"};
            if (!tables.contains(rest.trimmed())) {
                s.error = QStringLiteral("bad CODEPAGE: %1").arg(text);
                break;
            }
            // CODEPAGE 850 is recorded as CP850, in the form the other parsers use; UTF-8 keeps
            // its name. Later lines are still decoded with the caller's `table`.
            s.table = rest.trimmed() == u"UTF-8" ? rest.trimmed() : QStringLiteral("CP") + rest.trimmed();
        }
    }
    return s;
}

// ---- PPLA -------------------------------------------------------------------------------

LabelStream parsePpla(const QByteArray& bytes, const QString& table)
{
    // <STX> system-level commands and the label formatting commands of the DPL family, as
    // Argox's PPLA manual gives them.
    static const QString systemLevel = QStringLiteral("AaBcdEeFfGIiJjKkLMmnOoPpQrSsTtUuVvWwXxYyZz");
    static const QString formatting = QStringLiteral("ACDEFHMmnPQRSsTUXyz+-^:");
    static const QString barcodeIds = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    LabelStream s;
    bool format = false;
    int quantity = 1;
    // Multipliers are one character each: 1 to 9, then A to O for larger values.
    const auto multiplier = [](QChar c) { return (c >= u'1' && c <= u'9') || (c >= u'A' && c <= u'O'); };
    for (const QByteArray& line : linesOf(bytes)) {
        if (line.startsWith('\x02')) {
            const QChar c = line.size() > 1 ? QChar::fromLatin1(line.at(1)) : QChar();
            s.commands << QStringLiteral("<STX>") + c;
            // System commands are accepted only between formats, so one that comes before the
            // closing E is an error. A lone <STX> at the end of a line gives a null character,
            // which is in no list and fails as well.
            if (!systemLevel.contains(c) || format) {
                s.error = QStringLiteral("unknown or misplaced system command <STX>%1").arg(c);
                break;
            }
            if (c == u'L') {
                format = true;
                // Each format starts with one label, so a Q in an earlier format has no effect on
                // this one.
                quantity = 1;
                ++s.formats;
            } else if (c == u'y') {
                // The symbol set: "S" and its two letters (single-byte sets).
                static const QMap<QString, QString> sets = {
                    {QStringLiteral("PC"), QStringLiteral("CP437")},     {QStringLiteral("PM"), QStringLiteral("CP850")},
                    {QStringLiteral("PE"), QStringLiteral("CP852")},     {QStringLiteral("WE"), QStringLiteral("CP1250")},
                    {QStringLiteral("W1"), QStringLiteral("CP1252")},    {QStringLiteral("E1"), QStringLiteral("ISO-8859-1")},
                    {QStringLiteral("E2"), QStringLiteral("ISO-8859-2")}};
                const QString arg = QString::fromLatin1(line.mid(2));
                // The argument is exactly three characters: "SPM" is S plus PM and records CP850.
                if (arg.size() != 3 || arg.at(0) != u'S' || !sets.contains(arg.mid(1))) {
                    s.error = QStringLiteral("bad symbol set <STX>y%1").arg(arg);
                    break;
                }
                s.table = sets.value(arg.mid(1));
            }
            continue;
        }
        // Without an earlier <STX>L there is no format for records or formatting commands to
        // belong to.
        if (!format) {
            s.error = QStringLiteral("line outside a label format: %1").arg(QString::fromLatin1(line));
            break;
        }
        const QChar first = QChar::fromLatin1(line.at(0));
        if (first >= u'1' && first <= u'4') {
            // A record: rotation, font or barcode, two multipliers/bar widths, size/height,
            // row, column, data.
            const QString r = QString::fromLatin1(line.left(15));
            const QChar id = r.size() > 1 ? r.at(1) : QChar();
            // Listed with a fixed "1" whatever the rotation digit is, so a record turned to 2, 3
            // or 4 appears under the same name.
            s.commands << QStringLiteral("1") + id;
            // The header has 15 characters with fixed positions. In 191100100500020ABC they are
            // rotation 1, font 9, multipliers 1 and 1, size 001, row 0050 and column 0020, with
            // the data ABC after them. A shorter line fails the size test, which guards the
            // indexing in the next condition.
            const bool digits = r.size() == 15 && isInt(r.mid(4, 3)) && isInt(r.mid(7, 4)) && isInt(r.mid(11, 4));
            const bool font = id >= u'0' && id <= u'9';
            // Fonts 0 to 8 have a fixed size and must carry 000 in the size field; font 9 selects
            // its size there, and a barcode gives its height.
            if (!digits || !multiplier(r.at(2)) || !multiplier(r.at(3)) || (!font && !barcodeIds.contains(id))
                || (font && id != u'9' && r.mid(4, 3) != u"000")) {
                s.error = QStringLiteral("bad record: %1").arg(QString::fromLatin1(line));
                break;
            }
            // The letter's case makes no difference to the name: F and f are both EAN-13, E and e
            // both CODE-128.
            const QString kind = font                         ? QStringLiteral("TEXT")
                                 : (id == u'F' || id == u'f') ? QStringLiteral("EAN-13")
                                 : (id == u'E' || id == u'e') ? QStringLiteral("CODE-128")
                                                              : QStringLiteral("BARCODE-") + id;
            // The row comes first in the record but is the y coordinate, so the two are swapped
            // here: the record above gives x 20, y 50. The data is the rest of the line, without
            // quotes or escapes.
            s.fields << LabelField{kind, decode(line.mid(15), table), r.mid(11, 4).toInt(), r.mid(7, 4).toInt(), false};
            continue;
        }
        s.commands << QString(first);
        if (!formatting.contains(first)) {
            s.error = QStringLiteral("unknown formatting command: %1").arg(QString::fromLatin1(line));
            break;
        }
        const QString rest = QString::fromLatin1(line.mid(1));
        bool ok = true;
        if (first == u'E') {
            ok = rest.isEmpty();
            // E prints and closes the format, so a Q has to come before it; Q0003 followed by E
            // adds 3 labels. What follows needs a new <STX>L.
            s.labels += quantity;
            format = false;
        } else if (first == u'Q') {
            // The quantity is written with leading zeros, at least four characters in all, so Q3
            // is refused.
            ok = rest.size() >= 4 && isInt(rest, &quantity) && quantity >= 1;
        } else if (first == u'D') {
            // Two digits, the first 1 or 2 and the second 1 to 3, as in D11.
            ok = rest.size() == 2 && (rest.at(0) == u'1' || rest.at(0) == u'2') && (rest.at(1) >= u'1' && rest.at(1) <= u'3');
        } else if (first == u'H') {
            int heat = -1;
            // Two characters from 00 to 30; one digit alone is refused.
            ok = rest.size() == 2 && isInt(rest, &heat) && heat >= 0 && heat <= 30;
        } else if (first == u'C' || first == u'R') {
            ok = rest.size() == 4 && isInt(rest);
        } else if (first == u'm' || first == u'n') {
            ok = rest.isEmpty();
        }
        if (!ok) {
            s.error = QStringLiteral("bad %1: %2").arg(first).arg(QString::fromLatin1(line));
            break;
        }
    }
    // Without the closing E the last format prints nothing, so a truncated stream is reported even
    // though each of its lines was valid. An earlier error keeps its own message.
    if (s.error.isEmpty() && format) s.error = QStringLiteral("format not closed by E");
    return s;
}

} // namespace zorv::test
