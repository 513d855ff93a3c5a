#pragma once
// Why an item cannot be written in a fiscal document (NF-e or NFC-e), checked before a
// number is taken: its ICMS, PIS and COFINS codes, its NCM and, with the tax reform, its
// IBS/CBS and IS classification. Each answer is the reason in Portuguese, "" when the item
// can be written; the caller puts the item in front ("Item 1 - Produto: ...\r\n\r\n").
#include <QString>
#include <optional>

class TVerificacaoFiscal {
public:
    TVerificacaoFiscal() = delete;

    // aSimples: the company's regime takes CSOSN codes. aDocumento names the document in the
    // messages ("NF-e", "NFC-e").
    static QString CodigosItem(bool aSimples, std::optional<int> aCst, std::optional<int> aCsosn, std::optional<int> aCstPis,
                               std::optional<int> aCstCofins, const QString& aNcm, const QString& aDocumento);

    // The fuel group of an item whose operation is a fuel's (fiscal::isFuelCfop, or the sale's
    // CFOP 5656/6656): the product's ANP code, of nine digits.
    static QString Combustivel(const QString& aCodigoAnp, int aCfop, const QString& aDocumento);

    // The reform's codes of an item that carries IBS/CBS (a rate above 0) or IS: the CST of
    // the official CST list and a cClassTrib the official classification table holds for it;
    // the IS code and class of three and six digits.
    static QString Reforma(bool aTemIbsCbs, const QString& aCstIbsCbs, const QString& aClassTrib, bool aTemIs,
                           const QString& aCstIs, const QString& aClassTribIs);
};
