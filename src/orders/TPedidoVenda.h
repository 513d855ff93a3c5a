#pragma once
// The sales order as the order rules hand it to their callers (the order windows, the sale
// window and the NF-e entry that import an order): its statuses, the context a rule runs in,
// a line, the stored totals, and the refusal a rule raises.
//
// An order (PEDIDOS) is "ABERTO" from its creation until a sale or an invoice that carries it
// is concluded ("FATURADO") or it is cancelled ("CANCELADO"). While it is being entered its
// FINALIZADO mark is "NAO": only a finalised open order can be imported, and an order being
// changed stops being importable until it is finalised again. An imported order is the one a
// sale carries (VENDAS.ID_PEDIDO) that is not cancelled.
#include "platform/core/Exceptions.h"
#include "platform/core/Money.h"

#include <QDate>
#include <QString>

namespace pedido {
inline const QString Aberto = QStringLiteral("ABERTO");
inline const QString Faturado = QStringLiteral("FATURADO");
inline const QString Cancelado = QStringLiteral("CANCELADO");
} // namespace pedido

// A quantity as the order windows and the report show it: the decimals it has ("2", "1,5").
inline QString TextoQuantidade(zorv::Money AQtde)
{
    QString t = AQtde.format(4, false);
    while (t.endsWith(u'0')) t.chop(1);
    if (t.endsWith(u',')) t.chop(1);
    return t;
}

// Who acts and in which company: the session's company (EMPRESA) and the user's name (written
// into USUARIO_CRIACAO).
struct TContextoPedido {
    int Empresa = 1;
    QString Usuario;
};

// One line of PEDIDOS_ITENS as it is stored.
struct TItemPedido {
    int Item = 0;
    int IDProduto = 0;
    QString Referencia;
    QString Descricao;
    QString NCM;
    int CFOP = 0;
    zorv::Money Qtde;
    zorv::Money VlrUnit;
    zorv::Money Desconto; // percentage
    zorv::Money VlrDesconto;
    zorv::Money VlrTotal;
};

// The totals SPPEDIDOS_CALCULA stores in the order's row.
struct TTotaisPedido {
    zorv::Money Bruto; // VLR_PRODUTOS: the lines' quantity x unit price
    zorv::Money Desconto; // VLR_DESCONTO
    zorv::Money Liquido; // VLR_TOTAL
    zorv::Money Quantidade; // QTDE_TOTAL
    bool operator==(const TTotaisPedido&) const = default;
};

// An action on an order refused by its rules; the message is the text the user is shown.
class EPedidoRecusado : public zorv::Exception {
public:
    enum class Motivo {
        NaoEncontrado, // no such order in the company
        NaoAberto, // invoiced or cancelled (the status says which)
        NaoFinalizado, // still being entered: not importable
        Importado, // carried by a sale that is not cancelled
        SemItens,
        ProdutoInexistente, // the product is not in the order's company
        NCMInvalido, // the product's NCM is missing or unknown
        ItemAlterado, // another user changed the line since it was read
        ItemExcluido, // another user deleted the line since it was read
        ValorInvalido, // a quantity or a discount out of range
        VendaInvalida, // the sale to import into does not exist in the company
    };
    EPedidoRecusado(Motivo AMotivo, QString AMensagem, QString ATitulo = {})
        : zorv::Exception(std::move(AMensagem)), FMotivo(AMotivo), FTitulo(std::move(ATitulo))
    {}
    QString className() const override { return QStringLiteral("EPedidoRecusado"); }
    Motivo motivo() const { return FMotivo; }
    // The title the refusal is shown under, when it has one of its own.
    const QString& titulo() const { return FTitulo; }

private:
    Motivo FMotivo;
    QString FTitulo;
};
