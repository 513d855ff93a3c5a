/*
 * Undoes what a sale posted to stock, receivables, cash register and bank, and records voided
 * document numbers. EstornarVenda runs the reversal in one transaction: it reads the sale's
 * document type and number, restores the stock by one of two routes, cancels what is still open,
 * then hands the money to EstornarCaixa and EstornarBanco. Those two work alike: they load the
 * matching rows into memory first, then insert one opposite row for each. RecusaEstornoCaixa
 * shares its row selection and register check with EstornarCaixa, so the early answer and the
 * binding one follow the same rule. RegistrarNumerosInutilizados stands apart and touches only
 * VENDAS.
 */
#include "domain/TEstornoVenda.h"

#include "domain/TContasPagarNFe.h"
#include "domain/TErrosDominio.h"
#include "domain/TEstoqueController.h"
#include "domain/TItensVenda.h"
#include "domain/TMovimentosFinanceiros.h"
#include "domain/TSaldosFinanceiros.h"
#include "domain/TTitulosFinanceiros.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Money.h"
#include "platform/db/Query.h"

#include <QDateTime>

#include <vector>

using zorv::Money;
using zorv::db::Query;

namespace {

// The cancelled NF-e's stock back as it was before its issue: each row the authorisation wrote
// undone by its opposite, even below zero (the authority cancelled the note).
void estornarEstoqueNFe(zorv::db::Connection& c, const TContextoOperacao& aContexto, int aEmpresa, int aVenda)
{
    // This text is both the document of the new rows and the mark that the work was done: a single
    // row carrying it for the sale makes the next call return without moving anything. Changing
    // its format would let sales already undone be undone again.
    const QString documento = QStringLiteral("CANCEL-NFE-%1").arg(aVenda);
    if (c.scalar(QStringLiteral("SELECT COUNT(*) FROM MOV_ESTOQUE WHERE REFERENCIA_ID = :V AND DOCUMENTO = :D"),
                 {{QStringLiteral("V"), aVenda}, {QStringLiteral("D"), documento}})
            .toInt()
        > 0)
        return;
    struct Linha {
        int produto;
        Money quantidade, unitario;
        bool saida;
    };
    // The rows are copied out and the query's scope ends before any movement is recorded, because
    // MovimentarEstoque inserts into the table being read here.
    std::vector<Linha> linhas;
    {
        Query q(c, QStringLiteral("SELECT PRODUTO_CODIGO, QUANTIDADE, VALOR_UNITARIO, TIPO_MOVIMENTO FROM MOV_ESTOQUE "
                                  "WHERE REFERENCIA_ID = :V AND EMPRESA = :E AND DOCUMENTO IN (:S, :N) ORDER BY ID"));
        q.bind(QStringLiteral("V"), aVenda)
            .bind(QStringLiteral("E"), aEmpresa)
            .bind(QStringLiteral("S"), QString::fromLatin1(TEstornoVenda::kDocumentoSaidaNFe))
            .bind(QStringLiteral("N"), QString::fromLatin1(TEstornoVenda::kDocumentoEntradaNFe))
            .open();
        // Only "S" counts as an exit; a row of any other type is treated as an entry and so is
        // undone by an exit.
        while (q.next())
            linhas.push_back(
                {q.value(0).toInt(), q.value(1).toMoney(), q.value(2).toMoney(), q.value(3).toString().trimmed() == u"S"});
    }
    if (linhas.empty()) return;
    // The three texts go into one arg call, which fills %2 to %4 in a single pass, so a percent
    // sign in a terminal or user name is not taken for a place marker.
    const QString observacao = QStringLiteral("Venda cancelada - NFE (ID: %1) - Terminal: %2 - Usuario: %3 - Data: %4")
                                   .arg(aVenda)
                                   .arg(aContexto.Terminal, aContexto.NomeUsuario,
                                        QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")));
    // The first flag allows a negative balance whatever the company's own setting; the second
    // keeps the quantity check on.
    TEstoqueController controle(c, true, true, aEmpresa);
    // An exit of 3 that took a product from 10 to 7 becomes an entry of 3, back to 10. An entry of
    // 5 becomes an exit of 5 even if only 2 are left, leaving -3.
    for (const Linha& l : linhas) {
        TMovimentacaoEstoque m;
        m.ProdutoID = l.produto;
        m.Quantidade = l.quantidade;
        m.TipoMovimento = l.saida ? TTipoMovimento::tmEntrada : TTipoMovimento::tmSaida;
        m.SubtipoMovimento = TSubtipoMovimento::stDevolucao;
        m.ValorUnitario = l.unitario;
        m.Documento = documento;
        m.NumeroDocumento = QString::number(aVenda);
        m.Observacao = observacao;
        m.UsuarioID = aContexto.Usuario;
        // This text takes the place of OrigemMovimento, which stays at its default here.
        m.OrigemTexto = QStringLiteral("NFE");
        // Together with the document text, this is what the count at the top of the function looks
        // for.
        m.ReferenciaID = aVenda;
        controle.MovimentarEstoque(m);
    }
}

} // namespace

// EstornarBanco compares this text for equality with the stored HISTORICO, so it is a search key
// as much as a description: a changed character or space would leave rows already written unfound.
QString TEstornoVenda::HistoricoPixNFe(int aVenda)
{
    return QStringLiteral("ORIGEM: NFE | CÓDIGO DA VENDA: %1 | RECEBIMENTO DE PIX").arg(aVenda);
}

// Also an exact search key. It is the one that leads to debits, since EstornarBanco finds those by
// HISTORICO alone.
QString TEstornoVenda::HistoricoPagamentoPixNFe(int aVenda)
{
    return QStringLiteral("ORIGEM: NFE | CÓDIGO DA VENDA: %1 | PAGAMENTO POR PIX").arg(aVenda);
}

// It must differ from both search texts above; otherwise the debit that reverses a credit would
// itself be picked up as a debit to reverse.
QString TEstornoVenda::HistoricoEstornoPix(int aVenda)
{
    return QStringLiteral("ESTORNO PIX | VENDA CANCELADA: %1").arg(aVenda);
}

QStringList TEstornoVenda::DocumentosBanco(const QString& aTipoNF, int aVenda)
{
    // Both counter forms are searched whatever the type. Sale 12 of type "NFE" gives "NFCE: 12",
    // "PDV: 12" and "NFE: 12"; for "NFCE", "PDV" or an empty type the list stays at two, without a
    // repeated or nameless key.
    QStringList documentos{QStringLiteral("NFCE: %1").arg(aVenda), QStringLiteral("PDV: %1").arg(aVenda)};
    const QString tipo = aTipoNF.trimmed().toUpper();
    if (!tipo.isEmpty() && tipo != u"NFCE" && tipo != u"PDV") documentos << QStringLiteral("%1: %2").arg(tipo).arg(aVenda);
    return documentos;
}

void TEstornoVenda::EstornarVenda(zorv::db::Connection& aConexao, const TContextoOperacao& aContexto, int aEmpresa, int aVenda)
{
    // Every step below depends on the commit at the end: an exception from any of them, such as a
    // refused register, leaves before it, so stock and receivables are not reversed without the
    // money.
    zorv::db::TransactionGuard posting(aConexao);
    // A null type reads as empty text and takes the counter sale's route below; a null number
    // reads as 0.
    Query q(aConexao, QStringLiteral("SELECT TRIM(COALESCE(TIPO_NF, '')), COALESCE(NUMERO_NOTAFISCAL, 0) FROM VENDAS "
                                     "WHERE CODIGO = :V"));
    q.bind(QStringLiteral("V"), aVenda).open();
    if (!q.next()) throw TErroNaoEncontrado(QStringLiteral("Venda %1 não encontrada para o estorno.").arg(aVenda));
    const QString tipo = q.value(0).toString().toUpper();
    const int numero = q.value(1).toInt();
    q.close();

    // 1. The stock as it was before the sale.
    if (tipo == u"NFE") {
        estornarEstoqueNFe(aConexao, aContexto, aEmpresa, aVenda);
    } else {
        // CancelarEstoqueVenda is given no company, so it has to come with the context. A copy is
        // filled in from aEmpresa when the caller's context has none, leaving the caller's object
        // unchanged.
        TContextoOperacao contexto = aContexto;
        if (contexto.Empresa.EMPRESA <= 0) contexto.Empresa.EMPRESA = aEmpresa;
        TItensVenda(aConexao, contexto).CancelarEstoqueVenda(aVenda, QStringLiteral("NFCE"), QStringLiteral("Venda cancelada"));
    }

    // 2, 3. What the customer still owed is cancelled and the card receivables not settled go;
    // what was paid stays recorded as paid.
    TMovimentosFinanceiros::CancelarParcelasAbertas(aConexao, aEmpresa, aVenda);
    // Deletion comes before marking, so the marking step meets only the card rows that remain.
    TMovimentosFinanceiros::ExcluirCartoesAbertos(aConexao, aEmpresa, aVenda);
    TMovimentosFinanceiros::MarcarCartoesVendaCancelada(aConexao, aEmpresa, aVenda);
    // What an entry note the shop issued still owed its person on terms is cancelled too.
    TContasPagarNFe::CancelarAbertas(aConexao, aEmpresa, aVenda);

    // 4, 5. The money the sale booked, reversed row by row: each register row by its opposite
    // in the canceller's open register, each bank row by its opposite with the balance.
    EstornarCaixa(aConexao, aContexto, aEmpresa, aVenda, numero);
    // The keys of all issuers are passed together; those that match no row simply find nothing.
    EstornarBanco(aConexao, aContexto, aEmpresa, aVenda, DocumentosBanco(tipo, aVenda),
                  {HistoricoPixNFe(aVenda), HistoricoPagamentoPixNFe(aVenda)});
    posting.commit();
}

namespace {

// A register row of the sale that its cancellation reverses.
struct LinhaCaixa {
    // One row as linhasCaixa loads it. The amount is above zero and its direction is in credito
    // alone: true for money received, false for money paid out.
    int forma, bandeira, cliente;
    bool credito;
    Money valor;
    QString especie, tipo, terminal, plano, origem;
    int idOrigem;
};

// The sale's register rows still standing: active, not marked reversed, and not reversals
// themselves.
std::vector<LinhaCaixa> linhasCaixa(zorv::db::Connection& c, int aEmpresa, int aVenda)
{
    std::vector<LinhaCaixa> linhas;
    // A null ESTORNADO does not equal 'NAO', so such a row is left out, while a null
    // TIPO_MOVIMENTO is turned into empty text and kept.
    Query q(c, QStringLiteral("SELECT FORMA_PAGTO, ID_BANDCARTAO, ID_CLIENTE, DC, COALESCE(VLR_CREDITO, 0), "
                              "COALESCE(VLR_DEBITO, 0), ESPECIE, TIPO_MOVIMENTO, NOME_TERMINAL, PLN_CONTA, ORIGEM, ID_ORIGEM "
                              "FROM CAIXA_MOVIMENTO WHERE EMPRESA = :E AND ID_VENDA = :V AND ESTORNADO = 'NAO' "
                              "AND STATUS_MOVIMENTO = 'ATIVO' AND COALESCE(TIPO_MOVIMENTO, '') <> 'ESTORNO' ORDER BY CODIGO"));
    q.bind(QStringLiteral("E"), aEmpresa).bind(QStringLiteral("V"), aVenda).open();
    while (q.next()) {
        const bool credito = q.value(3).toString().trimmed() == u"CREDITO";
        // The amount comes from the column that matches DC. A row with zero or less there has
        // nothing to reverse and is dropped, so it does not make an open register necessary
        // either.
        const Money valor = credito ? q.value(4).toMoney() : q.value(5).toMoney();
        if (valor <= Money()) continue;
        linhas.push_back({q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt(), credito, valor,
                          q.value(6).toString().trimmed(), q.value(7).toString().trimmed(), q.value(8).toString(),
                          q.value(9).toString().trimmed(), q.value(10).toString().trimmed(), q.value(11).toInt()});
    }
    return linhas;
}

// The cash the reversal takes out of the drawer that pays it (negative: puts in).
Money dinheiroDevolvido(const std::vector<LinhaCaixa>& linhas)
{
    // Only DINHEIRO rows count, credits added and debits subtracted. Cash received of 100,00, cash
    // paid out of 30,00 and a card row of 50,00 give 70,00 to take from the drawer.
    Money r;
    for (const LinhaCaixa& l : linhas)
        if (l.especie == u"DINHEIRO") r += l.credito ? l.valor : -l.valor;
    return r;
}

QString semCaixa(const TContextoOperacao& c, int aVenda)
{
    // The user's number stands in when the context carries no name. Name and terminal are filled
    // in by one arg call, so a percent sign in the name cannot disturb the terminal's place.
    return QStringLiteral("A venda %1 tem pagamentos lançados em caixa, e o estorno deles é lançado no caixa aberto de quem "
                          "cancela: não há caixa aberto para %2 neste terminal (%3).\r\n"
                          "Abra o caixa e cancele novamente.")
        .arg(aVenda)
        .arg(c.NomeUsuario.trimmed().isEmpty() ? QStringLiteral("o usuário %1").arg(c.Usuario) : c.NomeUsuario.trimmed(),
             c.Terminal.trimmed());
}

QString semDinheiro(int aCaixa, Money aNoCaixa, Money aDevolver)
{
    return QStringLiteral("O caixa %1 tem R$ %2 em dinheiro: não pode devolver R$ %3 ao cliente.\r\n"
                          "Faça um suprimento no caixa e cancele novamente.")
        .arg(aCaixa)
        .arg(aNoCaixa.format(2), aDevolver.format(2));
}

// The register that pays the rows back: the canceller's open one, whose drawer holds the cash
// they take out. `recusa` says why there is none ("" when there is); with `bloquear`, the
// register is taken as a bleed takes it before its cash is counted.
struct CaixaDoEstorno {
    // Callers must test recusa, not caixa: when the drawer is short of cash, the register's number
    // is still filled in beside the refusal.
    int caixa = 0;
    QString recusa, titulo;
};
// Serves both the early question and the posting; only `bloquear` differs. Without the lock the
// answer can be out of date by the time the cancellation is posted, which is why EstornarCaixa
// asks again with it.
CaixaDoEstorno caixaDoEstorno(zorv::db::Connection& c, const TContextoOperacao& aContexto, int aEmpresa, int aVenda,
                              const std::vector<LinhaCaixa>& linhas, bool bloquear)
{
    CaixaDoEstorno r;
    r.caixa = TTitulosFinanceiros::CaixaAberto(c, aEmpresa, aContexto.Usuario, aContexto.Terminal);
    if (r.caixa <= 0) return {0, semCaixa(aContexto, aVenda), QStringLiteral("Caixa fechado")};
    // The lock has to come before the count below: cash counted first could be taken out by
    // another posting before the reversal is written.
    if (bloquear) TSaldosFinanceiros::BloquearCaixaAberto(c, aEmpresa, r.caixa);
    const Money devolver = dinheiroDevolvido(linhas);
    // Cash is checked only when the net result leaves the drawer. A sale paid wholly by card, or
    // one whose reversal brings cash in, passes with an empty drawer.
    if (devolver > Money()) {
        const Money noCaixa = TSaldosFinanceiros::DinheiroCaixa(c, r.caixa);
        // An exact match is enough: to pay back 100,00, a drawer with 100,00 passes and one with
        // 99,99 is refused.
        if (noCaixa < devolver) {
            r.recusa = semDinheiro(r.caixa, noCaixa, devolver);
            r.titulo = QStringLiteral("Saldo insuficiente");
        }
    }
    return r;
}

} // namespace

QString TEstornoVenda::RecusaEstornoCaixa(zorv::db::Connection& aConexao, const TContextoOperacao& aContexto, int aEmpresa,
                                          int aVenda)
{
    const std::vector<LinhaCaixa> linhas = linhasCaixa(aConexao, aEmpresa, aVenda);
    // A sale without rows to reverse needs no register, so the canceller is not asked to open one.
    if (linhas.empty()) return {};
    return caixaDoEstorno(aConexao, aContexto, aEmpresa, aVenda, linhas, false).recusa;
}

void TEstornoVenda::EstornarCaixa(zorv::db::Connection& aConexao, const TContextoOperacao& aContexto, int aEmpresa, int aVenda,
                                  int aNumero)
{
    const std::vector<LinhaCaixa> linhas = linhasCaixa(aConexao, aEmpresa, aVenda);
    // Leaving before the register is looked up lets a sale with nothing booked in cash be
    // cancelled while no register is open.
    if (linhas.empty()) return;
    // The canceller's open register, taken as a bleed takes it: its closing waits for this
    // posting, and the cash it pays back is there (as RecusaEstornoCaixa told, now under the lock).
    const CaixaDoEstorno destino = caixaDoEstorno(aConexao, aContexto, aEmpresa, aVenda, linhas, true);
    if (!destino.recusa.isEmpty()) throw TErroCaixa(destino.recusa, destino.titulo);
    const int caixa = destino.caixa;
    for (const LinhaCaixa& l : linhas) {
        // Amount and DC swap sides together: a CREDITO row of 80,00 becomes a DEBITO row with
        // 80,00 in Debito. The two must agree, because linhasCaixa chooses the amount column by
        // DC.
        TMovimentoCaixa m;
        m.Empresa = aEmpresa;
        m.Venda = aVenda;
        m.NotaFiscal = aNumero;
        m.Cliente = l.cliente;
        // The reversal carries the canceller's terminal, and the original row's only when the
        // context names none.
        m.Terminal = aContexto.Terminal.isEmpty() ? l.terminal : aContexto.Terminal;
        m.Operador = aContexto.Usuario;
        (l.credito ? m.Debito : m.Credito) = l.valor;
        m.Especie = l.especie;
        m.Efetivado = QStringLiteral("SIM");
        // A plan that is empty or not a number becomes 0.
        m.PlanoConta = l.plano.toInt();
        // linhasCaixa leaves out rows of this type, which keeps a reversal from being reversed in
        // its turn.
        m.TipoMovimento = QStringLiteral("ESTORNO");
        m.DC = l.credito ? QStringLiteral("DEBITO") : QStringLiteral("CREDITO");
        m.Historico = QStringLiteral("ESTORNO | VENDA CANCELADA: %1 | %2").arg(aVenda).arg(l.tipo);
        m.Bandeira = l.bandeira;
        m.Caixa = caixa;
        m.FormaPagamento = l.forma;
        // The reversal belongs to the posting of the row it undoes.
        if (!l.origem.isEmpty()) {
            m.Origem = l.origem;
            m.IdOrigem = l.idOrigem;
        }
        TMovimentosFinanceiros::SQLInserirControleCaixa(aConexao, m);
    }
}

void TEstornoVenda::EstornarBanco(zorv::db::Connection& aConexao, const TContextoOperacao& aContexto, int aEmpresa, int aVenda,
                                  const QStringList& aDocumentos, const QStringList& aHistoricos)
{
    // With no keys at all the condition would be an empty pair of parentheses, which is not valid
    // SQL.
    if (aDocumentos.isEmpty() && aHistoricos.isEmpty()) return;
    // The keys are ours (the issuers' own texts), each one a parameter.
    QStringList condicoes;
    zorv::db::Params p{{QStringLiteral("E"), aEmpresa}};
    QStringList marcas;
    // One numbered marker per value: two documents give "DOCUMENTO IN (:D0,:D1)", with D0 and D1
    // added to the parameters in the same order.
    for (int i = 0; i < aDocumentos.size(); ++i) {
        marcas << QStringLiteral(":D%1").arg(i);
        p.push_back({QStringLiteral("D%1").arg(i), aDocumentos[i]});
    }
    if (!marcas.isEmpty()) condicoes << QStringLiteral("DOCUMENTO IN (%1)").arg(marcas.join(u','));
    // From here on the list holds HISTORICO markers only. The credit condition and the debit
    // condition both use it, so the same named parameters appear twice in the query. Without
    // histories the debit condition becomes "1 = 0", which matches no row and keeps the statement
    // valid.
    marcas.clear();
    for (int i = 0; i < aHistoricos.size(); ++i) {
        marcas << QStringLiteral(":H%1").arg(i);
        p.push_back({QStringLiteral("H%1").arg(i), aHistoricos[i]});
    }
    if (!marcas.isEmpty()) condicoes << QStringLiteral("HISTORICO IN (%1)").arg(marcas.join(u','));
    // A debit is found by its HISTORICO alone: a reversal keeps the DOCUMENTO of what it undoes.
    const QString debitos =
        marcas.isEmpty() ? QStringLiteral("1 = 0") : QStringLiteral("HISTORICO IN (%1)").arg(marcas.join(u','));
    struct Linha {
        int conta;
        bool credito;
        Money valor;
        QString documento, plano, origem;
        int idOrigem;
    };
    // Loaded in full before the first posting, so the reversals written below cannot turn up among
    // the rows being read.
    std::vector<Linha> linhas;
    {
        Query q(aConexao, QStringLiteral("SELECT CTA_CORRENTE, DC, COALESCE(VLR_CREDITO, 0), COALESCE(VLR_DEBITO, 0), DOCUMENTO, "
                                         "PLN_CONTA, ORIGEM, ID_ORIGEM FROM CONTA_CORRENTE_MOVIMENTO WHERE EMPRESA = :E AND "
                                         "((DC = 'CREDITO' AND (%1)) OR (DC = 'DEBITO' AND %2)) ORDER BY CODIGO")
                              .arg(condicoes.join(QStringLiteral(" OR ")), debitos));
        q.bind(p).open();
        while (q.next()) {
            const bool credito = q.value(1).toString().trimmed() == u"CREDITO";
            linhas.push_back({q.value(0).toInt(), credito, credito ? q.value(2).toMoney() : q.value(3).toMoney(),
                              q.value(4).toString().trimmed(), q.value(5).toString().trimmed(), q.value(6).toString().trimmed(),
                              q.value(7).toInt()});
        }
    }
    for (const Linha& c : linhas) {
        // Zero or negative amounts have nothing to move back.
        if (c.valor <= Money()) continue;
        TLancamentoBanco l;
        l.Empresa = aEmpresa;
        l.Conta = c.conta;
        // The reversal is dated on the day of the cancellation, not on that of the original row.
        l.Vencimento = QDate::currentDate();
        // A credit of 150,00 is answered by a debit of 150,00 on the same account, and a debit by
        // a credit.
        l.Sentido = c.credito ? TSentido::Debito : TSentido::Credito;
        l.Valor = c.valor;
        // Passing through an integer normalises the stored text: "012" becomes "12", and an empty
        // plan "0".
        l.PlanoConta = QString::number(c.plano.toInt());
        l.Historico = HistoricoEstornoPix(aVenda);
        l.Documento = c.documento;
        l.Terminal = aContexto.Terminal;
        l.Usuario = aContexto.Usuario;
        // The reversal belongs to the posting of the row it undoes.
        l.Origem = c.origem.isEmpty() ? TOrigemLancamento::Venda : c.origem;
        // Origin and number fall back as a pair: a row without an origin is tied to the sale
        // itself, and its own number is not used.
        l.IdOrigem = c.origem.isEmpty() ? aVenda : c.idOrigem;
        try {
            TSaldosFinanceiros::LancarBanco(aConexao, l);
        } catch (const TErroNaoEncontrado&) {
            // The not-found error is replaced by one that names the account; it still ends the
            // posting. Other errors pass through unchanged.
            throw zorv::ArgumentError(QStringLiteral("Conta corrente %1 não encontrada para o estorno do PIX.").arg(c.conta));
        }
    }
}

// Each number ends in one of three ways. For the range 10 to 12, where 10 has a refused document,
// 11 an authorised one and 12 none, 10 is updated, 11 is left alone and 12 gets a new row. The
// range is inclusive and commits as a whole, so a failure on one number records none of them.
void TEstornoVenda::RegistrarNumerosInutilizados(zorv::db::Connection& aConexao, int aEmpresa, const TDocumentoInutilizado& aTipo,
                                                 int aSerie, int aInicial, int aFinal)
{
    // An inverted range writes nothing; equal ends mean a single number.
    if (aFinal < aInicial) return;
    const QString serie = QString::number(aSerie);
    const QString semChave = QStringLiteral("CHAVE NÃO GERADA");
    // An empty status travels as null: the COALESCE in the update then keeps the document's
    // STATUS, while the insert stores null.
    const zorv::db::Value situacao = aTipo.Situacao.isEmpty() ? zorv::db::Value() : zorv::db::Value(aTipo.Situacao);
    zorv::db::TransactionGuard posting(aConexao);
    for (int n = aInicial; n <= aFinal; ++n) {
        // The five values that identify a document. They are kept apart because the count below
        // uses just these, while the update and the insert each add three more to a copy.
        const zorv::db::Params chave{{QStringLiteral("E"), aEmpresa},
                                     {QStringLiteral("M"), aTipo.Modelo},
                                     {QStringLiteral("T"), aTipo.TipoNF},
                                     {QStringLiteral("S"), serie},
                                     {QStringLiteral("N"), n}};
        // Only the company's documents of that model, series and number, and never one the
        // authority took or one issued in contingency (still to be sent): a document refused
        // or discarded with its number is the usual one. A key it got stays on it.
        zorv::db::Params p = chave;
        p.push_back({QStringLiteral("C"), aTipo.Codigo});
        p.push_back({QStringLiteral("K"), semChave});
        p.push_back({QStringLiteral("ST"), situacao});
        const qint64 alteradas = aConexao.execute(
            QStringLiteral(
                "UPDATE VENDAS SET NFE_SITUACAOCODIGO = :C, STATUS = COALESCE(CAST(:ST AS VARCHAR(20)), STATUS), "
                "NFE_CHAVEACESSO = CASE WHEN COALESCE(TRIM(NFE_CHAVEACESSO), '') = '' THEN :K ELSE NFE_CHAVEACESSO END "
                "WHERE EMPRESA = :E AND MODELO = :M AND TIPO_NF = :T AND TRIM(SERIE) = :S "
                "AND NUMERO_NOTAFISCAL = :N AND COALESCE(NFE_TRANSMITIDO, '') NOT IN ('SIM', 'OFFLINE')"),
            p);
        if (alteradas > 0) continue;
        // An update that changed nothing has two possible causes: no document with this number, or
        // one the transmission filter protected. The count has no such filter and tells them
        // apart; without it a protected document would get a second row under the same number.
        const int existentes = aConexao
                                   .scalar(QStringLiteral("SELECT COUNT(*) FROM VENDAS WHERE EMPRESA = :E AND MODELO = :M "
                                                          "AND TIPO_NF = :T AND TRIM(SERIE) = :S AND NUMERO_NOTAFISCAL = :N"),
                                           chave)
                                   .toInt();
        if (existentes > 0) continue; // a document the authority holds keeps its row
        p = chave;
        p.push_back({QStringLiteral("C"), aTipo.Codigo});
        p.push_back({QStringLiteral("K"), semChave});
        p.push_back({QStringLiteral("ST"), situacao});
        // The new row only holds the number's place: today's date, a total of 0, and 0 for client,
        // user, register and seller.
        aConexao.execute(
            QStringLiteral(
                "INSERT INTO VENDAS (EMPRESA, TIPO_NF, MODELO, SERIE, NUMERO_NOTAFISCAL, NFE_CHAVEACESSO, EMISSAO, "
                "DATA_ENTRADASAIDA, ID_CLIENTE, ID_USUARIO, ID_CAIXA, ID_VENDEDOR, TOTAL_NF, NFE_SITUACAOCODIGO, STATUS) "
                "VALUES (:E, :T, :M, :S, :N, :K, CURRENT_DATE, CURRENT_DATE, 0, 0, 0, 0, 0, :C, CAST(:ST AS VARCHAR(20)))"),
            p);
    }
    posting.commit();
}
