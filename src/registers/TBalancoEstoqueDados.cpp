/*
 * Keeps a company's stock counts and posts them to the product balances. LancarItem collects
 * counted quantities while a count is ABERTO; AtualizarEstoqueBalanco closes it by moving stock,
 * or reverses a closing and opens it again. Both lock the count's row first, so an entry and a
 * closing of the same count cannot interleave. The closing stores in each item the balance before
 * and after it, and the reversal takes that difference back. TProcessoBalanco runs the same
 * posting on a connection of its own.
 */
#include "TBalancoEstoqueDados.h"

#include "domain/TEstoqueController.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Query.h"
#include "platform/db/RowLock.h"
#include "platform/db/TextSearch.h"

#include <QDateTime>
#include <optional>
#include <utility>
#include <vector>

using zorv::Money;
using zorv::db::Connection;
using zorv::db::Query;
using zorv::db::Value;

// Several SQL texts below spell the status values out, so a changed value must be changed there as
// well.
const QString TBalancoEstoqueDados::Aberto = QStringLiteral("ABERTO");
const QString TBalancoEstoqueDados::Fechado = QStringLiteral("FECHADO");
const QString TBalancoEstoqueDados::Basico = QStringLiteral("BASICO");
const QString TBalancoEstoqueDados::Completo = QStringLiteral("COMPLETO");

const QString TBalancoEstoqueDados::SqlPesquisaProduto =
    QStringLiteral("  SELECT PRO.CODIGO, PRO.DESCRICAO, PRO.CFOP_DENTRO_ESTADO,\r\n"
                   "         PRO.CODIGO_BARRA, PRO.ID_NCM, PRO.REFERENCIA,\r\n"
                   "         PRO.PRC_VENDA, PRO.ESTOQUESALDO, PRO.UNIDADE,\r\n"
                   "         PRO.LOCAL_ESTOQUE, PRO.GRUPO, PRO.PRC_CUSTO\r\n"
                   "  FROM CAD_PRODUTOS PRO\r\n"
                   "  LEFT JOIN CAD_PRODUTOS_CODBARRAS CB ON CB.ID_PRODUTO = PRO.CODIGO\r\n"
                   "  WHERE (PRO.EMPRESA = :EMP) /*where*/");

