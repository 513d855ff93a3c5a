#pragma once
// The rules of the sales order list and of the order entry, without widgets: each takes the
// connection and the context it runs in and returns what it stored, or raises
// EPedidoRecusado with the text to show.
//
// Every change of an order is one posting (joining a transaction the caller started) that
// first locks the order's row: two terminals changing one order queue there, so a line number
// is never drawn twice, the same product added at once becomes one line, and an order
// invoiced or imported meanwhile is refused instead of changed. A line is written by its key
// (order, item); when it is no longer as the user read it, the change is refused and said so.
// After each line posting SPPEDIDOS_CALCULA stores the line's and the order's totals, which
// the posting returns.
#include "TPedidoVenda.h"

#include "platform/db/Connection.h"

#include <QDate>
#include <QString>

#include <vector>

class TPedidoVendaDados {
public:
    TPedidoVendaDados() = delete;

    // ---- the order entry ----------------------------------------------------------------

    // The header as the entry window holds it; Codigo 0 for an order not stored yet.
    struct TCabecalho {
        int Codigo = 0;
        int Cliente = 0;
        int Vendedor = 0;
        int FormaPagto = 0;
        int Tabela = 0; // 0: the products' own prices
        QString Documento;
        QDate Data; // today when not given
        QDate DataEntrega;
    };

    // The order's header and status as stored (for changing or looking at it).
    struct TPedidoLido {
        TCabecalho Cabecalho;
        QString Status;
        bool Finalizado = true;
    };
    static TPedidoLido LerPedido(zorv::db::Connection& AConexao, int AEmpresa, int APedido);

    // What the finalisation requires, first failure first.
    enum class TFalhaValidacao { Nenhuma, SemCliente, SemFormaPagto, SemItens };
    static TFalhaValidacao ValidarPedido(const TCabecalho& ACabecalho, int AQuantidadeItens);

    // Stores the header: a new order (open, not finalised, with the entry's defaults) whose
    // CODIGO it returns, or the fields of an open order, which then is no longer finalised.
    static int GravarCabecalho(zorv::db::Connection& AConexao, const TContextoPedido& AContexto, const TCabecalho& ACabecalho);

    // A line posting: the line as stored and the order's totals after it.
    struct TResultadoItem {
        TItemPedido Item;
        TTotaisPedido Totais;
        bool Novo = false; // a new line (else the product's line got one more)
    };

    // Adds the company's product AProduto: one more of its line when the order has one (priced
    // again), else a new line numbered after the highest. The price is the order's price
    // table's when the table lists the product, else the product's sale price; description and
    // CFOP (by the order's customer's state) come from the order's company.
    static TResultadoItem AdicionarProduto(zorv::db::Connection& AConexao, const TContextoPedido& AContexto, int APedido,
                                           int AProduto);
    // Stores the quantity and discount percentage typed for a line read as ALido. A line
    // without price is priced first.
    static TResultadoItem AlterarItem(zorv::db::Connection& AConexao, const TContextoPedido& AContexto, int APedido,
                                      const TItemPedido& ALido, zorv::Money AQtde, zorv::Money ADesconto);
    // Deletes the line read as ALido.
    static TTotaisPedido ExcluirItem(zorv::db::Connection& AConexao, const TContextoPedido& AContexto, int APedido,
                                     const TItemPedido& ALido);
    // Every line priced again by the order's price table (its own price for a product the
    // table does not list). Refused without a table.
    static TTotaisPedido RecalcularPorTabela(zorv::db::Connection& AConexao, const TContextoPedido& AContexto, int APedido);
    // Stores the header, checks the order (customer, payment form, lines), computes its totals
    // and marks it finalised: from now on it can be imported.
    static TTotaisPedido Finalizar(zorv::db::Connection& AConexao, const TContextoPedido& AContexto,
                                   const TCabecalho& ACabecalho);
    // Runs SPPEDIDOS_CALCULA for the order and returns the totals stored.
    static TTotaisPedido Calcular(zorv::db::Connection& AConexao, const TContextoPedido& AContexto, int APedido);

