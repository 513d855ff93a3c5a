#pragma once
// The rows of one counter sale, as the sale window writes them: the product a typed or
// scanned code names, the open sale of this terminal and user, its creation, its discarding
// (stock, receivables, card rows and the row itself in one posting) and its totals (the
// clearing of its payments is TPagamentoPDV::LimparPagamentosVenda). No widgets: the sale
// window calls these and shows what they say.
#include "platform/core/Money.h"
#include "platform/db/Value.h"

#include <QString>

namespace zorv::db {
class Connection;
}

// Who sells where: the company, the terminal's name and the operator (with the name the stock
// notes of a discarded sale carry).
struct TContextoVenda {
    int Empresa = 1;
    QString Terminal;
    int Usuario = 0;
    QString NomeUsuario;
};

// A product named at the counter. Quantidade is set when the code carried it (a weighed-goods
// barcode: its weight, or its printed total over the product's price).
struct TProdutoEntrada {
    int Codigo = 0;
    QString Referencia;
    zorv::Money Quantidade;
    explicit operator bool() const { return Codigo > 0; }
};

class TVendaPDV {
public:
    explicit TVendaPDV(zorv::db::Connection& aConexao);

    // One rule for the scale flag: "S" and "SIM" (any case, blanks ignored) mean weighed.
    static bool EhBalanca(const zorv::db::Value& aBalanca);

    // The company's active product that the text names exactly, in this order: one of its
    // barcodes (CAD_PRODUTOS_CODBARRAS or CODIGO_BARRA), its reference, and, when the text
    // fits the weighed-goods mask, the product of the code inside it (by reference, the
    // reference without leading zeros, or the product's code). Nothing when none.
    TProdutoEntrada ProdutoExato(const QString& aTexto, int aEmpresa, const QString& aMascaraBalanca) const;

    // The first open sale ("ABERTO") of this company, terminal and user; 0 when none.
    int BuscarVendaPendente(const TContextoVenda& c) const;

    // The register ID of the operator's open cash session on this terminal; 0 when closed.
    int CaixaAberto(const TContextoVenda& c) const;

    // A new open sale row for the context, with the register aCaixa; returns its CODIGO.
    // Fiscal NFC-e terminal: "NFCE", "65", the company's series; non-fiscal: "PDV" three
    // times and NUMERO_NOTAFISCAL = CODIGO; otherwise the kind is left empty. The series, the
    // CFOP and the sales account come from the company's row.
    int CriarVenda(const TContextoVenda& c, int aCaixa, bool aFiscal, const QString& aNatureza);

    // The open sale aVenda deleted with everything it left: the stock of its items returned
    // (the movements noting the context's terminal and operator), its receivables and card
    // receivables and its items, in one posting. Only that sale (never another open sale of
    // the user). Throws with the reason (TErroEstoque for the stock); nothing is changed then.
    void DescartarVenda(const TContextoVenda& c, int aVenda);

    // The sale's totals from its items: counts, VALOR_PRODUTOS = the sum of the items' gross
    // amounts (each rounded to 2 decimals, as the NFC-e adds them), the discounts, TOTAL_NF =
    // products + surcharge - discounts, cost, PIS, COFINS and ICMS. One statement.
    void CalcularTotais(int aVenda);

private:
    zorv::db::Connection& m_conexao;
};
