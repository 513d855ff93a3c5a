#pragma once
// The approximate tax burden of an NCM (a CAD_IBPT row): federal, state and municipal rates,
// the federal one by the product's origin. Read by the sale items and the fiscal documents.
#include "platform/core/Money.h"

#include <QString>

namespace zorv::db {
class Connection;
} // namespace zorv::db

struct TIBPT {
    QString NCM; // CAD_IBPT.ID, trimmed
    QString EXTIPI; // CAD_IBPT.EXTIPI, trimmed
    zorv::Money ALiquotaFederal; // ALIQ_NACIONAL (origins 0, 3, 4, 5) or ALIQ_IMPORTADO
    zorv::Money AliquotaEstadual; // ALIQ_ESTADUAL
    zorv::Money AliquotaMunicipal; // ALIQ_MUNICIPAL

    // Loads the row of the NCM and EX TIPI. The NCM is compared by its digits ("2106.90.10"
    // finds "21069010") and an empty EX TIPI matches an empty or NULL one. When no row matches
    // the record keeps what it held (callers pass a cleared one). Database errors are raised.
    void GetIBPT(zorv::db::Connection& aConexao, const QString& aNCM, const QString& aExTipi, int aOrigem);
    void Limpar() { *this = TIBPT(); }
};
