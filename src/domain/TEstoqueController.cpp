/*
 * Books stock movements in MOV_ESTOQUE, each with the balance before and after it, and answers
 * queries on balances and history. MovimentarEstoque is the centre: it turns the enumerations into
 * the stored texts, locks the product's row, works out the new balance, checks it against the
 * negative-stock rule and inserts the movement, all inside one transaction. AjustarEstoque goes
 * through it too. The two prepared queries it uses are kept between calls, so a mutex lets one
 * thread at a time through. The read methods take neither the mutex nor the row lock.
 */
#include "domain/TEstoqueController.h"

#include "domain/TDadosEmpresa.h"

#include "platform/core/Exceptions.h"
#include "platform/db/Query.h"
#include "platform/db/RowLock.h"

using zorv::Money;
using zorv::db::Query;
using zorv::db::Value;

namespace {

// Balances and quantities in the refusal text are shown with four decimals, so a shortage of a
// fraction of a unit is still visible.
QString quatroCasas(Money v)
{
    return v.format(4, false);
}

} // namespace

// Reads the company's negative-stock rule once, at construction; a change made to it afterwards is
// not seen by this object.
TEstoqueController::TEstoqueController(zorv::db::Connection& AConnection, int AEmpresa)
    : FConnection(AConnection), FEmpresa(AEmpresa)
{
    CarregarConfiguracaoEstoque();
}

// Takes the rules from the caller and reads nothing from the database. This is the only way here
// to switch stock control off, as the other constructor turns it on.
TEstoqueController::TEstoqueController(zorv::db::Connection& AConnection, bool APermiteEstoqueNegativo, bool AControlaEstoque,
                                       int AEmpresa)
    : FConnection(AConnection)
    , FPermiteEstoqueNegativo(APermiteEstoqueNegativo)
    , FControlaEstoque(AControlaEstoque)
    , FEmpresa(AEmpresa)
{}

TEstoqueController::~TEstoqueController() = default;

// Starts from the strict rule and only relaxes it when the company has a configuration row that
// allows negative stock. A company without a row therefore keeps the strict rule.
void TEstoqueController::CarregarConfiguracaoEstoque()
{
    FPermiteEstoqueNegativo = false;
    FControlaEstoque = true;
    try {
        Query q(FConnection, QStringLiteral("SELECT CONF_ESTOQUENEGATIVO FROM CONFIG_EMPRESAS WHERE EMPRESA = :EMPRESA"));
        q.bind(QStringLiteral("EMPRESA"), FEmpresa);
        q.exec();
        if (q.hasRow()) FPermiteEstoqueNegativo = TDadosEmpresa::PermiteEstoqueNegativo(q.value(0).toString());
    } catch (const std::exception&) {
        // Unreadable rule: the strict one stays.
    }
}

// The switch has no default, so a compiler can warn when a new type is added without its letter.
// The throw after it catches a number cast to the enumeration that is none of its values. The two
// methods below work the same way.
QString TEstoqueController::TextoTipo(TTipoMovimento ATipo)
{
    switch (ATipo) {
    case TTipoMovimento::tmEntrada: return QStringLiteral("E");
    case TTipoMovimento::tmSaida: return QStringLiteral("S");
    case TTipoMovimento::tmAjuste: return QStringLiteral("A");
    case TTipoMovimento::tmTransferencia: return QStringLiteral("T");
    }
    throw zorv::ArgumentError(QStringLiteral("Tipo de movimento inválido"));
}

QString TEstoqueController::TextoSubtipo(TSubtipoMovimento ASubtipo)
{
    switch (ASubtipo) {
    case TSubtipoMovimento::stCompra: return QStringLiteral("COMPRA");
    case TSubtipoMovimento::stVenda: return QStringLiteral("VENDA");
    case TSubtipoMovimento::stAjuste: return QStringLiteral("AJUSTE");
    case TSubtipoMovimento::stPerda: return QStringLiteral("PERDA");
    case TSubtipoMovimento::stDevolucao: return QStringLiteral("DEVOLUCAO");
    case TSubtipoMovimento::stInventario: return QStringLiteral("INVENTARIO");
    case TSubtipoMovimento::stTransferencia: return QStringLiteral("TRANSFERENCIA");
    case TSubtipoMovimento::stProducao: return QStringLiteral("PRODUCAO");
    }
    throw zorv::ArgumentError(QStringLiteral("Subtipo de movimento inválido"));
}

