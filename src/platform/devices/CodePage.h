#pragma once
// The character tables a receipt or label printer prints with. Text reaches the printer as
// bytes of its table: Portuguese letters exist in all of these but PC437, which lacks ã, õ and
// most capital accented letters, and the two Latin 2 tables (PC852, 1250), which lack ã and õ.
// A character the table lacks is printed without its accent ("Ã" -> "A" on PC437); one
// without a base letter there becomes "?".
#include <QByteArray>
#include <QString>

namespace zorv::devices {

enum class CodePage {
    Pc437, // IBM PC (US)
    Pc850, // IBM PC multilingual
    Pc858, // PC850 with the euro sign
    Pc860, // IBM PC Portuguese
    Wpc1252, // Windows Latin 1
    Pc852, // IBM PC Latin 2 (label printers)
    Wpc1250, // Windows Latin 2 (label printers)
};

// The text in the table's bytes (line breaks and other ASCII as they are).
QByteArray encodeText(const QString& text, CodePage page);
// Bytes of the table back to text (0x00-0x7F as ASCII).
QString decodeText(const QByteArray& bytes, CodePage page);

// "PC850", "CP1252"... as the terminal setting PAGINA_CODIGO may name a table
// (case-insensitive; "CP", "PC", "IBM" and "WPC" prefixes alike). False when unknown.
bool codePageFromName(const QString& name, CodePage* page);

} // namespace zorv::devices
