/*
 * Splits delimited text into records and decodes Windows-1252 bytes into text. CsvReader owns its
 * text and moves m_pos forward by one record per call to next, scanning character by character
 * with a flag for being inside quotes. Each record read also leaves its bounds, starting line and
 * broken flag in the members, from which the other methods answer.
 */
#include "Csv.h"

namespace zorv {

QString decodeWindows1252(const QByteArray& bytes)
{
    // 0x80-0x9F; 0 where the code page defines no character.
    static constexpr char16_t high[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                                          0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                          0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    // Each byte gives exactly one QChar, so the loop fills the whole uninitialized buffer.
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* d = out.data();
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        const char16_t m = (b >= 0x80 && b <= 0x9F) ? high[b - 0x80] : 0;
        *d++ = QChar(m ? m : char16_t(b));
    }
    return out;
}

CsvReader::CsvReader(QString text, QChar separator) : m_text(std::move(text)), m_sep(separator) {}

bool CsvReader::next(QStringList& fields)
{
    fields.clear();
    m_broken = false;
    const qsizetype n = m_text.size();
    if (m_pos >= n) return false;
    m_recordStart = m_pos;
    m_recordLine = m_line;
    QString field;
    bool quoted = false; // inside a quoted part
    qsizetype i = m_pos;
    for (;;) {
        if (i >= n) {
            m_broken = quoted;
            // The last record needs no line end. A text that does end in a line break gives no
            // extra empty record, because the next call stops at the position test above.
            fields << field;
            m_recordEnd = i;
            m_pos = i;
            return true;
        }
        const QChar c = m_text.at(i);
        if (quoted) {
            if (c == u'"') {
                if (i + 1 < n && m_text.at(i + 1) == u'"') {
                    field += u'"';
                    i += 2;
                    continue;
                }
                quoted = false;
                ++i;
                continue;
            }
            if (c == u'\n') ++m_line;
            if (c == u'\r' && i + 1 < n && m_text.at(i + 1) == u'\n') {
                // Only the CR is skipped here; the next turn appends the LF and counts the line.
                ++i; // a CRLF inside a quoted field is kept as LF
                continue;
            }
            field += c;
            ++i;
            continue;
        }
        // A quote opens a quoted part only while the field is empty, so ab"c keeps its quote as
        // plain text.
        if (c == u'"' && field.isEmpty()) {
            quoted = true;
            ++i;
        } else if (c == m_sep) {
            fields << field;
            field.clear();
            ++i;
        } else if (c == u'\n' || c == u'\r') {
            // A blank line is not skipped: it gives a record with one empty field.
            fields << field;
            m_recordEnd = i;
            if (c == u'\r' && i + 1 < n && m_text.at(i + 1) == u'\n') ++i;
            m_pos = i + 1;
            ++m_line;
            return true;
        } else {
            field += c;
            ++i;
        }
    }
}

QString CsvReader::rawRecord() const
{
    return m_text.mid(m_recordStart, m_recordEnd - m_recordStart);
}

} // namespace zorv
