/*
 * Reads and edits ini text one call at a time. A reading call loads the file into lines, takes the
 * first block of the section and the first line of the key in it, and converts the raw text or
 * returns the caller's default. The typed writing calls turn their value into text and hand it to
 * writeString, which loads the lines, changes or adds what it must and replaces the file through
 * save. Between calls an object holds only the file name and the access mode, so a change made to
 * the file by others is seen by the next call.
 */
#include "platform/core/IniFile.h"

#include "platform/core/Exceptions.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <QStringDecoder>

#include <cmath>
#include <optional>

namespace zorv {

namespace {

// Written by writeDateTime and tried first by readDateTime, so the two must stay in step. It has
// no milliseconds, so these are lost in a round trip.
const QString DateTimeFormat = QStringLiteral("dd/MM/yyyy hh:mm:ss");

// Windows-1252 differs from Latin-1 only in 0x80..0x9F. The five unassigned bytes map to the
// C1 control of the same number, as Windows itself converts them.
QString decodeWindows1252(const QByteArray& bytes)
{
    // Indexed by the byte minus 0x80: byte 0x85 takes entry 5, which is 0x2026.
    static const char16_t high[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
    };
    // One byte gives exactly one UTF-16 unit, so the final size is known and the loop fills every
    // position left uninitialized here.
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* dst = out.data();
    for (const char c : bytes) {
        // Plain char may be signed; without the cast a byte such as 0xE9 would be negative and
        // miss both the range test and its Latin-1 value.
        const auto b = static_cast<unsigned char>(c);
        *dst++ = (b >= 0x80 && b < 0xA0) ? QChar(high[b - 0x80]) : QChar(b);
    }
    return out;
}

// The file as lines, without their endings.
struct Document {
    QStringList lines;
    // Stays so for a new file and for one that has no line break at all.
    QString lineEnding = QStringLiteral("\r\n");
    // Remembered so that save puts the mark back.
    bool utf8Bom = false;
};

[[noreturn]] void throwWriteError(const QString& fileName, const QString& reason)
{
    throw InOutError(QStringLiteral("Não foi possível gravar o arquivo '%1': %2").arg(fileName, reason));
}

// A missing file is an empty document. A file that exists but cannot be read is also empty
// when only reading (the defaults apply, as with the Windows functions), and an error when the
// document is going to be written back, so that it is never replaced by a near-empty file.
Document load(const QString& fileName, bool forWriting)
{
    Document doc;
    QFile file(fileName);
    if (!file.exists()) return doc;
    if (!file.open(QIODevice::ReadOnly)) {
        if (forWriting) throwWriteError(fileName, file.errorString());
        return doc;
    }
    QByteArray bytes = file.readAll();
    // A read that fails midway returns only the bytes obtained so far; saving those would cut the
    // rest of the file off.
    if (file.error() != QFileDevice::NoError && forWriting) throwWriteError(fileName, file.errorString());
    file.close();

    // Dropped here so that the Windows-1252 fallback cannot turn the mark into characters in front
    // of the first line, which would then no longer start with '['.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        doc.utf8Bom = true;
        bytes.remove(0, 3);
    }
    // Stateless makes a sequence cut short at the end of the file an error instead of something to
    // be completed by a later call. A single invalid byte sends the whole file to Windows-1252, so
    // one file never mixes the two decodings.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError()) text = decodeWindows1252(bytes);

    // One "\r\n" anywhere decides for the whole file, so a file with mixed endings is written back
    // with "\r\n" throughout.
    if (text.contains(QLatin1String("\r\n")))
        doc.lineEnding = QStringLiteral("\r\n");
    else if (text.contains(u'\n'))
        doc.lineEnding = QStringLiteral("\n");