QString TEstoqueController::TextoOrigem(TOrigemMovimento AOrigem)
{
    switch (AOrigem) {
    case TOrigemMovimento::omManual: return QStringLiteral("MANUAL");
    case TOrigemMovimento::omVenda: return QStringLiteral("VENDA");
    case TOrigemMovimento::omCompra: return QStringLiteral("COMPRA");
    case TOrigemMovimento::omProducao: return QStringLiteral("PRODUCAO");
    case TOrigemMovimento::omInventario: return QStringLiteral("INVENTARIO");
    case TOrigemMovimento::omMigracao: return QStringLiteral("MIGRACAO");
    }
    throw zorv::ArgumentError(QStringLiteral("Origem de movimento inválida"));
}

// WITH LOCK holds the product's row until the transaction ends, so the balance returned stays true
// while the movement is worked out and inserted. Call it inside the transaction that does the
// insert; outside one, the lock would not cover both steps.
TEstoqueController::SaldoBloqueado TEstoqueController::ObterSaldoComBloqueio(int ProdutoID)
{
    // Prepared on the first movement and reused after that with a new product bound.
    if (!FQrySaldo)
        FQrySaldo = std::make_unique<Query>(
            FConnection, QStringLiteral("SELECT ESTOQUESALDO, EMPRESA FROM CAD_PRODUTOS WHERE CODIGO = :produto_id WITH LOCK"));
    FQrySaldo->bind(QStringLiteral("produto_id"), ProdutoID);
    // A lock wait that ended with the other terminal's commit is tried again: in read committed
    // the new attempt sees (and locks) the committed row. A lock time-out is not retried.
    zorv::db::retryOnUpdateConflict([&] { FQrySaldo->exec(); });
    if (!FQrySaldo->hasRow()) throw zorv::Exception(QStringLiteral("Produto %1 não encontrado").arg(ProdutoID));
    SaldoBloqueado r;
    r.Saldo = FQrySaldo->value(0).toMoney();
    const Value& empresa = FQrySaldo->value(1);
    // The movement belongs to the product's company, even when the controller was made for
    // another. A product without one falls back to the controller's, and to 1 when that is not
    // above 0.
    r.Empresa = !empresa.isNull() ? empresa.toInt() : (FEmpresa > 0 ? FEmpresa : 1);
    return r;
}

// Quantidade is a difference for most types but the final balance for an adjustment. From a
// balance of 10 with quantity 3: an entry gives 13, an exit or a transfer gives 7, an adjustment
// gives 3. A transfer here only takes out of the product.
Money TEstoqueController::NovoSaldo(const TMovimentacaoEstoque& M, Money ASaldoAnterior) const
{
    switch (M.TipoMovimento) {
    case TTipoMovimento::tmEntrada: return ASaldoAnterior + M.Quantidade;
    case TTipoMovimento::tmSaida: return ASaldoAnterior - M.Quantidade;
    case TTipoMovimento::tmAjuste: return M.Quantidade;
    case TTipoMovimento::tmTransferencia: return ASaldoAnterior - M.Quantidade;
    }
    throw zorv::Exception(QStringLiteral("Tipo de movimento inválido"));
}

// Tests the resulting balance, not the quantity. With 5 in stock an exit of 5 leaves 0 and passes,
// while an exit of 8 would leave -3 and is refused, unless negative stock is allowed. An entry
// that still leaves a negative balance is refused as well.
void TEstoqueController::ValidarMovimentacaoEstoque(const TMovimentacaoEstoque& M, Money ASaldoAnterior) const
{
    const Money novo = NovoSaldo(M, ASaldoAnterior);
    if (novo.isNegative() && !FPermiteEstoqueNegativo)
        throw zorv::Exception(QStringLiteral("Estoque insuficiente. Disponível: %1, Solicitado: %2")
                                  .arg(quatroCasas(ASaldoAnterior), quatroCasas(M.Quantidade)));
}

