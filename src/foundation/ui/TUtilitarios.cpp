// TUtilitarios: the adapters that run the rules of src/domain on the program's connection in the
// session's company, terminal and user, with the contract the windows rely on (see the header),
// and the receipt preview.
#include "TUtilitarios.h"
#include "TUtilitariosBanco.h"

#include "TFrmPDVPrint.h"
#include "TSistemaMensagens.h"
#include "TTratamentoErros.h"
#include "foundation/TEmailEmpresa.h"
#include "foundation/TGerenciadorLog.h"
#include "foundation/TSessaoEmpresa.h"
#include "foundation/TdmConexao.h"

#include "domain/TConsultas.h"
#include "domain/TItensVenda.h"
#include "domain/TMovimentosFinanceiros.h"

#include "platform/core/Exceptions.h"
#include "platform/ui/Modal.h"
#include "platform/ui/WorkerRun.h"

#include <QApplication>
#include <QScopeGuard>

using zorv::Money;
using zorv::db::Params;
using zorv::db::Query;

using utilitarios::conexao;
using utilitarios::escrever;

namespace {

// The empty record is static so that the reference stays valid after the return. Callers can read
// company fields with no session present and need no test of their own.
const TDadosEmpresa& empresa()
{
    static const TDadosEmpresa vazia;
    return SessaoEmpresa ? SessaoEmpresa->DadosEmpresa() : vazia;
}

// Without a session this is the number of a default-built record, so code that needs a real
// company has to check it, as GetNumeroultNSU does with its test for more than 0.
int empresaSessao()
{
    return empresa().EMPRESA;
}

// Built anew for each call, so a look-up uses the connection and the company as they are at that
// moment, even after the session has changed company.
TConsultas consultas()
{
    return TConsultas(conexao(), empresa());
}

// The sale routines in the session's context; aUsuario, when given, is the operator.
TItensVenda itens(int aUsuario = -1)
{
    // A negative aUsuario means "keep the session's user". 0 is taken as a given user: itens(0)
    // sets Usuario to 0, while itens() leaves it alone.
    TContextoOperacao c = ContextoDaSessao();
    if (aUsuario >= 0) c.Usuario = aUsuario;
    return TItensVenda(conexao(), std::move(c));
}

// Runs a look-up: its errors are logged under the routine's name and give the neutral value.
template <typename T, typename F>
T consultar(const char* rotina, T neutro, F&& corpo)
{
    // The body runs inside the try, so a failure to get the connection or build TConsultas is
    // caught like a failed query. The caller cannot tell the neutral value from a real answer: a
    // GetIDProduto that failed returns 0, and only the log shows why. Exceptions not derived from
    // std::exception pass through.
    try {
        return corpo();
    } catch (const std::exception& e) {
        TUtilitarios::TratarErroSQL(QString::fromLatin1(rotina), e);
        return neutro;
    }
}

// The item of the old argument list.
TItemVendaNovo itemVenda(int aIDVenda, int aItemSeq, Money aQtde, const zorv::db::Dataset& aTblProduto, Money aValorUnit,
                         Money aAliqDesconto, const QString& aOrigemTela = QStringLiteral("PDV"),
                         const std::function<void(Params&)>& aColunas = {}, const std::function<void()>& aDepois = {})
{
    TItemVendaNovo i;
    i.Venda = aIDVenda;
    i.Item = aItemSeq;
    i.Quantidade = aQtde;
    // Only the address is kept, so the dataset has to outlive the item. The callers here meet this
    // by using the item within the same statement, while the dataset belongs to their own caller.
    i.Produto = &aTblProduto;
    i.ValorUnitario = aValorUnit;
    i.AliqDesconto = aAliqDesconto;
    i.OrigemTela = aOrigemTela;
    i.Colunas = aColunas;
    i.Depois = aDepois;
    return i;
}

// The sale routines writing rows of company aIDEmpresa (the session's rules otherwise).
TItensVenda itensDaEmpresa(int aIDEmpresa, int aUsuario = -1)
{
    TContextoOperacao c = ContextoDaSessao();
    // Only the company number is replaced. With the session in company 1 and aIDEmpresa 3, the
    // context carries number 3 and keeps the other company data of 1.
    c.Empresa.EMPRESA = aIDEmpresa;
    if (aUsuario >= 0) c.Usuario = aUsuario;
    return TItensVenda(conexao(), std::move(c));
}

} // namespace

// ---- query routines ------------------------------------------------------------------------

std::unique_ptr<Query> TUtilitarios::QueryCriar()
{
    // The caller owns the query, which works on the program's shared connection and still has to
    // be given its SQL.
    return std::make_unique<Query>(conexao());
}

// Taking the pointer by reference leaves the caller's variable null, so a second call on it
// returns at once. An error on closing is dropped so that the query is still destroyed.
void TUtilitarios::QueryLiberar(std::unique_ptr<Query>& aQuery)
{
    if (!aQuery) return;
    try {
        aQuery->close();
    } catch (...) {}
    aQuery.reset();
}

void TUtilitarios::AbrirQueries(std::initializer_list<zorv::db::Dataset*> aQueries)
{
    for (zorv::db::Dataset* ds : aQueries) {
        // A dataset that is already open is left untouched; AtualizarQueries is the one that reads
        // such a dataset again.
        if (!ds || ds->isActive()) continue;
        // The try is inside the loop so that one dataset that fails to open does not stop those
        // after it. Nothing is reported: a caller that depends on the data has to check isActive
        // afterwards.
        try {
            ds->close();
            ds->open();
        } catch (...) {}
    }
}