namespace {

struct Cabecalho {
    QString Status;
    QString Tipo;
    int Empresa = 0;
};

// The count's row, locked until the posting ends.
Cabecalho bloquearBalanco(Connection& c, int balanco)
{
    // The lock lasts as long as the transaction, so the function must be called with one already
    // begun, as both callers do.
    Query q(c, QStringLiteral("SELECT STATUS, TIPO, FK_EMPRESA FROM BALANCO_ESTOQUE WHERE CODIGO = :ID WITH LOCK"));
    q.bind(QStringLiteral("ID"), balanco);
    zorv::db::retryOnUpdateConflict([&] { q.exec(); });
    if (!q.hasRow()) throw zorv::Exception(QStringLiteral("Balanço %1 não encontrado").arg(balanco));
    // The trimmed texts are compared exactly with Aberto, Fechado and Completo; padding blanks
    // would make the comparisons fail.
    return {q.value(0).toString().trimmed(), q.value(1).toString().trimmed(), q.value(2).toInt()};
}

QString quatroCasas(Money v)
{
    return v.format(4, false);
}

struct Item {
    int id = 0;
    int produto = 0;
    Money atual; // QTD_ATUAL
    Money novo; // QTD_NOVO
    Money custo;
    QString referencia;
    QString descricao;
    // True for the rows that closing a COMPLETO count adds for products nobody counted.
    bool automatico = false;
    // Kept as Value because NULL has a meaning of its own: no closing balance was recorded, which
    // the reversal must tell apart from zero.
    Value saldoFechamento;
    Value saldoFinal;
};

// Reads all items into memory, so no cursor is open on the table while the posting updates its
// rows. The fields are taken by position and must follow the order of the SELECT.
std::vector<Item> lerItens(Connection& c, int balanco)
{
    std::vector<Item> itens;
    Query q(c, QStringLiteral("SELECT BI.FK_PRODUTO, BI.QTD_ATUAL, BI.QTD_NOVO, BI.VLR_CUSTO,\n"
                              "       P.REFERENCIA, P.DESCRICAO, BI.ID, BI.AUTOMATICO, BI.SALDO_FECHAMENTO, BI.SALDO_FINAL\n"
                              "FROM BALANCO_ESTOQUE_ITENS BI\n"
                              "INNER JOIN CAD_PRODUTOS P ON P.CODIGO = BI.FK_PRODUTO\n"
                              "WHERE BI.FK_BALANCO = :ID_BALANCO\n"
                              "ORDER BY P.DESCRICAO"));
    q.bind(QStringLiteral("ID_BALANCO"), balanco).open();
    while (q.next()) {
        Item i;
        i.produto = q.value(0).toInt();
        i.atual = q.value(1).toMoney();
        i.novo = q.value(2).toMoney();
        i.custo = q.value(3).toMoney();
        i.referencia = q.value(4).toString();
        i.descricao = q.value(5).toString();
        i.id = q.value(6).toInt();
        i.automatico = q.value(7).toString().trimmed() == u"SIM";
        i.saldoFechamento = q.value(8);
        i.saldoFinal = q.value(9);
        itens.push_back(std::move(i));
    }
    return itens;
}

// Progress is reported about a hundred times per run.
struct Avisos {
    // A reference, so this object must not outlive the callback handed to AtualizarEstoqueBalanco.
    const TBalancoEstoqueDados::Progresso& progresso;
    int total;
    // Computed from `total`, which must therefore stay declared before it. With 950 items the step
    // is 9; below 200 items it is 1 and each item is reported.
    int passo = std::max(1, total / 100);
    void operator()(int feitos) const
    {
        if (progresso && (feitos % passo == 0 || feitos == total)) progresso(feitos, total);
    }
};

} // namespace

// An open count takes precedence; without one, the company's most recently closed count is
// returned.
TBalancoCarregado TBalancoEstoqueDados::CarregarBalanco(Connection& aConexao, int aEmpresa)
{
    TBalancoCarregado r;
    const Value aberto =
        aConexao.scalar(QStringLiteral("SELECT CODIGO FROM BALANCO_ESTOQUE WHERE FK_EMPRESA = :EMPRESA AND STATUS = 'ABERTO'"),
                        {{QStringLiteral("EMPRESA"), aEmpresa}});
    if (!aberto.isNull()) {
        r.BalancoAberto = true;
        r.IDBalanco = aberto.toInt();
        r.StatusBalanco = Aberto;
        return r;
    }
    r.StatusBalanco = Fechado;
    // Closed counts without a date or time sort last, and the highest code decides between equal
    // ones.
    r.IDBalanco = aConexao
                      .scalar(QStringLiteral("SELECT FIRST 1 CODIGO FROM BALANCO_ESTOQUE WHERE FK_EMPRESA = :EMPRESA "
                                             "AND STATUS = 'FECHADO' ORDER BY DATA_FECHA DESC NULLS LAST, "
                                             "HORA_FECHA DESC NULLS LAST, CODIGO DESC"),
                              {{QStringLiteral("EMPRESA"), aEmpresa}})
                      .toInt();
    return r;
}

// Takes what follows the first "*", so "3*789" searches for "789"; without an asterisk the whole
// text is the term.
QString TBalancoEstoqueDados::TermoPesquisa(const QString& aTexto)
{
    const qsizetype estrela = aTexto.indexOf(u'*');
    const QString termo = estrela >= 0 ? aTexto.mid(estrela + 1) : aTexto;
    // The limit matches the VARCHAR(1000) that SqlPesquisa casts the term to.
    return termo.left(1000).trimmed();
}

