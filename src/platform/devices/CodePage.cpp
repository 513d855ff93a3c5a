/*
 * Converts text to and from the single-byte character tables of printers. The upper half of a
 * table is read through iconv on the first use of its code page and cached; decodeText then
 * indexes it by byte and encodeText searches its reverse map. ASCII passes straight through in
 * both directions. For a character the table lacks, encodeText tries a plain sign, then the base
 * letter, and finally writes '?'.
 */
#include "platform/devices/CodePage.h"

#include <QHash>
#include <QRegularExpression>

#include <iconv.h>

#include <array>
#include <mutex>

namespace zorv::devices {

namespace {

const char* iconvName(CodePage page)
{
    switch (page) {
    case CodePage::Pc437: return "CP437";
    case CodePage::Pc850: return "CP850";
    case CodePage::Pc858: return "CP858";
    case CodePage::Pc860: return "CP860";
    case CodePage::Wpc1252: return "CP1252";
    case CodePage::Pc852: return "CP852";
    case CodePage::Wpc1250: return "CP1250";
    }
    return "CP850";
}

// Bytes 0x80-0xFF of a table and the characters they stand for, read once from the C
// library's converter (0 where the table leaves a byte undefined).
struct Table {
    std::array<char16_t, 128> upper{};
    QHash<char16_t, char> reverse;
};

Table buildTable(CodePage page)
{
    Table t;
    // Naming the byte order keeps a byte order mark out of the output. The bytes are read directly
    // as char16_t, which relies on a little-endian host.
    iconv_t cd = iconv_open("UTF-16LE", iconvName(page));
    // Without a converter the table stays empty and is cached that way: "é" is then encoded as
    // "e", and upper bytes decode to the replacement character.
    if (cd == iconv_t(-1)) return t;
    for (int b = 0x80; b <= 0xFF; ++b) {
        char in = char(b);
        char16_t out[2] = {0, 0};
        char* inp = &in;
        size_t inLeft = 1;
        char* outp = reinterpret_cast<char*>(out);
        size_t outLeft = sizeof(out);
        // Resets the converter, so a byte that failed leaves no state behind for the next one.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        // Accepts a byte only if it gave exactly one UTF-16 unit, 2 of the 4 output bytes.
        if (iconv(cd, &inp, &inLeft, &outp, &outLeft) != size_t(-1) && outLeft == sizeof(out) - 2) {
            t.upper[size_t(b - 0x80)] = out[0];
            t.reverse.insert(out[0], char(b));
        }
    }
    iconv_close(cd);
    return t;
}

const Table& table(CodePage page)
{
    // Indexed by the enum's value, so both arrays must grow when a CodePage is added. After
    // call_once a table is only read, and threads can share the reference without a lock.
    static std::array<Table, 7> tables;
    static std::array<std::once_flag, 7> once;
    const size_t i = size_t(page);
    std::call_once(once[i], [&] { tables[i] = buildTable(page); });
    return tables[i];
}

// Returns 0 when there is no plain form.
char plainSign(char16_t u)
{
    switch (u) {
    case 0x2010:
    case 0x2011:
    case 0x2012:
    case 0x2013:
    case 0x2014:
    case 0x2212: return '-';
    case 0x2018:
    case 0x2019:
    case 0x201A: return '\'';
    case 0x201C:
    case 0x201D:
    case 0x201E: return '"';
    case 0x00A0: return ' ';
    default: return 0;
    }
}

} // namespace

QByteArray encodeText(const QString& text, CodePage page)
{
    const Table& t = table(page);
    QByteArray out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80) {
            out += char(u);
            continue;
        }
        // The table comes first, so a curly quote keeps its own byte on 1252 and turns plain only
        // where the table lacks it.
        if (const auto it = t.reverse.constFind(u); it != t.reverse.constEnd()) {
            out += it.value();
            continue;
        }
        // Typographic signs the tables lack, as their plain forms.
        if (const char plain = plainSign(u)) {
            out += plain;
            continue;
        }
        // Without its accent: the first character of the canonical decomposition.
        const QString base = QString(c).normalized(QString::NormalizationForm_D);
        // "Ã" decomposes into "A" and a combining tilde, and only the "A" is used. A character
        // that does not decompose gives b == u and ends as '?'.
        const char16_t b = base.isEmpty() ? 0 : base.at(0).unicode();
        if (b != u && b < 0x80 && b != 0) {
            out += char(b);
        } else if (const auto it2 = t.reverse.constFind(b); b != u && it2 != t.reverse.constEnd()) {
            out += it2.value();
        } else {
            out += '?';
        }
    }
    return out;
}

QString decodeText(const QByteArray& bytes, CodePage page)
{
    const Table& t = table(page);
    QString out;
    out.reserve(bytes.size());
    for (const char ch : bytes) {
        // char may be signed; without the cast, upper bytes could turn negative and pass the ASCII
        // test.
        const unsigned char b = static_cast<unsigned char>(ch);
        if (b < 0x80)
            out += QChar(b);
        else
            out += t.upper[b - 0x80] ? QChar(t.upper[b - 0x80]) : QChar(QChar::ReplacementCharacter);
    }
    return out;
}

bool codePageFromName(const QString& name, CodePage* page)
{
    static const QRegularExpression prefix(QStringLiteral("^(WPC|CP|PC|IBM)[-_ ]?"), QRegularExpression::CaseInsensitiveOption);
    QString n = name.trimmed();
    n.remove(prefix);
    static const QHash<QString, CodePage> names = {
        {QStringLiteral("437"), CodePage::Pc437},    {QStringLiteral("850"), CodePage::Pc850},
        {QStringLiteral("858"), CodePage::Pc858},    {QStringLiteral("860"), CodePage::Pc860},
        {QStringLiteral("1252"), CodePage::Wpc1252}, {QStringLiteral("852"), CodePage::Pc852},
        {QStringLiteral("1250"), CodePage::Wpc1250},
    };
    const auto it = names.constFind(n);
    // An unknown name leaves *page as it was. A null page is allowed, to test a name only.
    if (it == names.constEnd()) return false;
    if (page) *page = it.value();
    return true;
}

} // namespace zorv::devices
