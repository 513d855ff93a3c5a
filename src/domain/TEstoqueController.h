#pragma once
// Stock movements. Every change of a product's balance is one MOV_ESTOQUE row; the triggers
// of the schema copy the row's SALDO_ATUAL into CAD_PRODUTOS.ESTOQUESALDO in the same
// transaction, so the balance always follows the last movement.
//
// A movement reads the product's balance with a row lock (SELECT ... WITH LOCK) in the
// transaction that inserts it, so two terminals moving the same product queue on the product
// row: each reads the balance the other committed, and the rows chain (SALDO_ANTERIOR of one
// is SALDO_ATUAL of the one before). When the caller has started the connection's transaction
// (a sale item and its stock exit, a purchase and its entries), the movement joins it behind a
// savepoint and commits or rolls back with the caller's posting; otherwise it runs in a short
// transaction of its own. Either way a failed movement leaves nothing written.
//
// The registers, the purchases, the point of sale and the sale routines (TItensVenda) create
// one per operation, for the company they work in.
#include "platform/core/Money.h"
#include "platform/db/Connection.h"

#include <QDate>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>

namespace zorv::db {
class Query;
} // namespace zorv::db

// Direction of a movement: "E", "S", "A", "T".
enum class TTipoMovimento { tmEntrada, tmSaida, tmAjuste, tmTransferencia };
// Business reason: "COMPRA", "VENDA", "AJUSTE", "PERDA", "DEVOLUCAO", "INVENTARIO",
// "TRANSFERENCIA", "PRODUCAO".
enum class TSubtipoMovimento { stCompra, stVenda, stAjuste, stPerda, stDevolucao, stInventario, stTransferencia, stProducao };
// Originating module: "MANUAL", "VENDA", "COMPRA", "PRODUCAO", "INVENTARIO", "MIGRACAO".
enum class TOrigemMovimento { omManual, omVenda, omCompra, omProducao, omInventario, omMigracao };

// One movement as the caller describes it. Quantities and values are exact four-decimal
// numbers, as MOV_ESTOQUE stores them.
struct TMovimentacaoEstoque {
    int ProdutoID = 0; // CAD_PRODUTOS.CODIGO
    zorv::Money Quantidade; // moved; for an adjustment ("A") the new balance itself
    TTipoMovimento TipoMovimento = TTipoMovimento::tmEntrada;
    TSubtipoMovimento SubtipoMovimento = TSubtipoMovimento::stCompra;
    zorv::Money ValorUnitario; // cost or price, as the caller decides
    // VALOR_TOTAL when the caller knows it exactly (a purchase item's value, of which the unit
    // value is a rounded share); otherwise Quantidade x ValorUnitario.
    std::optional<zorv::Money> ValorTotal;
    QString Documento; // kind of document ("VENDA-PDV", "BALANCO-FECHA-12"...)
    QString NumeroDocumento;
    QString Observacao;
    int UsuarioID = 0;
    QString Lote;
    QDate DataValidade; // invalid: none
    int CentroCusto = 0; // 0 or less: none
    QString LocalEstoque;
    TOrigemMovimento OrigemMovimento = TOrigemMovimento::omManual;
    int ReferenciaID = 0; // originating document; 0 or less: none
    // ORIGEM_MOVIMENTO as text for a module outside the enumeration (the return of a
    // cancelled sale names the cancelling module: "PDV", "NFCE", "NFE"); empty: the text of
    // OrigemMovimento.
    QString OrigemTexto;

    void Limpar() { *this = TMovimentacaoEstoque(); }
};