// A term of digits only, such as "789", is matched against the start of the reference or bar code.
// Anything else, such as "789A", is matched against the start of the description or reference,
// ignoring case. An empty term counts as digits.
QString TBalancoEstoqueDados::SqlPesquisa(const QString& aTermo)
{
    bool digitos = true;
    for (QChar ch : aTermo)
        if (ch < u'0' || ch > u'9') digitos = false;
    // STARTING WITH: the term's own "%" and "_" are letters, not wildcards.
    const QString filtro =
        digitos ? QStringLiteral(" AND (PRO.ATIVO='SIM')  AND ((PRO.REFERENCIA STARTING WITH :TERMO) OR "
                                 "(CB.COD_BARRAS STARTING WITH :TERMO)) order by PRO.DESCRICAO")
                : zorv::db::searchableComparisons(
                    QStringLiteral(" AND (PRO.ATIVO='SIM')  AND ((UPPER(PRO.DESCRICAO) STARTING WITH UPPER(CAST(:TERMO AS "
                                   "VARCHAR(1000)))) OR (UPPER(PRO.REFERENCIA) STARTING WITH UPPER(CAST(:TERMO AS "
                                   "VARCHAR(1000))))) order by PRO.DESCRICAO"),
                    QStringLiteral("TERMO"));
    // A copy, because replace() changes the string in place and the shared constant must keep its
    // marker.
    QString sql = SqlPesquisaProduto;
    return sql.replace(QStringLiteral("/*where*/"), filtro);
}

// Repeated entries of a product add up in a single item: 5 and then 3 leave QTD_NOVO at 8.
// QTD_ATUAL keeps the stock balance found at the first entry, and the closing measures its
// difference from that.
void TBalancoEstoqueDados::LancarItem(Connection& aConexao, int aBalanco, int aProduto, Money aQuantidade, int aUsuario)
{
    if (aQuantidade <= Money()) throw zorv::ArgumentError(QStringLiteral("Quantidade deve ser maior que zero"));
    zorv::db::TransactionGuard posting(aConexao);
    const Cabecalho cab = bloquearBalanco(aConexao, aBalanco);
    if (cab.Status != Aberto)
        throw zorv::Exception(QStringLiteral("O balanço %1 já foi finalizado: não recebe mais itens.").arg(aBalanco));
    // The UPDATE below takes the first three parameters by index, so their order must be kept.
    const zorv::db::Params p{{QStringLiteral("BALANCO"), aBalanco},
                             {QStringLiteral("PRODUTO"), aProduto},
                             {QStringLiteral("QTD"), aQuantidade},
                             {QStringLiteral("USUARIO"), aUsuario > 0 ? Value(aUsuario) : Value()},
                             {QStringLiteral("EMPRESA"), cab.Empresa}};
    const qint64 somados = aConexao.execute(QStringLiteral("UPDATE BALANCO_ESTOQUE_ITENS SET QTD_NOVO = QTD_NOVO + :QTD "
                                                           "WHERE FK_BALANCO = :BALANCO AND FK_PRODUTO = :PRODUTO"),
                                            {p[0], p[1], p[2]});
    // The insert runs only when no item existed to add to. The lock on the count's row keeps two
    // simultaneous entries from both finding none and inserting the product twice.
    if (somados == 0) {
        // The values come from the product row itself, so a product of another company inserts
        // nothing and is reported as not found. A product without a company counts as company 1,
        // and a null or negative price becomes 0.
        const qint64 novos = aConexao.execute(
            QStringLiteral("INSERT INTO BALANCO_ESTOQUE_ITENS (FK_BALANCO, FK_PRODUTO, FK_USUARIO, QTD_ATUAL, QTD_NOVO, "
                           "VLR_CUSTO, VLR_VENDA, FK_GRUPO) "
                           "SELECT :BALANCO, P.CODIGO, :USUARIO, COALESCE(P.ESTOQUESALDO, 0), :QTD, "
                           "IIF(P.PRC_CUSTO > 0, P.PRC_CUSTO, 0), IIF(P.PRC_VENDA > 0, P.PRC_VENDA, 0), "
                           "IIF(P.GRUPO > 0, P.GRUPO, NULL) "
                           "FROM CAD_PRODUTOS P WHERE P.CODIGO = :PRODUTO AND COALESCE(P.EMPRESA, 1) = :EMPRESA"),
            p);
        if (novos == 0) throw zorv::Exception(QStringLiteral("Produto %1 não encontrado na empresa do balanço").arg(aProduto));
    }
    posting.commit();
}

