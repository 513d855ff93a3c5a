#pragma once
// The 44-character access key of an NF-e / NFC-e:
//   cUF(2) AAMM(4) CNPJ(14) mod(2) serie(3) nNF(9) tpEmis(1) cNF(8) cDV(1)
// An issuer identified by CPF writes it with three zeros in front (14 digits). An alphanumeric
// CNPJ puts letters A-Z in the issuer's first twelve places; everything else is digits. In the
// check digit a character is worth its code minus 48 (digits their value, 'A' 17).
#include <QString>
#include <QStringList>
#include <QStringView>

namespace zorv::fiscal {

struct NFe;

struct AccessKeyParts {
    int cUF = 0;
    int year = 0; // four digits (the key holds the last two)
    int month = 0;
    QString issuer; // CNPJ (14 characters) or CPF (11 digits)
    int model = 0; // 55 or 65
    int series = 0; // 0..999
    int number = 0; // nNF, 1..999999999
    int emissionType = 1; // tpEmis
    QString code; // cNF, 8 digits
};

class AccessKey {
public:
    // The modulo-11 check digit of the first 43 characters (weights 2..9 from the right; a
    // remainder of 0 or 1 gives 0). Throws ArgumentError when the text is not 43 key characters.
    static int checkDigit(QStringView first43);
    // 44 key characters with a matching check digit.
    static bool isValid(QStringView key);
    // The 44-character key with its check digit. Throws ArgumentError for a part out of range.
    static QString compose(const AccessKeyParts& parts);
    // The parts of a valid key (the issuer as its 14 characters). Throws ArgumentError for a
    // malformed key and for one whose check digit is wrong.
    static AccessKeyParts parse(QStringView key);

    // A random 8-digit cNF for the document number `number`: never the number itself
    // (written with 8 digits) and never one of the codes the tax authority refuses.
    static QString randomCode(int number);
    // True for the codes a cNF may not be: repeated digits, the runs 01234567..90123456 in
    // both directions, and the document number itself.
    static bool isForbiddenCode(QStringView code, int number);

    // Fills the key fields of a document from its own data: cNF when empty (or always with
    // `newCode`), cDV and infNFe.Id ("NFe" + key). Reads cUF, dhEmi, the issuer's CNPJ or
    // CPF, mod, serie, nNF and tpEmis. Returns the key. Throws ArgumentError when a part
    // is missing or malformed.
    static QString apply(NFe& document, bool newCode = false);
    // The parts a document's own fields give (cNF as written), for comparing with its key.
    static AccessKeyParts partsOf(const NFe& document);
    // What is wrong with a document's key (its Id): the check digit, or a part that does not
    // agree with the document's own fields (state, year and month, issuer, model, series,
    // number, emission type, code, cDV). Empty when the key is right. Portuguese texts.
    static QStringList mismatches(const NFe& document);
};

} // namespace zorv::fiscal