void TEstoqueController::MovimentarEstoque(const TMovimentacaoEstoque& Movimentacao)
{
    // Serialises the threads sharing this controller, whose prepared queries hold one set of bound
    // values each. Other connections are held off by the row lock instead. A std::mutex cannot be
    // taken twice by the same thread, so code that already holds it must not call this method.
    const std::lock_guard<std::mutex> trava(FCriticalSection);
    const TMovimentacaoEstoque& M = Movimentacao;
    // With stock control off, both this check and the balance check below are skipped, but the
    // movement is still written with its balances.
    if (FControlaEstoque && M.Quantidade <= Money()) throw zorv::Exception(QStringLiteral("Quantidade deve ser maior que zero"));
    // The texts first: an enumeration outside its values is refused before anything runs.
    const QString tipo = TextoTipo(M.TipoMovimento);
    const QString subtipo = TextoSubtipo(M.SubtipoMovimento);
    // A text given by the caller replaces the enumeration's, which is then not checked at all.
    const QString origem = M.OrigemTexto.isEmpty() ? TextoOrigem(M.OrigemMovimento) : M.OrigemTexto;

    // Opened before the balance is read, so the lock, the check and the insert belong to the same
    // transaction. An exception from here on leaves before the commit.
    zorv::db::TransactionGuard posting(FConnection);
    const SaldoBloqueado atual = ObterSaldoComBloqueio(M.ProdutoID);
    if (FControlaEstoque) ValidarMovimentacaoEstoque(M, atual.Saldo);
    // Worked out from the locked balance, so SALDO_ANTERIOR of this row matches what the product
    // held when it was written. ValidarIntegridadeEstoque later checks that chain.
    const Money novo = NovoSaldo(M, atual.Saldo);

    if (!FQryInsere)
        FQryInsere = std::make_unique<Query>(
            FConnection,
            QStringLiteral("INSERT INTO MOV_ESTOQUE (EMPRESA, PRODUTO_CODIGO, TIPO_MOVIMENTO, SUBTIPO_MOVIMENTO, QUANTIDADE, "
                           "SALDO_ANTERIOR, SALDO_ATUAL, VALOR_UNITARIO, VALOR_TOTAL, DOCUMENTO, NUMERO_DOCUMENTO, "
                           "OBSERVACAO, USUARIO_ID, LOTE, DATA_VALIDADE, CENTRO_CUSTO, LOCAL_ESTOQUE, ORIGEM_MOVIMENTO, "
                           "REFERENCIA_ID, CANCELADO) VALUES (:empresa, :produto_id, :tipo_mov, :subtipo_mov, :quantidade, "
                           ":saldo_ant, :saldo_atual, :valor_unit, :valor_total, :documento, :num_doc, :observacao, "
                           ":usuario_id, :lote, :data_val, :centro_custo, :local_estoque, :origem_mov, :referencia_id, "
                           ":cancelado)"));
    Query& q = *FQryInsere;
    // The query is reused, so every parameter is bound on each call, with NULL for an absent date,
    // cost centre or reference; one left out could keep the value of the previous movement.
    // Without a total from the caller, the total is quantity times unit price: 3 at 2.50 gives
    // 7.50.
    q.bind(QStringLiteral("empresa"), atual.Empresa)
        .bind(QStringLiteral("produto_id"), M.ProdutoID)
        .bind(QStringLiteral("tipo_mov"), tipo)
        .bind(QStringLiteral("subtipo_mov"), subtipo)
        .bind(QStringLiteral("quantidade"), M.Quantidade)
        .bind(QStringLiteral("saldo_ant"), atual.Saldo)
        .bind(QStringLiteral("saldo_atual"), novo)
        .bind(QStringLiteral("valor_unit"), M.ValorUnitario)
        .bind(QStringLiteral("valor_total"), M.ValorTotal ? *M.ValorTotal : M.Quantidade * M.ValorUnitario)
        .bind(QStringLiteral("documento"), M.Documento)
        .bind(QStringLiteral("num_doc"), M.NumeroDocumento)
        .bind(QStringLiteral("observacao"), M.Observacao)
        .bind(QStringLiteral("usuario_id"), M.UsuarioID)
        .bind(QStringLiteral("lote"), M.Lote)
        .bind(QStringLiteral("data_val"), M.DataValidade.isValid() ? Value(M.DataValidade) : Value())
        .bind(QStringLiteral("centro_custo"), M.CentroCusto > 0 ? Value(M.CentroCusto) : Value())
        .bind(QStringLiteral("local_estoque"), M.LocalEstoque)
        .bind(QStringLiteral("origem_mov"), origem)
        .bind(QStringLiteral("referencia_id"), M.ReferenciaID > 0 ? Value(M.ReferenciaID) : Value())
        .bind(QStringLiteral("cancelado"), subtipo == u"DEVOLUCAO" ? QStringLiteral("SIM") : QStringLiteral("NAO"));
    q.exec();
    // Comes last, as it also ends the lock on the product's row and lets a waiting terminal read
    // the balance.
    posting.commit();
}

