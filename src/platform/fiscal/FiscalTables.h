#pragma once
// Tables the program ships under share/fiscal (see FiscalPaths), read once:
//   ufs.csv               states: abbreviation, IBGE code (cUF), name
//   nfce-qrcode-urls.csv  per state and environment: the NFC-e QR-code address and the
//                         consultation address printed as urlChave
// Their sources and the points where sources disagree are in SOURCES.md of the fiscal data.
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

} // namespace zorv::fiscal::FiscalTables