    // The order's row locked in the transaction the caller started (terminals that lock it
    // wait for each other; a lock that ends in the other's commit is taken again, reading what
    // it wrote). Refuses an order the company does not have.
    struct TSituacao {
        QString Status;
        bool Finalizado = true;
        int Cliente = 0;
        int Tabela = 0;
        int VendaImportada = 0; // the sale (not cancelled) that carries the order, 0 none
    };
    static TSituacao Bloquear(zorv::db::Connection& AConexao, int AEmpresa, int APedido);
    // The same read without a lock.
    static TSituacao LerSituacao(zorv::db::Connection& AConexao, int AEmpresa, int APedido);
    // The sale that carries the order and is not cancelled (another than AExceto); 0 none.
    static int VendaDoPedido(zorv::db::Connection& AConexao, int APedido, int AExceto = 0);

    static TTotaisPedido LerTotais(zorv::db::Connection& AConexao, int APedido);
    static std::vector<TItemPedido> LerItens(zorv::db::Connection& AConexao, int APedido);
    // FINALIZADO of the order: false while it is being entered.
    static bool Finalizado(zorv::db::Connection& AConexao, int APedido);

    // A statement and its values.
    struct TConsulta {
        QString Sql;
        zorv::db::Params Parametros;
    };

    // The product search of the entry: the term is the text after the first "*" (the whole
    // text without one), trimmed; digits search the start of the reference and of the
    // barcodes, anything else the start of the description and of the reference (letter case
    // ignored); active products of the company, each once, by description; only those with
    // stock when ASomenteComEstoque.
    static QString TermoPesquisa(const QString& ATexto);
    static TConsulta PesquisaProdutos(const QString& ATexto, int AEmpresa, bool ASomenteComEstoque);
    // The company refuses sales above stock (TDadosEmpresa::PermiteEstoqueNegativo false).
    static bool SomenteComEstoque(zorv::db::Connection& AConexao, int AEmpresa);

    // ---- the order list ----------------------------------------------------------------

    // What the list filters and orders by. Indice: the column that orders the list and
    // chooses the search (0 number, 1 date, 2 customer, 3 total); Aba: 0 open, 1 invoiced,
    // 2 cancelled. Dates as typed, "dd/mm/yyyy".
    struct TFiltroLista {
        int Empresa = 1;
        QString Inicio;
        QString Fim;
        int Indice = 0;
        QString Busca;
        int Aba = 0;
        bool Descendente = false;
    };
    enum class TFalhaFiltro { Nenhuma, PeriodoVazio, DataPeriodo, DataBusca };
    struct TConsultaLista : TConsulta {
        TFalhaFiltro Falha = TFalhaFiltro::Nenhuma;
        QString Mensagem; // the text to show for a failure
    };
    // The list's statement: every value a parameter. A number or an amount that cannot be
    // read finds no order.
    static TConsultaLista ConsultaLista(const TFiltroLista& AFiltro);

    enum class TCancelamento { Cancelado, NaoEncontrado, JaFaturado, JaCancelado, Importado };
    struct TResultadoCancelamento {
        TCancelamento Resultado = TCancelamento::NaoEncontrado;
        int Venda = 0; // Importado: the sale that carries the order
    };
    // Cancels an open order, read again under its lock: an order invoiced, cancelled or
    // imported meanwhile is refused. An order without lines can be cancelled.
    static TResultadoCancelamento Cancelar(zorv::db::Connection& AConexao, const TContextoPedido& AContexto, int APedido);

    // ---- the order report --------------------------------------------------------------

    struct TRelatorio {
        int Codigo = 0;
        QString Documento;
        QDate DataPedido;
        QDate DataEntrega;
        QString ClienteNome, ClienteCNPJ, ClienteIE, ClienteEndereco, ClienteNumero, ClienteBairro, ClienteCEP, ClienteCidade,
            ClienteUF, ClienteFone, ClienteCelular, ClienteContato, ClienteEmail;
        QString TransportadoraNome, VendedorNome, FormaPagtoNome, Observacao;
        QString EmpresaNome, EmpresaFone, EmpresaSite;
        std::vector<TItemPedido> Itens;
        zorv::Money Bruto; // the lines' quantity x unit price, each to the centavo
        zorv::Money Desconto;
        zorv::Money Quantidade;
        zorv::Money Total;
    };
    // The order of the company with its lines and the company's name, phone and site.
    static TRelatorio CarregarRelatorio(zorv::db::Connection& AConexao, int AEmpresa, int APedido);
};