int TBalancoEstoqueDados::NovoBalanco(Connection& aConexao, int aEmpresa, int aUsuario, const QString& aTipo,
                                      const QDateTime& aAbertura)
{
    const QTime hora = aAbertura.time();
    return aConexao
        .scalar(QStringLiteral("INSERT INTO BALANCO_ESTOQUE (FK_USUARIO, FK_EMPRESA, STATUS, TIPO, DATA, HORA) "
                               "VALUES (:U, :E, :S, :T, :D, :H) RETURNING CODIGO"),
                {{QStringLiteral("U"), aUsuario > 0 ? zorv::db::Value(aUsuario) : zorv::db::Value()},
                 {QStringLiteral("E"), aEmpresa},
                 {QStringLiteral("S"), Aberto},
                 {QStringLiteral("T"), aTipo},
                 {QStringLiteral("D"), aAbertura.date()},
                 {QStringLiteral("H"), QTime(hora.hour(), hora.minute(), hora.second())}})
        .toInt();
}

// The status condition in the DELETE is what protects closed counts. The result is false when the
// count does not exist or is no longer open.
bool TBalancoEstoqueDados::ExcluirBalanco(Connection& aConexao, int aBalanco)
{
    zorv::db::TransactionGuard posting(aConexao);
    qint64 excluidos = 0;
    zorv::db::retryOnUpdateConflict([&] {
        excluidos = aConexao.execute(QStringLiteral("DELETE FROM BALANCO_ESTOQUE WHERE CODIGO = :ID AND STATUS = 'ABERTO'"),
                                     {{QStringLiteral("ID"), aBalanco}});
    });
    posting.commit();
    return excluidos > 0;
}

// The two known operations are recognised in any case, so "fechamento" of count 12 gives
// "BALANCO-FECHA-12". Another name is used as written.
QString TBalancoEstoqueDados::DocumentoBalanco(const QString& aOperacao, int aBalanco)
{
    const QString op = aOperacao.toUpper();
    if (op == u"FECHAMENTO") return QStringLiteral("BALANCO-FECHA-%1").arg(aBalanco);
    if (op == u"ESTORNO") return QStringLiteral("BALANCO-ESTORNO-%1").arg(aBalanco);
    return QStringLiteral("BALANCO-%1-%2").arg(aOperacao).arg(aBalanco);
}

