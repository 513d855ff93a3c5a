#pragma once
// Where the fiscal layer finds the data the program ships: the official XML schemas, the
// tables under share/fiscal (NFC-e QR-code addresses, states, web-service addresses...) and
// the ICP-Brasil root certificates.
//
// Schemas, first folder that holds nfe_v4.00.xsd:
//   1. the folder set with setSchemasDir() (a company's own setting, if ever configured);
//   2. <data root>/Schemas/NFe, the folder the old program used ("C:\Zorv\Schemas\NFe"), so a
//      shop can drop in newer official schemas without a new program;
//   3. the share folders below, sub-folder schemas/nfe.
// Tables, first share folder that holds the file, sub-folder fiscal/:
//   <executable dir>/../share/zorv, <executable dir>/share, $ZORV_SOURCE_DIR/share and the
//   source tree this program was built from (running from the build tree).
// Failing all, FiscalError with the folders that were searched.
#include <QString>
#include <QStringList>

namespace zorv::fiscal::FiscalPaths {

QString schemasDir();
void setSchemasDir(const QString& dir); // empty: back to the search above
// The full path of a file under share/fiscal.
QString dataFile(const QString& name);
// The root certificates of ICP-Brasil the program ships (share/fiscal/icp-brasil, one PEM
// file): the authorities signatures are checked against, and the tax authority's servers,
// when no other list is configured.
QString icpBrasilRoots();
// The share folders in search order (existing or not).
QStringList shareDirs();

} // namespace zorv::fiscal::FiscalPaths
