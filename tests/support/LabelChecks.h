#pragma once
// Label printer streams taken apart, command by command, from the languages' programming
// references (ZPL II, EPL2, PPLB, TSPL, PPLA), not with the writer's own code: every command
// must be one the language defines, the labels printed are counted (formats or images times
// their quantity), and the texts and barcodes are read back.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace zorv::test {

struct LabelField {
    QString kind; // "TEXT", "EAN-13", "CODE-128"
    QString data; // as the printer takes it (an EAN-13 without its check digit)
    int x = 0; // dots (PPLA: tenths of a millimetre, its row from the trailing edge)
    int y = 0;
    bool reverse = false;
};

struct LabelStream {
    QStringList commands; // every command met, in order ("^XA", "^FO", "N", "TEXT", "<STX>L", "1F"...)
    int formats = 0; // label images built (one per printed row)
    int labels = 0; // labels printed: formats times their quantities
    QList<LabelField> fields; // texts and barcodes, in order
    QString error; // the first unknown or malformed command; empty when sound
    // The character table the stream tells the printer to use, by its iconv name ("CP850");
    // empty when it tells none.
    QString table;

    QStringList texts() const;
    // "EAN-13:<data>" / "CODE-128:<data>", in order.
    QStringList barcodes() const;
};

// `table` is the iconv name of the character table the texts are in ("CP850").
LabelStream parseZpl(const QByteArray& bytes, const QString& table = QStringLiteral("CP850"));
// EPL2 and PPLB share their command syntax; `pplb` checks against PPLB's command list.
LabelStream parseEpl(const QByteArray& bytes, bool pplb, const QString& table = QStringLiteral("CP437"));
LabelStream parseTspl(const QByteArray& bytes, const QString& table = QStringLiteral("CP437"));
LabelStream parsePpla(const QByteArray& bytes, const QString& table = QStringLiteral("CP850"));

} // namespace zorv::test