    if (!text.isEmpty()) {
        doc.lines = text.split(u'\n');
        // "a\nb\n" splits into "a", "b" and "", and the last one is no line. Without this, each
        // save would add a blank line at the end.
        if (doc.lines.last().isEmpty()) doc.lines.removeLast(); // the ending of the last line
        for (QString& line : doc.lines) {
            if (line.endsWith(u'\r')) line.chop(1);
        }
    }
    return doc;
}

void save(const QString& fileName, const Document& doc, IniFile::Access access)
{
    QByteArray bytes;
    if (doc.utf8Bom) bytes = "\xEF\xBB\xBF";
    const QByteArray ending = doc.lineEnding.toLatin1();
    // Every line gets an ending, the last one too, even if the file had none there.
    for (const QString& line : doc.lines) {
        bytes += line.toUtf8();
        bytes += ending;
    }
    // QSaveFile writes to a temporary file, so the old contents stay in place until commit
    // succeeds, whatever fails before it.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) throwWriteError(fileName, file.errorString());
    // The new file replaces the old one by a rename, so its own mode is the one that counts; it
    // is set before anything is written to it.
    if (access == IniFile::Access::OwnerOnly && !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        // Taken before cancelWriting, which sets an error of its own.
        const QString reason = file.errorString();
        file.cancelWriting();
        throwWriteError(fileName, reason);
    }
    // A short write counts as a failure too, as on a full disk.
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        throwWriteError(fileName, reason);
    }
    if (!file.commit()) throwWriteError(fileName, file.errorString());
}

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// "[Name]" -> Name. A missing ']' takes the rest of the line.
std::optional<QString> sectionHeader(const QString& line)
{
    // Text after the ']' is ignored: "[Rede] x" gives "Rede". "[]" gives an empty name, not
    // nullopt, so it still ends the section before it.
    const QString t = line.trimmed();
    if (!t.startsWith(u'[')) return std::nullopt;
    qsizetype end = t.indexOf(u']');
    if (end < 0) end = t.size();
    return t.mid(1, end - 1).trimmed();
}

// As entry() returns it, the key is never empty and keeps the spelling of the file; the value may
// be empty.
struct Entry {
    QString key;
    QString value;
};

// "key = value" -> {key, value}, both trimmed. Comments, blank lines and lines without '='
// are not entries.
std::optional<Entry> entry(const QString& line)
{
    const QString t = line.trimmed();
    // A line such as "[a]=b" is left to sectionHeader, so no line is both a header and an entry.
    if (t.isEmpty() || t.startsWith(u';') || t.startsWith(u'[')) return std::nullopt;
    // The first '=' splits, so "url=a=b" has the key "url" and the value "a=b".
    const qsizetype eq = t.indexOf(u'=');
    if (eq <= 0) return std::nullopt;
    Entry e{t.left(eq).trimmed(), t.mid(eq + 1).trimmed()};
    if (e.key.isEmpty()) return std::nullopt;
    return e;
}

// The lines [begin, end) of a section block, header excluded.
struct Block {
    // With no section found, begin and end are both 0 and a loop over the block runs zero times;
    // readSection and readSectionValues rely on this and don't test found().
    qsizetype header = -1;
    qsizetype begin = 0;
    qsizetype end = 0;
    bool found() const { return header >= 0; }
};

// Returns the first block named `section` at or after line `from`; the search must not start
// inside a block whose lines matter, as only a header opens one.
Block findSection(const QStringList& lines, const QString& section, qsizetype from = 0)
{
    Block block;
    for (qsizetype i = from; i < lines.size(); ++i) {
        const auto name = sectionHeader(lines[i]);
        if (!name) continue;
        // Tested before the name, so any header closes the block, even a repeated one with the
        // same name. The lines under that second header form a block of their own.
        if (block.found()) {
            block.end = i;
            return block;
        }
        if (sameName(*name, section)) {
            block.header = i;
            block.begin = i + 1;
        }
    }
    // The last section of the file has no header after it and runs to the end.
    if (block.found()) block.end = lines.size();
    return block;
}

// Index of the first line of `key` in the block, or -1.
qsizetype findKey(const QStringList& lines, const Block& block, const QString& key)
{
    for (qsizetype i = block.begin; i < block.end; ++i) {
        const auto e = entry(lines[i]);
        if (e && sameName(e->key, key)) return i;
    }
    return -1;
}

// Nullopt means that the file, section or key is absent; "key=" gives an empty string instead. The
// typed readers build on this difference.
std::optional<QString> lookup(const QString& fileName, const QString& section, const QString& key)
{
    const Document doc = load(fileName, false);
    const Block block = findSection(doc.lines, section.trimmed());
    if (!block.found()) return std::nullopt;
    const qsizetype i = findKey(doc.lines, block, key.trimmed());
    if (i < 0) return std::nullopt;
    // Never null here, because findKey only returns lines that entry() accepts.
    return entry(doc.lines[i])->value;
}

// A '\n' inside a name or value would become two lines at the next load, and the second could pass
// for another key or section.
bool hasLineBreak(const QString& s)
{
    return s.contains(u'\n') || s.contains(u'\r');
}

// Refuses names that would not read back the same: "a]b" would be written as "[a]b]" and found as
// "a". Reading calls skip this check and simply find nothing.
QString checkedSection(const QString& section)
{
    const QString s = section.trimmed();
    if (s.isEmpty() || s.contains(u']') || hasLineBreak(s))
        throw ArgumentError(QStringLiteral("Nome de seção inválido: '%1'").arg(section));
    return s;
}

