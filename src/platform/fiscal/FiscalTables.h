#pragma once
// Tables the program ships under share/fiscal (see FiscalPaths), read once:
//   ufs.csv               states: abbreviation, IBGE code (cUF), name
//   nfce-qrcode-urls.csv  per state and environment: the NFC-e QR-code address and the
//                         consultation address printed as urlChave
//   reference/cfop.csv    the official CFOP table: code and description
// Their sources and the points where sources disagree are in SOURCES.md of the fiscal data.
#include <QDate>
#include <QList>
#include <QString>

namespace zorv::fiscal::FiscalTables {

// "SP" -> 35; 0 for an unknown abbreviation (case-insensitive).
int ufCode(const QString& abbreviation);
// 35 -> "SP"; "" when unknown.
QString ufAbbreviation(int code);

// The NFC-e addresses of a state (by its IBGE code) and environment (tpAmb: 1 production,
// 2 homologation). Throws FiscalError when the table has no row for them.
QString nfceQrCodeUrl(int cUF, int tpAmb);
QString nfceUrlChave(int cUF, int tpAmb);

// The description of a CFOP in the official table; "" when the table has no such code. Throws
// FiscalError when the table cannot be read.
QString cfopDescription(int code);
// Every code of the official CFOP table, in ascending order.
QList<int> cfopCodes();
// The last day the shipped CFOP table was in force (its sources file, reference/SOURCES.md,
// says why): a code created after it is not in the table. Changed with the table.
QDate cfopTableInForceUntil();

} // namespace zorv::fiscal::FiscalTables