class TEstoqueController {
public:
    // The rule of company AEmpresa: its CONF_ESTOQUENEGATIVO allows negative balances as
    // TDadosEmpresa::PermiteEstoqueNegativo reads it; every movement is validated. Without a company row, or when
    // it cannot be read, negatives are refused.
    TEstoqueController(zorv::db::Connection& AConnection, int AEmpresa);
    // Both flags as given; reads nothing. AEmpresa: the company of the low-stock list and of
    // the audit lines (0: none).
    TEstoqueController(zorv::db::Connection& AConnection, bool APermiteEstoqueNegativo, bool AControlaEstoque, int AEmpresa = 0);
    ~TEstoqueController();
    TEstoqueController(const TEstoqueController&) = delete;
    TEstoqueController& operator=(const TEstoqueController&) = delete;

    bool PermiteEstoqueNegativo() const { return FPermiteEstoqueNegativo; }
    void SetPermiteEstoqueNegativo(bool A) { FPermiteEstoqueNegativo = A; }
    // False: MovimentarEstoque checks neither the quantity nor the balance (the database's
    // own checks still apply).
    bool ControlaEstoque() const { return FControlaEstoque; }
    void SetControlaEstoque(bool A) { FControlaEstoque = A; }

    // Records one movement under the product's company. Raises, having written nothing:
    // "Quantidade deve ser maior que zero", "Produto %d não encontrado", "Estoque
    // insuficiente. Disponível: 3,0000, Solicitado: 5,0000", or the database's error (its
    // checks on the row and on the product's balance).
    void MovimentarEstoque(const TMovimentacaoEstoque& Movimentacao);

    // The product's ESTOQUESALDO as last committed (no lock); 0 for a product that does not
    // exist.
    zorv::Money ConsultarEstoqueDisponivel(int ProdutoID);
    zorv::Money ConsultarSaldo(int ProdutoID);
    // Sets the balance to NovoSaldo with an "A"/"AJUSTE" movement, document "AJUSTE-MANUAL".
    void AjustarEstoque(int ProdutoID, zorv::Money NovoSaldo, const QString& Motivo, int UsuarioID);
    // The product's movements between the dates with its REFERENCIA and DESCRICAO, newest
    // first; an open query owned by the caller.
    std::unique_ptr<zorv::db::Query> ObterMovimentacoes(int ProdutoID, const QDate& DataInicio, const QDate& DataFim);
    // Active products of the controller's company at or below their minimum (a minimum above
    // 0), lowest balance first; every company's when the controller knows none.
    std::unique_ptr<zorv::db::Query> ObterProdutosBaixoEstoque();
    // True when every product's balance is the SALDO_ATUAL of its last movement (within
    // 0,01) and every movement starts from the balance the one before it left.
    bool ValidarIntegridadeEstoque();
    // One ESTOQUE_AUDITORIA line ("MANUAL", application "ESTOQUE_CONTROLLER") under the
    // product's company, outside any posting of its own.
    void RegistrarAuditoria(int ProdutoID, zorv::Money SaldoAnterior, zorv::Money SaldoNovo, const QString& Detalhes);

    // The texts MOV_ESTOQUE stores.
    static QString TextoTipo(TTipoMovimento ATipo);
    static QString TextoSubtipo(TSubtipoMovimento ASubtipo);
    static QString TextoOrigem(TOrigemMovimento AOrigem);

private:
    struct SaldoBloqueado {
        zorv::Money Saldo;
        int Empresa = 0;
    };

    void CarregarConfiguracaoEstoque();
    // The balance and company of the product, its row locked until the posting ends.
    SaldoBloqueado ObterSaldoComBloqueio(int ProdutoID);
    zorv::Money NovoSaldo(const TMovimentacaoEstoque& M, zorv::Money ASaldoAnterior) const;
    void ValidarMovimentacaoEstoque(const TMovimentacaoEstoque& M, zorv::Money ASaldoAnterior) const;

    zorv::db::Connection& FConnection;
    std::mutex FCriticalSection;
    bool FPermiteEstoqueNegativo = false;
    bool FControlaEstoque = true;
    int FEmpresa = 0; // the company the controller was made for
    // Prepared once per controller: the locked read and the insert.
    std::unique_ptr<zorv::db::Query> FQrySaldo;
    std::unique_ptr<zorv::db::Query> FQryInsere;
};