// Each refused form would be read as something else: '=' would move the split, a leading '[' would
// make a header and a leading ';' a comment.
QString checkedKey(const QString& key)
{
    const QString k = key.trimmed();
    if (k.isEmpty() || k.contains(u'=') || k.startsWith(u'[') || k.startsWith(u';') || hasLineBreak(k))
        throw ArgumentError(QStringLiteral("Nome de chave inválido: '%1'").arg(key));
    return k;
}

// Decimal integer with an optional sign and nothing else, in the int range.
std::optional<int> parseInteger(const QString& text)
{
    qsizetype i = (text.startsWith(u'-') || text.startsWith(u'+')) ? 1 : 0;
    // Refuses an empty text and a lone sign.
    if (i >= text.size()) return std::nullopt;
    for (; i < text.size(); ++i) {
        if (text[i] < u'0' || text[i] > u'9') return std::nullopt;
    }
    bool ok = false;
    // With the form already checked, this only settles the range: "2147483648" passes the loop and
    // fails here.
    const int v = text.toInt(&ok, 10);
    if (!ok) return std::nullopt;
    return v;
}

} // namespace

IniFile::IniFile(QString fileName, Access access) : m_fileName(std::move(fileName)), m_access(access) {}

bool IniFile::exists() const
{
    // False for a folder of that name, which makes eraseSection and deleteKey return without
    // trying to open it.
    return QFileInfo(m_fileName).isFile();
}

QString IniFile::readString(const QString& section, const QString& key, const QString& defaultValue) const
{
    return lookup(m_fileName, section, key).value_or(defaultValue);
}

int IniFile::readInteger(const QString& section, const QString& key, int defaultValue) const
{
    const auto text = lookup(m_fileName, section, key);
    if (!text) return defaultValue;
    return parseInteger(*text).value_or(defaultValue);
}

bool IniFile::readBool(const QString& section, const QString& key, bool defaultValue) const
{
    const auto text = lookup(m_fileName, section, key);
    if (!text) return defaultValue;
    const auto v = parseInteger(*text);
    return v ? *v != 0 : defaultValue;
}

double IniFile::readFloat(const QString& section, const QString& key, double defaultValue) const
{
    const auto text = lookup(m_fileName, section, key);
    if (!text || text->isEmpty()) return defaultValue;
    QString t = *text;
    // A comma alone is the decimal separator, so "1,234" reads as 1.234. With both signs present,
    // as in "1.234,5", the text is refused rather than guessed at.
    if (t.contains(u',')) {
        if (t.contains(u'.')) return defaultValue;
        t.replace(u',', u'.');
    }
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok && std::isfinite(v) ? v : defaultValue;
}

Money IniFile::readMoney(const QString& section, const QString& key, Money defaultValue) const
{
    const auto text = lookup(m_fileName, section, key);
    if (!text) return defaultValue;
    // The comma alone picks the notation: "1.234,56" is 1234.56, but "1.234" has no comma and is
    // read as 1.234, not as 1234.
    const bool brazilian = text->contains(u',');
    return Money::tryParse(*text, !brazilian).value_or(defaultValue);
}

QDateTime IniFile::readDateTime(const QString& section, const QString& key, const QDateTime& defaultValue) const
{
    const auto text = lookup(m_fileName, section, key);
    if (!text) return defaultValue;
    // The whole text must match a format, so trailing text makes all three fail. A date alone gets
    // the time 00:00:00.
    static const QString formats[] = {DateTimeFormat, QStringLiteral("dd/MM/yyyy hh:mm"), QStringLiteral("dd/MM/yyyy")};
    for (const QString& format : formats) {
        const QDateTime v = QDateTime::fromString(*text, format);
        if (v.isValid()) return v;
    }
    return defaultValue;
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value)
{
    // All arguments are checked before the file is loaded, so a bad one leaves it untouched. The
    // value is written as given, but spaces around it are gone when it is read back.
    const QString s = checkedSection(section);
    const QString k = checkedKey(key);
    if (hasLineBreak(value)) throw ArgumentError(QStringLiteral("O valor da chave '%1' não pode ter quebra de linha").arg(k));

    Document doc = load(m_fileName, true);
    const Block block = findSection(doc.lines, s);
    if (!block.found()) {
        // Sets the new section apart with a blank line unless the file is empty or already ends in
        // one.
        if (!doc.lines.isEmpty() && !doc.lines.last().trimmed().isEmpty()) doc.lines.append(QString());
        doc.lines.append(u'[' + s + u']');
        doc.lines.append(k + u'=' + value);
    } else if (const qsizetype i = findKey(doc.lines, block, k); i >= 0) {
        // Keep the key as the file spells it.
        doc.lines[i] = entry(doc.lines[i])->key + u'=' + value;
    } else {
        // After the section's last entry, so that comments and blank lines that lead into the
        // next section stay with it.
        qsizetype at = block.begin;
        // With no entry in the section, the new line goes right under the header, ahead of any
        // comments there.
        for (qsizetype i = block.begin; i < block.end; ++i) {
            if (entry(doc.lines[i])) at = i + 1;
        }
        doc.lines.insert(at, k + u'=' + value);
    }
    save(m_fileName, doc, m_access);
}