void TUtilitarios::FecharQueries(std::initializer_list<zorv::db::Dataset*> aQueries)
{
    for (zorv::db::Dataset* ds : aQueries) {
        if (!ds || !ds->isActive()) continue;
        try {
            ds->close();
        } catch (...) {}
    }
}

// Closes and opens each dataset to read its rows again. One that was closed on entry is opened
// too, so this is not limited to those in use.
void TUtilitarios::AtualizarQueries(std::initializer_list<zorv::db::Dataset*> aQueries)
{
    for (zorv::db::Dataset* ds : aQueries) {
        if (!ds) continue;
        try {
            if (ds->isActive()) ds->close();
        } catch (...) {
            // A dataset that could not be closed is not reopened; the loop goes on with the next
            // one.
            continue;
        }
        try {
            ds->open();
        } catch (...) {}
    }
}

QString TUtilitarios::TratarErroSQL(const QString& Operacao, const std::exception& Erro)
{
    // Both values go into one arg call, which replaces them in a single pass. With two chained
    // calls, a "%2" inside the operation's name would be taken for a place to fill.
    const QString texto = QStringLiteral("Erro em %1: %2").arg(Operacao, zorv::messageOf(Erro));
    try {
        // The prefix goes to the log only. For operation "GetCFOP" and message "falha", the log
        // gets "SQL_ERRO: Erro em GetCFOP: falha" and the caller gets the same text without
        // "SQL_ERRO: ". A failure to log is dropped, so the caller still receives its text.
        TTratamentoErros::LogarErro(QStringLiteral("SQL_ERRO: ") + texto, TTipoErro::teErro);
    } catch (...) {}
    return texto;
}

// ---- numbering -----------------------------------------------------------------------------

// ---- numbering and look-ups ----------------------------------------------------------------

int TUtilitarios::GetNumeroNFCe(int aIDLoja)
{
    // Not run through consultar: an error goes up to the caller instead of turning into a neutral
    // number that could be taken for a document number.
    return TConsultas::GetNumeroNFCe(conexao(), aIDLoja);
}

int TUtilitarios::GetNumeroNFCe(zorv::db::Connection& aConexao, int aIDLoja)
{
    return TConsultas::GetNumeroNFCe(aConexao, aIDLoja);
}

// The result is an empty string on success and on a logged failure alike, so it tells the caller
// nothing about whether the value was stored.
QString TUtilitarios::GetNumeroultNSU(const QString& ultNSU)
{
    try {
        const int empresa = empresaSessao();
        // Stored before the session is reloaded: if the write throws, the reload is skipped and
        // the session keeps the company data it had.
        TConsultas::GravarUltNSU(conexao(), empresa, ultNSU);
        // Reloading the company keeps the current terminal (clearing the session first would
        // leave it without one until the next login).
        if (SessaoEmpresa && empresa > 0) SessaoEmpresa->DefinirEmpresaAtiva(empresa);
    } catch (const std::exception& e) {
        TratarErroSQL(QStringLiteral("GetNumeroultNSU"), e);
    }
    return {};
}

QString TUtilitarios::GerarLoteNFe()
{
    return TConsultas::GerarLoteNFe();
}
qint64 TUtilitarios::GetLoteInteger()
{
    return TConsultas::GetLoteInteger();
}

// This method and the two after it answer missing input with an empty value and run no query.
// Their look-up has no catch around it, so an error reaches the caller, unlike in the routines
// made by ZORV_CONSULTA.
QString TUtilitarios::GetCSTIBSCBSCampo(int aIDCST, const QString& aCampo)
{
    if (aIDCST <= 0) return {};
    return consultas().GetCSTIBSCBSCampo(aIDCST, aCampo);
}

Money TUtilitarios::GetCSTIBSCBSCampoValor(int aIDCST, const QString& aCampo)
{
    if (aIDCST <= 0) return {};
    return consultas().GetCSTIBSCBSCampoValor(aIDCST, aCampo);
}

Money TUtilitarios::GetAliquotaNCM(const QString& aNCM, const QString& aCampo)
{
    // The trimmed copy serves this test only; the look-up receives the text as it was given,
    // spaces included.
    if (aNCM.trimmed().isEmpty()) return {};
    return consultas().GetAliquotaNCM(aNCM, aCampo);
}

