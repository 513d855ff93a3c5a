#pragma once
// The searches of the sale window's dialogs: the detailed product search (F8), the price
// lookup (Shift+L) and the seller list (F2). Each runs with the typed text as parameters
// (never as SQL) and takes the text whole: the parameter has a size of its own, so a text
// longer than a column finds nothing instead of failing, so does a text with a character no
// column holds (an emoji: db::storableText), and what is typed matches itself
// ("%" and "_" are no wildcards). Texts are compared without regard to case or accents ("maca"
// finds "MAÇÃ"), as every search of the program compares them. The dialogs run them after the
// typing pauses.
#include "platform/core/Money.h"

#include <QString>

namespace zorv::db {
class Connection;
class Dataset;
} // namespace zorv::db

// The conditions of the detailed search; an empty one adds nothing.
struct TFiltroPesquisaProduto {
    QString Codigo; // the product's CODIGO (digits)
    QString Descricao; // contained in DESCRICAO
    QString Referencia; // REFERENCIA ends with it
    QString CodigoBarras; // one of the product's barcodes, exactly
};

// The price lookup's answer.
struct TPrecoProduto {
    bool Encontrado = false;
    int Codigo = 0;
    QString Descricao;
    zorv::Money Preco;
    // "<code> - <description>" and "R$ 1.234,50"; both empty when nothing was found.
    QString TextoProduto() const;
    QString TextoPreco() const;
};

// A seller of the list.
struct TVendedor {
    int Codigo = 0;
    QString Nome;
};

class TPesquisasPDV {
public:
    TPesquisasPDV() = delete;

    // The longest text a search takes.
    static constexpr int TamanhoTexto = 100;

    // aDataset opened on the company's products (CODIGO, DESCRICAO, CFOP_DENTRO_ESTADO,
    // COD_BARRAS, ID_NCM, REFERENCIA, PRC_VENDA, ESTOQUESALDO, UNIDADE, LOCAL_ESTOQUE), one row
    // per barcode, by DESCRICAO; only those with stock when aSoComEstoque (the company sells
    // nothing without stock). A code that is no whole number finds nothing.
    static void PesquisaAvancada(zorv::db::Dataset& aDataset, int aEmpresa, bool aSoComEstoque,
                                 const TFiltroPesquisaProduto& aFiltro);

    // The company's active product whose barcode, reference or description begins with the
    // text (case and accents ignored): the one the text names exactly first (its barcode or reference), then by
    // description. Nothing for an empty text.
    static TPrecoProduto BuscarPreco(zorv::db::Connection& aConexao, int aEmpresa, const QString& aTexto);

    // aDataset opened on the sellers (CAD_COLABORADOR, CLASSIFICACAO "VENDEDOR": CODIGO, NOME)
    // whose name begins with the text (case and accents ignored), by name.
    static void Vendedores(zorv::db::Dataset& aDataset, const QString& aTexto);
    // The seller on aDataset's current row; 0 and an empty name when it has none.
    static TVendedor VendedorAtual(const zorv::db::Dataset& aDataset);
};
