#pragma once
// The party fields of the NF-e layout (emitter, addressee, carrier) as the register records
// carry them, and the two conversions the loaders share.
#include <QString>

namespace zorv::db {
class Query;
} // namespace zorv::db

struct TParteNFe {
    QString CNPJCPF;
    QString idEstrangeiro;
    QString xNome;
    QString xLgr;
    QString nro;
    QString xCpl;
    QString xBairro;
    int cMun = 0; // IBGE municipality code
    QString xMun;
    int cUF = 0;
    QString UF;
    int CEP = 0; // the CEP's digits as a number: write it with 8 digits
    int cPais = 1058;
    QString xPais = QStringLiteral("BRASIL");
    QString fone;
    int indIEDest = 0;
    QString IE;
    QString ISUF;
    QString IM;
    QString email;

    // The party columns of a supplier or carrier row (texts as stored); the document is the
    // caller's.
    void CarregarEndereco(const zorv::db::Query& q);
};

// The CPF/CNPJ written as the document validator writes it: the text reduced to its letters
// and digits; 11 characters in the CPF mask, 14 in the CNPJ mask (letters kept, for the
// alphanumeric CNPJ); any other length: the text as given.
QString FormatarCPFCNPJ(const QString& aDocumento);
// The letters (upper case) and digits of a document, as the loaders compare it.
QString DocumentoSemMascara(const QString& aDocumento);
// The digits of a CEP as a number; 0 when it has none.
int CEPNumero(const QString& aCEP);
