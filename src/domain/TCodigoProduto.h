#pragma once
// The product a code names, as the counter and the stock count read what is typed or scanned:
// one of its barcodes (CAD_PRODUTOS_CODBARRAS or CODIGO_BARRA), its reference, its own code
// (CODIGO, a text of digits only) and, for a weighed-goods label, the product of the code the
// scale printed. A code names its product whether it is active or not, so an inactive product
// is said to be inactive and never stands in for another; a text of digits alone is a code and
// is never searched in descriptions; any other text that names nothing is left to the caller's
// search.
#include "platform/core/Money.h"

#include <QHash>
#include <QString>

#include <optional>

namespace zorv::db {
class Connection;
} // namespace zorv::db

enum class TSituacaoCodigo {
    Texto, // names no product exactly and is not a code: a text for a search
    Ativo, // names an active product of the company
    Inativo, // names only an inactive product of the company
    SemProduto, // digits alone (or a weighed-goods label) that name no product of the company
};

// The parts of a weighed-goods label (its layout is the scale's, read by the counter).
struct TEtiquetaPesada {
    QString Codigo; // the product code printed, zeros kept
    zorv::Money Peso; // kg, 0 when the label carries the price
    zorv::Money Total; // the price printed, 0 when the label carries the weight
};

struct TProdutoCodigo {
    TSituacaoCodigo Situacao = TSituacaoCodigo::Texto;
    QString Texto; // what was looked up, trimmed
    int Codigo = 0;
    QString Referencia;
    QString Descricao;
    // A weighed-goods label: its weight, or its price over the product's. 0 when the label
    // carries a price and the product has none (its weight cannot be known).
    zorv::Money Quantidade;
    bool Etiqueta = false; // found through a weighed-goods label
    // An active product found.
    explicit operator bool() const { return Situacao == TSituacaoCodigo::Ativo; }
    // What the user is told when the code names no product that can be used: an inactive
    // product with its description, or no product for those digits; "" otherwise.
    QString Mensagem() const;
    QString Titulo() const; // the box's title for Mensagem
};

class TCodigoProduto {
public:
    explicit TCodigoProduto(zorv::db::Connection& aConexao);

    // What aTexto names in company aEmpresa, best first: a barcode of the barcode table, the
    // product's own barcode, its reference, its own code (digits only); an active product
    // before an inactive one. A text longer than a column is never compared with it (nothing
    // that long is held there). When nothing is named and aEtiqueta is given (the text fits the
    // scale's mask), the product of its code: by reference, by the reference without leading
    // zeros, or by its own code. A text holding a character no text of the database holds (an
    // emoji) names nothing and is not a code.
    TProdutoCodigo Buscar(const QString& aTexto, int aEmpresa, const std::optional<TEtiquetaPesada>& aEtiqueta = {}) const;

    // Digits 0 to 9 only, at least one.
    static bool SoDigitos(const QString& aTexto);

private:
    int TamanhoColuna(const QString& aTabela, const QString& aColuna) const;
    zorv::db::Connection& m_conexao;
    mutable QHash<QString, int> m_tamanhos;
};