// Runs the whole posting in one transaction: lock and check the count, add the uncounted products,
// move the stock item by item, then change the status. Exceptions are caught here and come back in
// the result with Sucesso false, so callers test the result. aEstoque must work on aConexao,
// otherwise its movements would be outside this transaction and would meet its row locks.
TResultadoBalanco TBalancoEstoqueDados::AtualizarEstoqueBalanco(Connection& aConexao, TEstoqueController& aEstoque, int aBalanco,
                                                                const QString& aOperacao, const QString& aDescricao,
                                                                const TUsuarioBalanco& aUsuario, const Progresso& aProgresso)
{
    TResultadoBalanco r;
    // Any operation other than FECHAMENTO takes the reversal path, and so needs a count that is
    // FECHADO.
    const bool fechamento = aOperacao.toUpper() == u"FECHAMENTO";
    const QString documento = DocumentoBalanco(aOperacao, aBalanco);
    // The item being posted, named in the error: copied, since the items go with the try block.
    std::optional<std::pair<QString, QString>> atual;
    try {
        // Declared inside the try block so that it is gone before the handler builds the error
        // text.
        zorv::db::TransactionGuard posting(aConexao);
        const Cabecalho cab = bloquearBalanco(aConexao, aBalanco);
        // Tested on the locked row, so the status cannot change until the transaction ends.
        if (fechamento && cab.Status != Aberto)
            throw zorv::Exception(QStringLiteral("O balanço %1 já está FECHADO.").arg(aBalanco));
        if (!fechamento && cab.Status != Fechado)
            throw zorv::Exception(QStringLiteral("O balanço %1 não está FECHADO: não há o que estornar.").arg(aBalanco));

        // In any other type of count, products that were not counted keep their balance.
        if (fechamento && cab.Tipo == Completo) {
            // The products not counted, once each: those of the count's company that are
            // active, keep stock and have a balance to take to zero.
            aConexao.execute(
                QStringLiteral("INSERT INTO BALANCO_ESTOQUE_ITENS (FK_BALANCO, FK_PRODUTO, FK_USUARIO, QTD_ATUAL, QTD_NOVO, "
                               "VLR_CUSTO, VLR_VENDA, FK_GRUPO, AUTOMATICO) "
                               "SELECT :BALANCO, P.CODIGO, :USUARIO, P.ESTOQUESALDO, 0, IIF(P.PRC_CUSTO > 0, P.PRC_CUSTO, 0), "
                               "IIF(P.PRC_VENDA > 0, P.PRC_VENDA, 0), IIF(P.GRUPO > 0, P.GRUPO, NULL), 'SIM' "
                               "FROM CAD_PRODUTOS P WHERE COALESCE(P.EMPRESA, 1) = :EMPRESA AND P.ATIVO = 'SIM' "
                               "AND COALESCE(P.CONTROLA_ESTOQUE, 'SIM') <> 'NAO' AND P.ESTOQUESALDO <> 0 "
                               "AND NOT EXISTS (SELECT 1 FROM BALANCO_ESTOQUE_ITENS BI "
                               "WHERE BI.FK_BALANCO = :BALANCO AND BI.FK_PRODUTO = P.CODIGO)"),
                {{QStringLiteral("BALANCO"), aBalanco},
                 {QStringLiteral("USUARIO"), aUsuario.ID > 0 ? Value(aUsuario.ID) : Value()},
                 {QStringLiteral("EMPRESA"), cab.Empresa}});
        }

        const std::vector<Item> itens = lerItens(aConexao, aBalanco);
        if (itens.empty()) {
            // Leaves before the commit and before the status changes, so a count without items
            // stays as it was.
            r.SemItens = true;
            return r;
        }

        // The lock keeps the product's balance from changing between this reading and the movement
        // computed from it.
        Query saldo(aConexao, QStringLiteral("SELECT ESTOQUESALDO FROM CAD_PRODUTOS WHERE CODIGO = :PRODUTO WITH LOCK"));
        Query registro(aConexao, QStringLiteral("UPDATE BALANCO_ESTOQUE_ITENS SET QTD_ATUAL = :ATUAL, SALDO_FECHAMENTO = :ANTES, "
                                                "SALDO_FINAL = :DEPOIS WHERE ID = :ID"));
        const Avisos aviso{aProgresso, int(itens.size())};
        aviso(0);
        int feitos = 0;
        for (const Item& item : itens) {
            // Names the item before any work on it, so a failure below is reported with its
            // description and reference.
            atual.emplace(item.descricao, item.referencia);
            TMovimentacaoEstoque m;
            m.ProdutoID = item.produto;
            m.SubtipoMovimento = TSubtipoMovimento::stInventario;
            m.ValorUnitario = item.custo;
            m.Documento = documento;
            m.NumeroDocumento = QString::number(aBalanco);
            m.UsuarioID = aUsuario.ID;
            m.OrigemMovimento = TOrigemMovimento::omInventario;
            m.ReferenciaID = aBalanco;
            const QString agora = QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
            bool mover = false;

            if (fechamento) {
                const Money diferenca = item.novo - item.atual;
                // Counted items without a difference need no movement; uncounted ones go on,
                // because their present balance has yet to be read.
                if (item.automatico || !diferenca.isZero()) {
                    saldo.bind(QStringLiteral("PRODUTO"), item.produto);
                    zorv::db::retryOnUpdateConflict([&] { saldo.exec(); });
                    const Money antes = saldo.hasRow() ? saldo.value(0).toMoney() : Money();
                    // Not counted: to zero. Counted: the difference from the balance of now.
                    const Money anterior = item.automatico ? antes : item.atual;
                    // Stock moved since the count is respected. With 10 on record and 8 counted
                    // the difference is -2; if 3 were sold meanwhile the balance is 7 and becomes
                    // 5, not 8.
                    const Money depois = item.automatico ? Money() : antes + diferenca;
                    const Money mudanca = depois - antes;
                    if (!mudanca.isZero()) {
                        mover = true;
                        // An adjustment carries the resulting balance, while an entry or exit
                        // carries the amount moved. From 7 to 5 it is an adjustment of 5; from 2
                        // to 0 an exit of 2; from -4 to 0 an entry of 4.
                        if (depois > Money()) {
                            m.TipoMovimento = TTipoMovimento::tmAjuste;
                            m.Quantidade = depois;
                        } else {
                            m.TipoMovimento = mudanca.isNegative() ? TTipoMovimento::tmSaida : TTipoMovimento::tmEntrada;
                            m.Quantidade = mudanca.abs();
                        }
                        m.Observacao = QStringLiteral("%1 - Produto: %2 (%3) - Qtd Anterior: %4 - Qtd Nova: %5 - Diferença: %6 "
                                                      "- Usuario: %7 - Data: %8")
                                           .arg(aDescricao, item.descricao, item.referencia, quatroCasas(anterior),
                                                quatroCasas(item.novo), quatroCasas(item.novo - anterior), aUsuario.Nome, agora);
                    }
                    // Runs even without a movement, so that the item has its balances recorded.
                    // For an uncounted product QTD_ATUAL is replaced by the balance just read
                    // under lock.
                    registro.bind(QStringLiteral("ATUAL"), anterior)
                        .bind(QStringLiteral("ANTES"), antes)
                        .bind(QStringLiteral("DEPOIS"), depois)
                        .bind(QStringLiteral("ID"), item.id);
                    if (mover) aEstoque.MovimentarEstoque(m);
                    registro.exec();
                }
            } else {
                // What the closing applied, taken back from the present balance.
                const Money aplicada = !item.saldoFinal.isNull() && !item.saldoFechamento.isNull()
                                           ? item.saldoFinal.toMoney() - item.saldoFechamento.toMoney()
                                           : item.novo - item.atual;
                // Reverses the amount and not the balance, so later movements stay. A closing that
                // went from 7 to 5 applied -2, which comes back as an entry of 2: a present
                // balance of 9 goes to 11. Without recorded balances, the counted difference is
                // used.
                if (!aplicada.isZero()) {
                    mover = true;
                    m.TipoMovimento = aplicada.isNegative() ? TTipoMovimento::tmEntrada : TTipoMovimento::tmSaida;
                    m.Quantidade = aplicada.abs();
                    m.Observacao =
                        QStringLiteral("%1 - Produto: %2 (%3) - Qtd Atual: %4 - Qtd Anterior: %5 - Diferença Estornada: %6 "
                                       "- Usuario: %7 - Data: %8")
                            .arg(aDescricao, item.descricao, item.referencia, quatroCasas(item.novo), quatroCasas(item.atual),
                                 quatroCasas(-aplicada), aUsuario.Nome, agora);
                    aEstoque.MovimentarEstoque(m);
                }
            }
            if (mover) ++r.Movimentos;
            aviso(++feitos);
        }
        // From here on a failure belongs to the count as a whole and must not be blamed on the
        // last item.
        atual.reset();

        const zorv::db::Params id{{QStringLiteral("ID"), aBalanco}};
        if (fechamento) {
            // The items left as they were record the balance they found.
            aConexao.execute(
                QStringLiteral("UPDATE BALANCO_ESTOQUE_ITENS BI SET BI.SALDO_FECHAMENTO = "
                               "(SELECT P.ESTOQUESALDO FROM CAD_PRODUTOS P WHERE P.CODIGO = BI.FK_PRODUTO), "
                               "BI.SALDO_FINAL = (SELECT P.ESTOQUESALDO FROM CAD_PRODUTOS P WHERE P.CODIGO = BI.FK_PRODUTO) "
                               "WHERE BI.FK_BALANCO = :ID AND BI.SALDO_FINAL IS NULL"),
                id);
            aConexao.execute(
                QStringLiteral("UPDATE BALANCO_ESTOQUE SET STATUS = 'FECHADO', DATA_FECHA = :DATA, HORA_FECHA = :HORA "
                               "WHERE CODIGO = :ID"),
                {id[0], {QStringLiteral("DATA"), QDate::currentDate()}, {QStringLiteral("HORA"), QTime::currentTime()}});
        } else {
            // Must come after the loop, which needs these rows to give their stock back. The
            // reopened count then holds only what was counted, and a new closing adds the
            // uncounted products afresh.
            aConexao.execute(QStringLiteral("DELETE FROM BALANCO_ESTOQUE_ITENS WHERE FK_BALANCO = :ID AND AUTOMATICO = 'SIM'"),
                             id);
            // The next closing fills in only items whose SALDO_FINAL is null, so old values left
            // here would be taken for new ones.
            aConexao.execute(QStringLiteral("UPDATE BALANCO_ESTOQUE_ITENS SET SALDO_FECHAMENTO = NULL, SALDO_FINAL = NULL "
                                            "WHERE FK_BALANCO = :ID"),
                             id);
            try {
                aConexao.execute(
                    QStringLiteral("UPDATE BALANCO_ESTOQUE SET STATUS = 'ABERTO', DATA_FECHA = NULL, HORA_FECHA = NULL "
                                   "WHERE CODIGO = :ID"),
                    id);
            } catch (const zorv::db::Error& e) {
                // A unique violation here is reported as another count already open in the
                // company; other database errors go on unchanged. Either way the commit is not
                // reached.
                if (!e.isUniqueViolation()) throw;
                throw zorv::Exception(QStringLiteral(
                    "Já tem um balanço em andamento nesta empresa: finalize-o ou exclua-o antes de estornar este."));
            }
        }
        posting.commit();
        // Set after the commit, so a commit that fails is reported as a failure.
        r.Sucesso = true;
    } catch (const std::exception& e) {
        r.Sucesso = false;
        // Movements counted before the error were not committed, so none are reported.
        r.Movimentos = 0;
        r.Erro = atual ? QStringLiteral("%1 (%2): %3").arg(atual->first, atual->second, zorv::messageOf(e)) : zorv::messageOf(e);
    }
    return r;
}