void IniFile::writeInteger(const QString& section, const QString& key, int value)
{
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString& section, const QString& key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::writeFloat(const QString& section, const QString& key, double value)
{
    // Refused because readFloat would answer its default for such a text.
    if (!std::isfinite(value)) throw ArgumentError(QStringLiteral("Número inválido para a chave '%1'").arg(key));
    writeString(section, key, QString::number(value, 'g', QLocale::FloatingPointShortest));
}

void IniFile::writeMoney(const QString& section, const QString& key, Money value)
{
    // Written without a comma, which is what makes readMoney take the point as decimal.
    writeString(section, key, value.toPlainString(Money::Decimals));
}

void IniFile::writeDateTime(const QString& section, const QString& key, const QDateTime& value)
{
    // A null date-time writes an empty value, which reads back as the default.
    writeString(section, key, value.isValid() ? value.toString(DateTimeFormat) : QString());
}

bool IniFile::sectionExists(const QString& section) const
{
    // A section holding only comments or blank lines counts as absent, although readSections lists
    // it.
    return !readSection(section).isEmpty();
}

bool IniFile::valueExists(const QString& section, const QString& key) const
{
    return lookup(m_fileName, section, key).has_value();
}

QStringList IniFile::readSections() const
{
    const Document doc = load(m_fileName, false);
    QStringList names;
    for (const QString& line : doc.lines) {
        const auto name = sectionHeader(line);
        // Names differing only in case count as one, and the first spelling is kept.
        if (name && !names.contains(*name, Qt::CaseInsensitive)) names.append(*name);
    }
    return names;
}

QStringList IniFile::readSection(const QString& section) const
{
    const Document doc = load(m_fileName, false);
    // Only the first block is listed, in agreement with lookup: a key that stands only in a
    // repeated block is neither listed nor readable.
    const Block block = findSection(doc.lines, section.trimmed());
    QStringList keys;
    for (qsizetype i = block.begin; i < block.end; ++i) {
        const auto e = entry(doc.lines[i]);
        if (e && !keys.contains(e->key, Qt::CaseInsensitive)) keys.append(e->key);
    }
    return keys;
}

QStringList IniFile::readSectionValues(const QString& section) const
{
    const Document doc = load(m_fileName, false);
    const Block block = findSection(doc.lines, section.trimmed());
    QStringList keys;
    QStringList values;
    for (qsizetype i = block.begin; i < block.end; ++i) {
        const auto e = entry(doc.lines[i]);
        // The first line of a repeated key wins, so the value shown is the one readString returns.
        if (e && !keys.contains(e->key, Qt::CaseInsensitive)) {
            keys.append(e->key);
            values.append(e->key + u'=' + e->value);
        }
    }
    return values;
}

void IniFile::eraseSection(const QString& section)
{
    if (!exists()) return;
    Document doc = load(m_fileName, true);
    const QString s = section.trimmed();
    bool changed = false;
    for (Block block = findSection(doc.lines, s); block.found(); block = findSection(doc.lines, s, block.header)) {
        doc.lines.remove(block.header, block.end - block.header);
        changed = true;
    }
    // Without a match the file is not rewritten, so its line endings and permissions stay as they
    // were.
    if (changed) save(m_fileName, doc, m_access);
}

void IniFile::deleteKey(const QString& section, const QString& key)
{
    if (!exists()) return;
    Document doc = load(m_fileName, true);
    // Works on the first block only, unlike eraseSection.
    Block block = findSection(doc.lines, section.trimmed());
    if (!block.found()) return;
    const QString k = key.trimmed();
    bool changed = false;
    // Repeated lines of the key go too; otherwise the next one would surface as its value.
    for (qsizetype i = findKey(doc.lines, block, k); i >= 0; i = findKey(doc.lines, block, k)) {
        doc.lines.removeAt(i);
        // The block must shrink with the list, or its range would slide over the next section's
        // header and then its keys.
        --block.end;
        changed = true;
    }
    if (changed) save(m_fileName, doc, m_access);
}

} // namespace zorv
