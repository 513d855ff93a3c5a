#pragma once
// Delimited text files: a reader of records whose fields are separated by one character
// and optionally enclosed in double quotes (a quote inside a quoted field is written
// twice; a quoted field may hold the separator and line breaks). Lines end in LF or CRLF.
// And the Windows-1252 decoding that files made on Windows need.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace zorv {

// Windows-1252 bytes to text. Unlike Latin-1, 0x80-0x9F are the typographic characters
// (0x85 "…", 0x93 "“", 0x96 "–"); the five bytes the code page leaves undefined map to the
// control characters of the same number.
QString decodeWindows1252(const QByteArray& bytes);

class CsvReader {
public:
    CsvReader(QString text, QChar separator);

    // The next record's fields; false at the end of the text. A record with an unclosed
    // quote ends at the end of the text and is flagged by lastRecordBroken().
    bool next(QStringList& fields);
    // Line number (1-based) where the last record read starts.
    int lineNumber() const { return m_recordLine; }
    // The text of the last record as it stands in the file (without its line end).
    QString rawRecord() const;
    bool lastRecordBroken() const { return m_broken; }

private:
    QString m_text;
    QChar m_sep;
    qsizetype m_pos = 0;
    qsizetype m_recordStart = 0;
    qsizetype m_recordEnd = 0;
    int m_line = 1;
    int m_recordLine = 0;
    bool m_broken = false;
};

} // namespace zorv
