#pragma once
// The order side of importing a sales order into a sale: what the sale window (F12) and the
// NF-e entry (F6) read of an order, and how the order is marked imported and invoiced.
//
//   const TPedidoImportavel p = TImportacaoPedido::Ler(conexao, empresa, codigo);   // to ask
//   TransactionGuard posting(conexao);
//   const TPedidoImportavel p = TImportacaoPedido::Importar(conexao, empresa, codigo, venda);
//   ... the sale's items from p.Itens at their unit prices and discount percentages ...
//   posting.commit();
//   ... once the sale or the invoice is concluded, in its posting:
//   TImportacaoPedido::MarcarFaturado(conexao, empresa, codigo);
//
// An order can be imported while it is open ("ABERTO"), finalised in the order entry, has
// lines, and no sale that is not cancelled carries it. Importing writes the order into the
// sale (VENDAS.ID_PEDIDO) under the order's lock: of two terminals importing the same order at
// once, the second waits for the first and is refused. A sale deleted before its conclusion
// (or cancelled) frees the order again. The order's deliveries go with it into the sale.
#include "TPedidoVenda.h"

#include "platform/db/Connection.h"

#include <QDate>
#include <QString>

#include <vector>

// The order as the importers write it into a sale.
struct TPedidoImportavel {
    int Codigo = 0;
    int Empresa = 0;
    int Cliente = 0; // CODIGO_CLIENTE
    QString ClienteNome;
    QString ClienteCNPJ;
    bool ClienteBloqueado = false; // CAD_CLIENTES.BLOQUEADO "S" or "SIM"
    int Vendedor = 0; // CODIGO_VENDEDOR
    int FormaPagto = 0; // CODIGO_FORMA_PAGTO
    int Transportadora = 0; // CODIGO_TRANSPORTADORA
    QString Documento;
    QDate Data;
    QDate DataEntrega;
    TTotaisPedido Totais;
    std::vector<TItemPedido> Itens; // by ITEM; the unit price and the discount percentage to sell at
};

class TImportacaoPedido {
public:
    TImportacaoPedido() = delete;

    // The order as it would be imported now (for the question before importing). Refuses
    // (EPedidoRecusado) an order that cannot be imported, saying why.
    static TPedidoImportavel Ler(zorv::db::Connection& AConexao, int AEmpresa, int APedido);

    // Imports the order into the sale AVenda of the company: one posting (it joins a
    // transaction the caller started, so the sale's items can be written in the same one)
    // that locks the order, checks it can be imported and writes it into the sale. Importing
    // again into the sale that already carries it is allowed. Refuses (EPedidoRecusado) an
    // order that cannot be imported and a sale the company lacks or that carries another order.
    static TPedidoImportavel Importar(zorv::db::Connection& AConexao, int AEmpresa, int APedido, int AVenda);

    // Marks the order invoiced ("FATURADO", DATA_FATURAMENTO today) once the sale or invoice
    // that carries it is concluded; for the caller's posting. False when the order was not
    // open (invoiced already, cancelled, or not of the company): nothing changes then.
    static bool MarcarFaturado(zorv::db::Connection& AConexao, int AEmpresa, int APedido);

    // The condition the importers' order searches add to list only orders that can be
    // imported, over the alias of VIEW_PEDIDOSVENDAS (or PEDIDOS) in their statement.
    static QString CondicaoImportavel(const QString& AAlias);

    // Why open orders of the company are not offered to the importers: those still being
    // entered (not finalised), named by their numbers; "" when there is none. The importers
    // tell it when the user leaves their order search without choosing one.
    static QString AvisoNaoFinalizados(zorv::db::Connection& AConexao, int AEmpresa);
};