// Defines a method that forwards to the TConsultas method of the same name through consultar, with
// #Nome as the name in the log. Params and Args are written with their parentheses, which keeps
// the commas inside them from splitting the macro's arguments. GetIDProduto, for one, becomes a
// method that returns consultas().GetIDProduto(aProduto), or 0 on error.
#define ZORV_CONSULTA(Tipo, Nome, Neutro, Params, Args)                                                                          \
    Tipo TUtilitarios::Nome Params                                                                                               \
    {                                                                                                                            \
        return consultar<Tipo>(#Nome, Neutro, [&] { return consultas().Nome Args; });                                            \
    }

// The third item of each entry is what a failed look-up returns. For the bool routines it is
// false, so a database error looks the same as a negative answer.
ZORV_CONSULTA(QString, fncReferenciaNome, QString(), (const QString& sReferencia), (sReferencia))
ZORV_CONSULTA(bool, ValidaReferencia, false, (const QString& sReferencia), (sReferencia))
ZORV_CONSULTA(bool, ValidaReferenciaTabela, false, (int nTabela, const QString& sReferencia), (nTabela, sReferencia))
ZORV_CONSULTA(Money, RetornaReferenciaPrecoVenda, Money(), (const QString& sReferencia), (sReferencia))
ZORV_CONSULTA(Money, RetornaReferenciaPrecoTabela, Money(), (int nTabela, const QString& sReferencia), (nTabela, sReferencia))
ZORV_CONSULTA(int, GetIDProduto, 0, (const QString& aProduto), (aProduto))
ZORV_CONSULTA(QString, GetProdutoCampo, QString(), (const QString& aProduto, const QString& aCampo), (aProduto, aCampo))
ZORV_CONSULTA(int, GetProdutoCampoInteiro, 0, (const QString& aProduto, const QString& aCampo), (aProduto, aCampo))
ZORV_CONSULTA(Money, GetProdutoCampoValor, Money(), (const QString& aProduto, const QString& aCampo), (aProduto, aCampo))
ZORV_CONSULTA(bool, ChecarNCMProduto, false, (const QString& aReferencia), (aReferencia))
ZORV_CONSULTA(QString, GetClienteCampo, QString(), (int nCliente, const QString& slCampo), (nCliente, slCampo))
ZORV_CONSULTA(QString, GetTransportadoraCampo, QString(), (int nTransportadora, const QString& slCampo),
              (nTransportadora, slCampo))
ZORV_CONSULTA(bool, ChecarCreditoCliente, false, (int nCliente), (nCliente))
ZORV_CONSULTA(int, GetCFOPCliente, 0, (int nCliente), (nCliente))
ZORV_CONSULTA(int, GetCFOP, 0, (int aCliente), (aCliente))
ZORV_CONSULTA(int, GetCFOPProduto, 0, (int aCliente, int aProduto), (aCliente, aProduto))
ZORV_CONSULTA(QString, GetCFOPDescricao, QString(), (int nCFOP), (nCFOP))
ZORV_CONSULTA(QString, GetCFOPDetalhe, QString(), (int nCFOP), (nCFOP))
ZORV_CONSULTA(QString, GetCNPJContador, QString(), (int nContabilidade), (nContabilidade))
ZORV_CONSULTA(QString, GetTipoPagamento, QString(), (int aIDPagamento), (aIDPagamento))
#undef ZORV_CONSULTA

std::unique_ptr<TCompraItemFiscal> TUtilitarios::GetCompraItemFiscal(const QString& aProduto)
{
    // A null pointer stands for a blank product as well as for a logged error, so the caller has
    // to test the result before reading it. A non-null result belongs to the caller.
    if (aProduto.trimmed().isEmpty()) return nullptr;
    try {
        return consultas().GetCompraItemFiscal(aProduto);
    } catch (const std::exception& e) {
        TratarErroSQL(QStringLiteral("GetCompraItemFiscal"), e);
        return nullptr;
    }
}

std::unique_ptr<TCompraItemFiscal> TUtilitarios::GetItemFiscal(const QString& aProduto)
{
    return GetCompraItemFiscal(aProduto);
}

QString TUtilitarios::GetCNPJFabricante(const QString& aProduto)
{
    // A blank product gives the same empty text as a failed look-up, but without a query or a log
    // line.
    if (aProduto.trimmed().isEmpty()) return {};
    return consultar("GetCNPJFabricante", QString(), [&] { return consultas().GetCNPJFabricante(aProduto); });
}

bool TUtilitarios::GetChecarMesmaUF(int aCliente)
{
    // True is the answer for no customer and also for a failed look-up, so true cannot be read as
    // proof that the state was compared. Only false comes from a completed look-up.
    if (aCliente <= 0) return true;
    return consultar("GetChecarMesmaUF", true, [&] { return consultas().GetChecarMesmaUF(aCliente); });
}

// ---- sale, item and stock rows -------------------------------------------------------------

Money TUtilitarios::DescontoItem(Money aBruto, bool aPromocao, Money aPromocaoDesconto, Money aAliqDesconto)
{
    return TItensVenda::DescontoItem(aBruto, aPromocao, aPromocaoDesconto, aAliqDesconto);
}

void TUtilitarios::SQLExcluirVenda(int aID)
{
    // Only 0 is taken as "no sale" here; a negative number is passed on. SQLUpdateNumItem and the
    // routines that delete accounts stop negative numbers as well.
    if (aID == 0) return;
    escrever("SQLExcluirVenda", [&] { itens().SQLExcluirVenda(aID); });
}

// The item is found by sale and sequence number alone. The code and description play no part, so a
// wrong one does not stop the cancellation.
void TUtilitarios::SQLCancelarItemVenda(int aID, int aItemSeq, const QString& aCodigo, const QString& aDescricao)
{
    Q_UNUSED(aCodigo);
    Q_UNUSED(aDescricao);
    escrever("SQLCancelarItemVenda", [&] { itens().SQLCancelarItemVenda(aID, aItemSeq); });
}

void TUtilitarios::SQLUpdateNumItem(int aIDVenda)
{
    if (aIDVenda <= 0) return;
    escrever("SQLUpdateNumItem", [&] { itens().SQLUpdateNumItem(aIDVenda); });
}

void TUtilitarios::SQLUpdateVendaIDCliente(int aIDVenda, int aIDCliente, const QString& aCPF)
{
    if (aIDVenda == 0) return;
    SQLUpdateVendaIDCliente(conexao(), aIDVenda, aIDCliente, aCPF);
}

void TUtilitarios::SQLUpdateVendaIDCliente(zorv::db::Connection& aConexao, int aIDVenda, int aIDCliente, const QString& aCPF)
{
    // The test is repeated because this overload is also open to callers that bring a connection
    // of their own and do not pass through the one above.
    if (aIDVenda == 0) return;
    escrever("SQLUpdateVendaIDCliente", [&] { TItensVenda::SQLUpdateVendaIDCliente(aConexao, aIDVenda, aIDCliente, aCPF); });
}

bool TUtilitarios::SQLUpdateDescontoItem(int mIDVenda, int mItem, const QString& mIDProduto, Money aPercDesc)
{
    // Returns the answer of the rule itself, so false has a meaning here, unlike in the insert and
    // stock routines below that end in a fixed true.
    return itens().SQLUpdateDescontoItem(mIDVenda, mItem, mIDProduto, aPercDesc);
}

// Writes with company aIDEmpresa and the session's user, under the origin "PDV".
// RegistrarItemVenda takes the user, the origin and a follow-up function from its caller instead.
bool TUtilitarios::SQLInserirItemVenda(int aIDEmpresa, int aIDVenda, int aItemSeq, Money aQtde,
                                       const zorv::db::Dataset& aTblProduto, bool aBalanca, Money aValorUnit, Money aAliqDesconto,
                                       const std::function<void(Params&)>& aColunas)
{
    Q_UNUSED(aBalanca);
    itensDaEmpresa(aIDEmpresa)
        .SQLInserirItemVenda(
            itemVenda(aIDVenda, aItemSeq, aQtde, aTblProduto, aValorUnit, aAliqDesconto, QStringLiteral("PDV"), aColunas));
    // A failure arrives as an exception; true says only that none was thrown. Testing the result
    // is therefore no substitute for catching.
    return true;
}

bool TUtilitarios::MovimentarEstoqueVenda(int aProdutoID, Money aQuantidade, Money aValorUnitario, const QString& aNumeroVenda,
                                          int aUsuarioID, const QString& aOrigemTela)
{
    // A negative aUsuarioID leaves the movement under the session's user, as itens() decides. The
    // company is the session's, since there is no argument for another.
    itens(aUsuarioID).MovimentarEstoqueVenda(aProdutoID, aQuantidade, aValorUnitario, aNumeroVenda, aOrigemTela);
    return true;
}

bool TUtilitarios::EstornarEstoque(int aProdutoID, Money aQuantidade, Money aValorUnitario, const QString& aNumeroVenda,
                                   int aItemVenda, int aUsuarioID)
{
    itens(aUsuarioID).EstornarEstoque(aProdutoID, aQuantidade, aValorUnitario, aNumeroVenda, aItemVenda);
    return true;
}

bool TUtilitarios::RegistrarItemVenda(int aIDEmpresa, int aIDVenda, int aItemSeq, Money aQtde,
                                      const zorv::db::Dataset& aTblProduto, bool aBalanca, Money aValorUnit, Money aAliqDesconto,
                                      int aUsuarioID, const QString& aOrigemTela, const std::function<void(Params&)>& aColunas,
                                      const std::function<void()>& aDepois)
{
    Q_UNUSED(aBalanca);
    // The company given replaces the session's whatever its value, while the user replaces it only
    // from 0 up.
    itensDaEmpresa(aIDEmpresa, aUsuarioID)
        .RegistrarItemVenda(
            itemVenda(aIDVenda, aItemSeq, aQtde, aTblProduto, aValorUnit, aAliqDesconto, aOrigemTela, aColunas, aDepois));
    return true;
}

bool TUtilitarios::CancelarItemVenda(int aIDVenda, int aItemSeq, int aUsuarioID)
{
    // The company comes from the session, so an item registered through RegistrarItemVenda for
    // another company is cancelled here in the context of the session's one.
    itens(aUsuarioID).CancelarItemVenda(aIDVenda, aItemSeq);
    return true;
}

bool TUtilitarios::CancelarEstoqueVenda(int aIDVenda, const QString& aOrigemCancelamento, const QString& aMotivoCancelamento)
{
    // Passes on the rule's own result, so callers should look at it. The cancellation runs under
    // the session's user, as there is no user argument.
    return itens().CancelarEstoqueVenda(aIDVenda, aOrigemCancelamento, aMotivoCancelamento);
}

void TUtilitarios::SQLUpdateVendaStatus(int aIDVenda, const QString& aStatus)
{
    if (aIDVenda == 0) return;
    escrever("SQLUpdateVendaStatus", [&] { itens().SQLUpdateVendaStatus(aIDVenda, aStatus); });
}

void TUtilitarios::SQLUpdatePedidoStatus(int aIDPedido, const QString& aStatus)
{
    if (aIDPedido == 0) return;
    SQLUpdatePedidoStatus(conexao(), aIDPedido, aStatus);
}

void TUtilitarios::SQLUpdatePedidoStatus(zorv::db::Connection& aConexao, int aIDPedido, const QString& aStatus)
{
    if (aIDPedido == 0) return;
    escrever("SQLUpdatePedidoStatus", [&] { TItensVenda::SQLUpdatePedidoStatus(aConexao, aIDPedido, aStatus); });
}

void TUtilitarios::prcRegistrarUltimaVenda(int lnCliente, const QString& lsOrigem)
{
    escrever("prcRegistrarUltimaVenda", [&] { itens().prcRegistrarUltimaVenda(lnCliente, lsOrigem); });
}

void TUtilitarios::GetFaturaNFe(zorv::db::Dataset& aQuery, int aIDEmpresa, int aIDVenda)
{
    // The result is left in the caller's dataset, and the company is the one given, not the
    // session's.
    escrever("GetFaturaNFe", [&] { TItensVenda::GetFaturaNFe(aQuery, aIDEmpresa, aIDVenda); });
}

// ---- cash, safe, bank and finance rows -----------------------------------------------------

void TUtilitarios::SQLInserirControleCaixa(int aIDVenda, int aIDNF, int aCliente, const QString& aTerminal, int aIDOperador,
                                           const QDate& aVencimento, Money aValorDebito, Money aValorCredito,
                                           const QString& aOrigemVenda, const QString& aEspecie, const QString& aQuitado,
                                           int aPlanoConta, const QString& aTipoMovimento, const QString& aDC,
                                           const QString& aHistorico, int aIDBandeira, int aIDCaixa, int aIDPagamento)
{
    // The due date and the sale's origin are accepted but not recorded: the overload called below
    // has no parameter for them.
    Q_UNUSED(aVencimento);
    Q_UNUSED(aOrigemVenda);
    SQLInserirControleCaixa(conexao(), empresaSessao(), aIDVenda, aIDNF, aCliente, aTerminal, aIDOperador, aValorDebito,
                            aValorCredito, aEspecie, aQuitado, aPlanoConta, aTipoMovimento, aDC, aHistorico, aIDBandeira,
                            aIDCaixa, aIDPagamento);
}

void TUtilitarios::SQLInserirControleCaixa(zorv::db::Connection& aConexao, int aEmpresa, int aIDVenda, int aIDNF, int aCliente,
                                           const QString& aTerminal, int aIDOperador, Money aValorDebito, Money aValorCredito,
                                           const QString& aEspecie, const QString& aQuitado, int aPlanoConta,
                                           const QString& aTipoMovimento, const QString& aDC, const QString& aHistorico,
                                           int aIDBandeira, int aIDCaixa, int aIDPagamento)
{
    // The arguments are copied into named fields because many neighbours share a type.
    // aIDBandeira, aIDCaixa and aIDPagamento are all int, so a call with two of them swapped still
    // compiles; check the order whenever the list changes.
    TMovimentoCaixa m;
    m.Empresa = aEmpresa;
    m.Venda = aIDVenda;
    m.NotaFiscal = aIDNF;
    m.Cliente = aCliente;
    m.Terminal = aTerminal;
    m.Operador = aIDOperador;
    m.Debito = aValorDebito;
    m.Credito = aValorCredito;
    m.Especie = aEspecie;
    // aQuitado ends up in Efetivado here and in the bank movement, but in Conferido in the safe
    // movement.
    m.Efetivado = aQuitado;
    m.PlanoConta = aPlanoConta;
    m.TipoMovimento = aTipoMovimento;
    m.DC = aDC;
    m.Historico = aHistorico;
    m.Bandeira = aIDBandeira;
    m.Caixa = aIDCaixa;
    m.FormaPagamento = aIDPagamento;
    escrever("SQLInserirControleCaixa", [&] { TMovimentosFinanceiros::SQLInserirControleCaixa(aConexao, m); });
}

void TUtilitarios::SQLInserirValorBanco(const QDate& aVencimento, Money aValorDebito, Money aValorCredito,
                                        const QString& aQuitado, int aPlanoConta, const QString& aDC, const QString& aHistorico,
                                        const QString& aDocumento, const QString& aTerminal, int aIDConta, int aIDOperador)
{
    // Unlike the cash routine, this one passes the due date on. The company is read from the
    // session here, so callers working for another company need the overload that takes it.
    SQLInserirValorBanco(conexao(), empresaSessao(), aVencimento, aValorDebito, aValorCredito, aQuitado, aPlanoConta, aDC,
                         aHistorico, aDocumento, aTerminal, aIDConta, aIDOperador);
}

void TUtilitarios::SQLInserirValorBanco(zorv::db::Connection& aConexao, int aEmpresa, const QDate& aVencimento,
                                        Money aValorDebito, Money aValorCredito, const QString& aQuitado, int aPlanoConta,
                                        const QString& aDC, const QString& aHistorico, const QString& aDocumento,
                                        const QString& aTerminal, int aIDConta, int aIDOperador)
{
    TMovimentoBanco m;
    m.Empresa = aEmpresa;
    m.Vencimento = aVencimento;
    m.Debito = aValorDebito;
    m.Credito = aValorCredito;
    m.Efetivado = aQuitado;
    m.PlanoConta = aPlanoConta;
    m.DC = aDC;
    m.Historico = aHistorico;
    m.Documento = aDocumento;
    m.Terminal = aTerminal;
    m.Conta = aIDConta;
    m.Operador = aIDOperador;
    escrever("SQLInserirValorBanco", [&] { TMovimentosFinanceiros::SQLInserirValorBanco(aConexao, m); });
}

// Some arguments land in fields of another name: aPlanoConta carries the number of a cash register
// and goes to Caixa, aDocumento goes to Especie and aIDConta to Cofre.
void TUtilitarios::SQLInserirValorCofre(const QDate& aVencimento, Money aValorDebito, Money aValorCredito,
                                        const QString& aQuitado, const QString& aPlanoConta, const QString& aDC,
                                        const QString& aHistorico, const QString& aDocumento, const QString& aTerminal,
                                        int aIDConta, int aIDOperador)
{
    escrever("SQLInserirValorCofre", [&] {
        bool ok = false;
        // Blank text means no register and gives 0; " 12 " gives 12. Text such as "12a" leaves ok
        // false and is refused below.
        const int caixa = aPlanoConta.trimmed().isEmpty() ? 0 : aPlanoConta.trimmed().toInt(&ok);
        // The blank test is needed again because ok also stays false when toInt was not called.
        // Throwing inside the body given to escrever sends this refusal along the same path as a
        // database error, before a movement is written.
        if (!aPlanoConta.trimmed().isEmpty() && !ok)
            throw zorv::ArgumentError(QStringLiteral("Caixa inválido para o movimento do cofre: %1").arg(aPlanoConta));
        TMovimentoCofre m;
        m.Empresa = empresaSessao();
        m.Vencimento = aVencimento;
        m.Debito = aValorDebito;
        m.Credito = aValorCredito;
        m.Conferido = aQuitado;
        m.Caixa = caixa;
        m.DC = aDC;
        m.Historico = aHistorico;
        m.Especie = aDocumento;
        m.Terminal = aTerminal;
        m.Cofre = aIDConta;
        m.Operador = aIDOperador;
        TMovimentosFinanceiros::SQLInserirValorCofre(conexao(), m);
    });
}

void TUtilitarios::SQLExcluirCaixaCofre(int aCaixa, int aEmpresa)
{
    // SQLInserirValorCofre uses 0 for a movement without a register, so this test keeps that
    // number from reaching the deletion.
    if (aCaixa <= 0) return;
    escrever("SQLExcluirCaixaCofre", [&] { TMovimentosFinanceiros::SQLExcluirCaixaCofre(conexao(), aCaixa, aEmpresa); });
}

void TUtilitarios::SQLUpdateCofreConferido(int aIDCaixa, const QString& aStatus)
{
    if (aIDCaixa == 0) return;
    escrever("SQLUpdateCofreConferido", [&] { TMovimentosFinanceiros::SQLUpdateCofreConferido(conexao(), aIDCaixa, aStatus); });
}

void TUtilitarios::pContasReceberBaixaParcial(int ncliente, int nVendedor, const QDate& nData, const QDate& nVencimento,
                                              const QString& nNotafiscal, const QString& nDocumento, Money nNovoValor,
                                              const QString& nPlanoConta, int nforma_pagto, const QString& wAcao)
{
    escrever("pContasReceberBaixaParcial", [&] {
        TParcelaComplementar p;
        p.Empresa = empresaSessao();
        p.Pessoa = ncliente;
        p.Vendedor = nVendedor;
        p.Data = nData;
        p.Vencimento = nVencimento;
        p.NotaFiscal = nNotafiscal;
        p.Documento = nDocumento;
        p.Valor = nNovoValor;
        p.PlanoConta = nPlanoConta;
        p.FormaPagamento = nforma_pagto;
        // Only an exact capital "D" turns the flag on; "d", an empty text or another letter gives
        // false.
        TMovimentosFinanceiros::ContasReceberBaixaParcial(conexao(), p, wAcao == u"D");
    });
}

// Fills the same structure as the receivable routine, with the supplier as Pessoa. Vendedor keeps
// its default here, and Historico is filled, which the receivable routine does not do.
void TUtilitarios::pContasPagarBaixaParcial(int nfornecedor, const QDate& nData, const QDate& nVencimento,
                                            const QString& nNotafiscal, const QString& nDocumento, Money nNovoValor,
                                            const QString& nPlanoConta, int nforma_pagto, const QString& shitorico,
                                            const QString& wAcao)
{
    escrever("pContasPagarBaixaParcial", [&] {
        TParcelaComplementar p;
        p.Empresa = empresaSessao();
        p.Pessoa = nfornecedor;
        p.Data = nData;
        p.Vencimento = nVencimento;
        p.NotaFiscal = nNotafiscal;
        p.Documento = nDocumento;
        p.Valor = nNovoValor;
        p.PlanoConta = nPlanoConta;
        p.FormaPagamento = nforma_pagto;
        p.Historico = shitorico;
        TMovimentosFinanceiros::ContasPagarBaixaParcial(conexao(), p, wAcao == u"D");
    });
}

void TUtilitarios::CencelaParcela(int AIdVenda)
{
    // The name handed to escrever is not the method's name, so a search for one of them will not
    // find the other.
    escrever("CancelarParcelas", [&] { TMovimentosFinanceiros::CencelaParcela(conexao(), AIdVenda); });
}

void TUtilitarios::SQLExcluirCtaReceber(int aIDVenda)
{
    if (aIDVenda <= 0) return;
    escrever("SQLExcluirCtaReceber", [&] { TMovimentosFinanceiros::SQLExcluirCtaReceber(conexao(), empresaSessao(), aIDVenda); });
}

void TUtilitarios::SQLExcluirCtaCartao(int aIDVenda)
{
    if (aIDVenda <= 0) return;
    escrever("SQLExcluirCtaCartao", [&] { TMovimentosFinanceiros::SQLExcluirCtaCartao(conexao(), empresaSessao(), aIDVenda); });
}

Money TUtilitarios::SQLGetValorParcelas(int aIDVenda, const QString& aTipo)
{
    if (aIDVenda <= 0) return Money();
    // Declared outside because the body hands its result over by assignment. It changes only once
    // the look-up has returned, and until then holds the same default Money that an invalid sale
    // number gives.
    Money total;
    escrever("SQLGetValorParcelas",
             [&] { total = TMovimentosFinanceiros::SQLGetValorParcelas(conexao(), empresaSessao(), aIDVenda, aTipo); });
    return total;
}

// An empty text can mean a logged error, so it does not prove that the payment form does not
// exist.
QString TUtilitarios::GetFormaPagamento(int aID)
{
    try {
        return TMovimentosFinanceiros::GetFormaPagamento(conexao(), aID);
    } catch (const std::exception& e) {
        TratarErroSQL(QStringLiteral("GetFormaPagamento"), e);
        return {};
    }
}

// ---- certificates, devices, mail and the internet probe ------------------------------------

TTipoSSL TUtilitarios::SetCertificadoDigital(zorv::fiscal::ws::Settings& aSettings, const QString& aTipoSSL)
{
    return TServicos::SetCertificadoDigital(aSettings, aTipoSSL);
}

TTipoTLS TUtilitarios::SetCertificadoSeguranca(zorv::fiscal::ws::Settings& aSettings, const QString& aTipoSSL)
{
    return TServicos::SetCertificadoSeguranca(aSettings, aTipoSSL);
}

zorv::devices::ReceiptPrinterModel TUtilitarios::StrToModeloPosPrinter(const QString& aModelo)
{
    return TServicos::StrToModeloPosPrinter(aModelo);
}

void TUtilitarios::PDVVisualizar(const QStringList& aTexto)
{
    // Without a session a default-built terminal is used, so the preview still opens, with that
    // record's printer model and port.
    const TDadosTerminal terminal = SessaoEmpresa ? SessaoEmpresa->TerminalAtual() : TDadosTerminal();
    // The form lives in a global pointer with no owner, so both ways out of this method have to
    // delete it and set it to null. A pointer left set would refer to a destroyed form.
    FrmPDVPrint = new TFrmPDVPrint();
    try {
        FrmPDVPrint->FModelo = StrToModeloPosPrinter(terminal.MODELOESCPOS);
        FrmPDVPrint->FPorta = terminal.PORTAESCPOS;
        FrmPDVPrint->Adicionar(aTexto.join(QLatin1Char('\n')));
        // The form is deleted right after this call, so it must not return before the user has
        // finished with the preview.
        zorv::ui::execModal(*FrmPDVPrint);
    } catch (...) {
        delete FrmPDVPrint;
        FrmPDVPrint = nullptr;
        // Passed on after the cleaning up, so the caller learns that the preview failed.
        throw;
    }
    delete FrmPDVPrint;
    FrmPDVPrint = nullptr;
}

QStringList TUtilitarios::TextoDiversos(const QString& aTitulo, const QString& aTexto)
{
    // Without a session the labels and separators remain around the fields of a default-built
    // record. With one, street "Rua A", district "Centro", city "Recife" and state "PE" give "Rua
    // A - Centro - Recife - PE".
    const TDadosEmpresa e = SessaoEmpresa ? SessaoEmpresa->DadosEmpresa() : TDadosEmpresa();
    return {QString(),
            e.RAZAO_SOCIAL,
            QStringLiteral("CNPJ: ") + e.CNPJ + QStringLiteral(" - IE: ") + e.INSC_ESTADUAL,
            e.END_ENDERECO + QStringLiteral(" - ") + e.END_BAIRRO + QStringLiteral(" - ") + e.END_CIDADE + QStringLiteral(" - ")
                + e.END_UF,
            QString(),
            aTitulo,
            QString(),
            QString(),
            aTexto,
            QStringLiteral(" "),
            QStringLiteral(" ")};
}

void TUtilitarios::ImprimirDiversos(const QString& aTitulo, const QString& aTexto)
{
    PDVVisualizar(TextoDiversos(aTitulo, aTexto));
}

TEnvioEmailNF TUtilitarios::ConfiguracaoEmail(const TDadosEmpresa& aEmpresa)
{
    return TEmailEmpresa::Configuracao(aEmpresa);
}

void TUtilitarios::EnviarEmailNF(int aVenda, const TEnvioEmailNF& aEnvio, bool aManual)
{
    // The last flag is the only difference between this method and EnviarEmailNFContador. It
    // chooses the window title and the text about a missing address, and is passed on to the
    // sending routine.
    EnviarEmail(aVenda, aEnvio, aManual, false);
}

void TUtilitarios::EnviarEmailNFContador(int aVenda, const TEnvioEmailNF& aEnvio, bool aManual)
{
    EnviarEmail(aVenda, aEnvio, aManual, true);
}

void TUtilitarios::EnviarEmail(int aVenda, const TEnvioEmailNF& aEnvio, bool aManual, bool aContador)
{
    // The company and the connection parameters are copied here, before the worker starts, so that
    // the worker reads neither the session nor the program's connection while the screen's thread
    // may be using them.
    const TDadosEmpresa empresa = SessaoEmpresa ? SessaoEmpresa->DadosEmpresa() : TDadosEmpresa();
    const zorv::db::ConnectionParams params = utilitarios::conexao().params();
    const QString titulo = aContador ? QStringLiteral("Enviando Nota Fiscal para contabilidade por email")
                                     : QStringLiteral("Enviando Nota Fiscal por email");
    // The mail waits on the server: off the screen's thread, on an attachment of its own. The
    // wait window opens only once there is a mail to send.
    TResultadoEmail r = TResultadoEmail::Desligado;
    {
        // Records whether the wait window was opened. The guard closes it only in that case, and
        // does so too when an exception leaves the block. The inner block ends before the result
        // is examined, so the wait window is gone before a message box appears.
        bool esperando = false;
        const auto fechar = qScopeGuard([&esperando] {
            if (esperando) TSistemaMensagens::MsgEsperar({}, {}, false);
        });
        zorv::ui::WorkDisplay espera;
        espera.text = [&](const QString& t) {
            TSistemaMensagens::MsgEsperar(titulo, t, true);
            esperando = true;
        };
        // The body captures local variables by reference, r among them, so this call must not
        // return while the worker is still running.
        zorv::ui::runOffScreenThread(QApplication::activeWindow(), espera, [&](zorv::ui::WorkStatus& status) {
            // Local to the worker's body, so the connection is opened and destroyed there and is
            // not shared with the screen.
            zorv::db::Connection propria;
            propria.open(params);
            r = TServicos::EnviarEmailVenda(
                propria, empresa, aVenda, aEnvio, aManual, aContador, [&status](const QString& numero, const QString& destino) {
                    // This text is what opens the wait window, through espera.text. If the sending
                    // routine never calls back, esperando stays false and no window is shown or
                    // closed.
                    status.text(
                        QStringLiteral("Aguarde.... enviando XML da NF: \"%1\" para o email: \"%2\"").arg(numero, destino));
                });
        });
    }
    // Only these two outcomes are told to the user. After Enviado or Desligado the method ends
    // without a message, although MensagemEmail has texts for both.
    if (r == TResultadoEmail::SemDestinatario || r == TResultadoEmail::SemArquivo) {
        const TMensagemEmail m = MensagemEmail(r, aContador);
        TSistemaMensagens::Informar(m.Texto, m.Titulo);
    }
}

// Gives the text and title for an outcome without showing them. aContador matters only when there
// is no recipient: the accountant's address is missing from the settings, the customer's from the
// customer record.
TUtilitarios::TMensagemEmail TUtilitarios::MensagemEmail(TResultadoEmail aResultado, bool aContador)
{
    switch (aResultado) {
    case TResultadoEmail::SemDestinatario:
        return {aContador ? QStringLiteral(
                    "Email não cadastrado nas configurações. \r\n\r\nNão foi possivel enviar XML da Nota Fiscal por email.")
                          : QStringLiteral(
                              "Cliente não tem email cadastrado. \r\n\r\nNão foi possivel enviar XML da Nota Fiscal por email."),
                QStringLiteral("E-Mail")};
    case TResultadoEmail::SemArquivo: return {QStringLiteral("Arquivo XML não foi gerado para enviar por e-mail."), {}};
    case TResultadoEmail::Desligado:
        return {QStringLiteral("O envio de e-mail não está configurado (servidor SMTP da empresa)."), QStringLiteral("E-Mail")};
    // Leaves the switch for the success text below, which would also serve a value outside the
    // enumeration.
    case TResultadoEmail::Enviado: break;
    }
    return {QStringLiteral("E-mail enviado."), QStringLiteral("E-Mail")};
}

// For callers that already hold a connection and a company. It runs on the caller's thread and
// opens no wait window; aAoEnviar receives the note's number and the recipient.
TUtilitarios::TResultadoEmail TUtilitarios::EnviarEmailVenda(zorv::db::Connection& aConexao, const TDadosEmpresa& aEmpresa,
                                                             int aVenda, const TEnvioEmailNF& aEnvio, bool aManual,
                                                             bool aContador,
                                                             const std::function<void(const QString&, const QString&)>& aAoEnviar)
{
    return TServicos::EnviarEmailVenda(aConexao, aEmpresa, aVenda, aEnvio, aManual, aContador, aAoEnviar);
}

// From here to the end the methods pass their arguments to TServicos unchanged and catch nothing,
// so an exception raised there reaches the window that called.
bool TUtilitarios::CheckInternet()
{
    return TServicos::CheckInternet();
}

void TUtilitarios::DefinirDestinoCheckInternet(const QString& aHost, int aPorta)
{
    TServicos::DefinirDestinoCheckInternet(aHost, aPorta);
}

QString TUtilitarios::HDDSerie(const QString& FDrive)
{
    return TServicos::HDDSerie(FDrive);
}

QString TUtilitarios::GetVersao(const QString& Arquivo)
{
    return TServicos::GetVersao(Arquivo);
}