// Opens a connection of its own for the posting. A connection that fails to open throws from here,
// outside the handling in Executar, so the code that creates the object must deal with it.
TProcessoBalanco::TProcessoBalanco(const zorv::db::ConnectionParams& aConexao, int aEmpresa, int aBalanco,
                                   const QString& aOperacao, const QString& aDescricao, const TUsuarioBalanco& aUsuario)
    : FConexao(std::make_unique<Connection>())
    , FBalanco(aBalanco)
    , FOperacao(aOperacao)
    , FDescricao(aDescricao)
    , FUsuario(aUsuario)
{
    FConexao->open(aConexao);
    // Created after the connection is open, since it is built on that connection.
    FEstoque = std::make_unique<TEstoqueController>(*FConexao, aEmpresa);
}

TProcessoBalanco::~TProcessoBalanco()
{
    // Released before the connection it was built on.
    FEstoque.reset();
    FConexao.reset();
}

TResultadoBalanco TProcessoBalanco::Executar(const TBalancoEstoqueDados::Progresso& aProgresso)
{
    TResultadoBalanco r;
    try {
        r = TBalancoEstoqueDados::AtualizarEstoqueBalanco(*FConexao, *FEstoque, FBalanco, FOperacao, FDescricao, FUsuario,
                                                          aProgresso);
    } catch (const std::exception& e) {
        // AtualizarEstoqueBalanco already reports failures in its result; this covers exceptions
        // raised outside its try block, so they also reach the caller as a result.
        r.Sucesso = false;
        r.Erro = zorv::messageOf(e);
    }
    return r;
}
