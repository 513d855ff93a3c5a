#pragma once
// The rows of one counter sale, as the sale window writes them: the product a typed or
// scanned code names, the open sale of this terminal and user, its creation, its discarding
// (stock, receivables, card rows and the row itself in one posting) and its totals (the
// clearing of its payments is TPagamentoPDV::LimparPagamentosVenda). No widgets: the sale
// window calls these and shows what they say.
#include "domain/TCodigoProduto.h"
#include "domain/TErrosDominio.h"
#include "platform/core/Money.h"
#include "platform/db/Value.h"

#include <QList>
#include <QString>

namespace zorv::db {
class Connection;
} // namespace zorv::db

// Who sells where: the company, the terminal's name and the operator (with the name the stock
// notes of a discarded sale carry).
struct TContextoVenda {
    int Empresa = 1;
    QString Terminal;
    int Usuario = 0;
    QString NomeUsuario;
};

// A product named at the counter (TCodigoProduto): Quantidade is set when the code carried it
// (a weighed-goods label: its weight, or its printed total over the product's price).
using TProdutoEntrada = TProdutoCodigo;

// What DescartarVenda did with the sale.
enum class TDescarte {
    Excluida, // no fiscal number: the row went with everything it left
    RetidaParaInutilizar, // a fiscal number was drawn for it: the row stays "CANCELADO" with its
    // number, listed for voiding (NumerosAInutilizar)
};

// A sale whose NFC-e has an access key: it is never discarded before the authority says it
// does not know the key (TRecuperacaoPDV::Descartar asks it).
class TVendaComChave : public TErroDominio {
public:
    using TErroDominio::TErroDominio;
    QString className() const override { return QStringLiteral("EVendaComChave"); }
};

// A fiscal number the authority never authorised, to be voided.
struct TNumeroAInutilizar {
    int Numero = 0;
    QString Serie;
    int Venda = 0; // the sale that held it; 0: drawn and held by no sale
};

class TVendaPDV {
public:
    explicit TVendaPDV(zorv::db::Connection& aConexao);

    // One rule for the scale flag: "S" and "SIM" (any case, blanks ignored) mean weighed.
    static bool EhBalanca(const zorv::db::Value& aBalanca);

    // A weight typed by hand ("Peso do Produto"): a comma or a point, when it is the only
    // separator, is the decimal one ("0,5" and "0.5" are half a kilo); with both, the point
    // groups thousands ("1.250,5"). Not a number, or negative: 0.
    static zorv::Money PesoInformado(const QString& aTexto);

    // What the text typed or scanned at the counter names (TCodigoProduto::Buscar): a product
    // by one of its barcodes, its reference or its own code, active or inactive, or, when the
    // text fits the weighed-goods mask aMascaraBalanca, the product of the code inside it.
    TProdutoEntrada ProdutoExato(const QString& aTexto, int aEmpresa, const QString& aMascaraBalanca) const;

    // The condition a VENDAS row of the counter's own meets, for a statement (the rule of
    // TSituacaoVenda.h): an NF-e's row, written by the NF-e entry on the same terminal and user,
    // never meets it. aAlias: the table's alias ("" none).
    static QString SqlVendaDoPDV(const QString& aAlias = {});
    // The fiscal document of a sale row in words, for a message: "NFC-e nº 12, série 1".
    static QString Documento(const QString& aTipoNF, const QString& aModelo, const QString& aSerie, int aNumero);

    // The first open sale ("ABERTO") of the counter (SqlVendaDoPDV) for this company, terminal
    // and user; 0 when none.
    int BuscarVendaPendente(const TContextoVenda& c) const;

    // The sale's NFC-e access key ("" when none was made).
    QString Chave(int aVenda) const;
    // Whether the sale has items.
    bool TemItens(int aVenda) const;

    // The register ID of the operator's open cash session on this terminal; 0 when closed.
    int CaixaAberto(const TContextoVenda& c) const;

    // A new open sale row for the context, with the register aCaixa; returns its CODIGO.
    // Fiscal NFC-e terminal: "NFCE", "65", the company's series; non-fiscal: "PDV" three
    // times and NUMERO_NOTAFISCAL = CODIGO; otherwise the kind is left empty. The series, the
    // CFOP and the sales account come from the company's row.
    int CriarVenda(const TContextoVenda& c, int aCaixa, bool aFiscal, const QString& aNatureza);

    // The open sale aVenda discarded, in one posting: the stock its items took out returned
    // (the movements noting the context's terminal and operator; a sale whose items took
    // nothing out gets nothing back), its receivables and card receivables deleted. A sale
    // without a fiscal number is deleted with its items. A sale that drew an NFC-e number is
    // never deleted: it keeps its number and its key, its payments are cleared and it becomes
    // "CANCELADO" (the number listed for voiding). A sale with an access key is refused
    // (TVendaComChave) unless aChaveDesconhecida says the authority was asked and does not know
    // the key; one whose document was issued in contingency is refused always (it is to be
    // sent, never voided). Only the counter's own sale (SqlVendaDoPDV), and only while it is
    // "ABERTO"; a sale with a receivable received in the finance window is refused
    // (TMovimentosFinanceiros::ExcluirParcelasVenda). Throws with the reason (TErroEstoque for
    // the stock); nothing is changed then.
    TDescarte DescartarVenda(const TContextoVenda& c, int aVenda, bool aChaveDesconhecida = false);

    // The company's NFC-e numbers that were drawn and never authorised, oldest first: those of
    // discarded sales kept for voiding, and the numbers of the company's sequence from its
    // first NFC-e on that no sale holds (drawn, then abandoned by a renumbering or a kill).
    static QList<TNumeroAInutilizar> NumerosAInutilizar(zorv::db::Connection& aConexao, int aEmpresa);
    // One line for the operator: "Série 1: 12, 15, 16".
    static QString TextoNumeros(const QList<TNumeroAInutilizar>& aNumeros);

    // The sale's totals from its items: counts, VALOR_PRODUTOS = the sum of the items' gross
    // amounts (each rounded to 2 decimals, as the NFC-e adds them), the discounts, TOTAL_NF =
    // products + surcharge - discounts, cost, PIS, COFINS and ICMS. One statement.
    void CalcularTotais(int aVenda);

private:
    zorv::db::Connection& m_conexao;
    TCodigoProduto m_codigos;
};
