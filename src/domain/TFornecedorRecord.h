#pragma once
// A supplier (CAD_FORNECEDOR) and a carrier (CAD_TRANSPORTADORA) in the party fields of the
// NF-e layout, as the purchase import reads them. Loaders query by parameters; their texts are
// taken as stored; database errors are raised.
#include "domain/TParteNFe.h"

#include "platform/core/Money.h"

namespace zorv::db {
class Connection;
} // namespace zorv::db

struct TTransporta : TParteNFe {
    int IDTransp = 0;
    int qVol = 0; // volumes
    zorv::Money pesoL; // net weight

    // The carrier by its code; 0 runs nothing. Not found: the record is left as it was.
    void GetByID(zorv::db::Connection& aConexao, int aIDTransp);
    // The carrier whose CPF_CNPJ, without its mask, is the document's; CNPJCPF is then the
    // argument in its mask. Empty runs nothing; not found leaves the record as it was.
    void GetByCNPJ(zorv::db::Connection& aConexao, const QString& sCNPJ);
    void Limpar() { *this = TTransporta(); }
};

struct TFornecedorRecord : TParteNFe {
    int IDFornec = 0;
    TTransporta Transporta; // never loaded by the supplier loaders

    // The supplier whose CPF_CNPJ, without its mask, is the document's ("12345678000195" and
    // "12.345.678/0001-95" find the same row); CNPJCPF is the argument in its mask. The record
    // is cleared first; an empty document runs nothing.
    void GetByCNPJ(zorv::db::Connection& aConexao, const QString& sCNPJ);
    // The supplier by its code, CNPJCPF the stored document in its mask. Cleared first; 0 runs
    // nothing.
    void GetByID(zorv::db::Connection& aConexao, int aIDFornecedor);
    void Limpar() { *this = TFornecedorRecord(); }
};
