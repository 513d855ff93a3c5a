#pragma once
// Documents for the printing tests: NFC-e and NF-e signed with the fiscal tests' certificate,
// with accented descriptions that are all different, as the authority would return them
// (nfeProc with its protocol) or as issued in contingency. Making one sets this process's time
// zone to São Paulo's, so printed local times are known.
#include "platform/fiscal/NFeDocument.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace zorv::report::fixture {

struct PrintedDocument {
    QByteArray xml; // the file's bytes (XML declaration included)
    fiscal::NFe nfe; // the document as signed
    QString key, qrCode, urlChave;
    QString nProt; // "" in contingency
    QStringList descriptions;
};

// An authorised NFC-e of `items` items (10,50 each; paid 5,00 over the total in cash).
PrintedDocument authorisedNfce(int items = 10);
// The same sale issued offline (tpEmis 9), with or without an identified consumer.
PrintedDocument contingencyNfce(int items, bool identifiedConsumer);
// An authorised NF-e with `items` items, carrier, volumes, one invoice, additional data.
PrintedDocument authorisedNfe(int items);

// The description of item n as the fixtures write it.
QString description(int n);

// Under ZORV_FISCAL_OUT, writes the XML and the printed output side by side.
void keep(const QString& baseName, const PrintedDocument& doc, const QByteArray& pdf, const char* suffix = ".pdf");

} // namespace zorv::report::fixture
