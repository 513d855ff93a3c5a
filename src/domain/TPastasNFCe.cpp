/*
 * Lists and creates the NFC-e folders from one table, so both calls cover the same paths;
 * reordering the table changes the positions callers read by.
 */
#include "domain/TPastasNFCe.h"

#include "platform/core/DataRoot.h"

namespace {
const char* const Pastas[] = {"Schemas/NFe", "NFCe/Inutilizadas", "NFCE/GERADAS", "NFCe/Eventos",
                              "NFCe/Salvar", "NFCe/PDF",          "Log/NFCe"};
} // namespace

QStringList PastasNFCe()
{
    QStringList r;
    for (const char* p : Pastas) r << zorv::DataRoot::path(QString::fromLatin1(p));
    return r;
}

void CriarPastasNFCe()
{
    for (const char* p : Pastas) zorv::DataRoot::ensure(QString::fromLatin1(p));
}