// Reads without a lock, so the balance may change right after. It is fit for display; a movement
// must rely on the locked read in MovimentarEstoque.
Money TEstoqueController::ConsultarEstoqueDisponivel(int ProdutoID)
{
    const Value v = FConnection.scalar(QStringLiteral("SELECT ESTOQUESALDO FROM CAD_PRODUTOS WHERE CODIGO = :produto_id"),
                                       {{QStringLiteral("produto_id"), ProdutoID}});
    return v.toMoney();
}

Money TEstoqueController::ConsultarSaldo(int ProdutoID)
{
    return ConsultarEstoqueDisponivel(ProdutoID);
}

// NovoSaldo is the balance wanted, not the difference. To bring a product from 10 to 7 the caller
// passes 7, and the movement is stored with quantity 7, previous balance 10 and current balance 7.
// The checks of MovimentarEstoque apply.
void TEstoqueController::AjustarEstoque(int ProdutoID, Money NovoSaldo, const QString& Motivo, int UsuarioID)
{
    TMovimentacaoEstoque m;
    m.ProdutoID = ProdutoID;
    m.Quantidade = NovoSaldo;
    m.TipoMovimento = TTipoMovimento::tmAjuste;
    m.SubtipoMovimento = TSubtipoMovimento::stAjuste;
    m.Documento = QStringLiteral("AJUSTE-MANUAL");
    m.Observacao = Motivo;
    m.UsuarioID = UsuarioID;
    m.OrigemMovimento = TOrigemMovimento::omManual;
    MovimentarEstoque(m);
}

// Returns the query already open, newest movement first, with both dates included in the period.
// The caller owns it, but it reads through this controller's connection, which must stay alive as
// long as the query is used.
std::unique_ptr<Query> TEstoqueController::ObterMovimentacoes(int ProdutoID, const QDate& DataInicio, const QDate& DataFim)
{
    auto q = std::make_unique<Query>(
        FConnection,
        QStringLiteral("SELECT m.*, p.REFERENCIA, p.DESCRICAO FROM MOV_ESTOQUE m INNER JOIN CAD_PRODUTOS p ON p.CODIGO = "
                       "m.PRODUTO_CODIGO WHERE m.PRODUTO_CODIGO = :produto_id AND m.DATA_MOVIMENTO BETWEEN :data_inicio "
                       "AND :data_fim ORDER BY m.DATA_MOVIMENTO DESC, m.HORA_MOVIMENTO DESC, m.ID DESC"));
    q->bind(QStringLiteral("produto_id"), ProdutoID)
        .bind(QStringLiteral("data_inicio"), DataInicio)
        .bind(QStringLiteral("data_fim"), DataFim);
    q->open();
    return q;
}

// A product with a minimum of 0 is left out, even with no stock, and one exactly at its minimum is
// listed. The lowest balances come first. With the controller's company at 0, the products of all
// companies are listed.
std::unique_ptr<Query> TEstoqueController::ObterProdutosBaixoEstoque()
{
    auto q = std::make_unique<Query>(
        FConnection,
        QStringLiteral("SELECT * FROM CAD_PRODUTOS WHERE ESTOQUESALDO <= ESTOQUEMINIMO AND ESTOQUEMINIMO > 0 AND ATIVO = 'SIM' "
                       "AND (:EMPRESA = 0 OR EMPRESA = :EMPRESA) ORDER BY ESTOQUESALDO"));
    q->bind(QStringLiteral("EMPRESA"), FEmpresa);
    q->open();
    return q;
}

// Adds two counts and passes only when both are zero. A balance of 10 whose last movement left 8
// counts one, as does a movement starting at 5 after one that ended at 6. A product without
// movements compares with NULL and is not counted, nor is a product's first movement. The balance
// comparison tolerates 0.01, the chain none. The check covers all companies, whatever the
// controller's.
bool TEstoqueController::ValidarIntegridadeEstoque()
{
    // A product diverges when its balance is not what its last movement left, and a movement
    // breaks the chain when it does not start where the one before it ended.
    const Value v = FConnection.scalar(QStringLiteral(
        "SELECT (SELECT COUNT(*) FROM CAD_PRODUTOS P WHERE ABS(P.ESTOQUESALDO - (SELECT FIRST 1 M.SALDO_ATUAL "
        "FROM MOV_ESTOQUE M WHERE M.PRODUTO_CODIGO = P.CODIGO ORDER BY M.ID DESC)) > 0.01) "
        "+ (SELECT COUNT(*) FROM (SELECT M.SALDO_ANTERIOR, LAG(M.SALDO_ATUAL) OVER (PARTITION BY M.PRODUTO_CODIGO "
        "ORDER BY M.ID) AS ANTERIOR FROM MOV_ESTOQUE M) X WHERE X.ANTERIOR IS NOT NULL AND X.SALDO_ANTERIOR <> X.ANTERIOR) "
        "AS DIVERGENCIAS FROM RDB$DATABASE"));
    return v.toInt() == 0;
}

// Writes the audit row alone: it moves no stock, and the balances are stored as the caller gives
// them. MovimentarEstoque does not call it.
void TEstoqueController::RegistrarAuditoria(int ProdutoID, Money SaldoAnterior, Money SaldoNovo, const QString& Detalhes)
{
    // The company is the product's; COALESCE falls back to the controller's, or 1, both when the
    // product has none and when the product does not exist.
    FConnection.execute(
        QStringLiteral("INSERT INTO ESTOQUE_AUDITORIA (EMPRESA, PRODUTO_CODIGO, OPERACAO, SALDO_ANTERIOR, SALDO_NOVO, "
                       "DETALHES_ALTERACAO, APLICACAO) VALUES (COALESCE((SELECT EMPRESA FROM CAD_PRODUTOS WHERE CODIGO = "
                       ":produto_id), :empresa), :produto_id, :operacao, :saldo_ant, :saldo_novo, :detalhes, :aplicacao)"),
        {{QStringLiteral("produto_id"), ProdutoID},
         {QStringLiteral("empresa"), FEmpresa > 0 ? FEmpresa : 1},
         {QStringLiteral("operacao"), QStringLiteral("MANUAL")},
         {QStringLiteral("saldo_ant"), SaldoAnterior},
         {QStringLiteral("saldo_novo"), SaldoNovo},
         {QStringLiteral("detalhes"), Detalhes},
         {QStringLiteral("aplicacao"), QStringLiteral("ESTOQUE_CONTROLLER")}});
}
