// The safe's reads and postings.
#include "domain/TCofre.h"

#include "domain/TErrosDominio.h"
#include "domain/TSaldosFinanceiros.h"

#include "platform/db/Query.h"
#include "platform/db/RowLock.h"

using zorv::Money;
using zorv::db::Connection;
using zorv::db::Query;
using zorv::db::TransactionGuard;

namespace {

// The company's row taken with a lock: safes of one company open and close one at a time.
void bloquearEmpresa(Connection& c, int empresa)
{
    // The lock lasts until the transaction ends, so the caller must already hold an open
    // TransactionGuard. Abrir and Fechar take it before they look for the open safe; looking first
    // would let two terminals both see none and open one each.
    zorv::db::lockRow(c, QStringLiteral("SELECT EMPRESA FROM CONFIG_EMPRESAS WHERE EMPRESA = :E WITH LOCK"),
                      {{QStringLiteral("E"), empresa}});
}

// The register's row taken with a lock, first thing in each step of its conference (staging,
// "Voltar", confirmation): the steps of one register run at one terminal at a time, and a step
// that waited reads what the other one committed. Nothing when the company has no such
// register.
bool bloquearCaixa(Connection& c, int empresa, int caixa)
{
    // Returns whether the row was found for this company. Conferir and Confirmar stop on false;
    // Voltar goes on, since its delete is filtered by company as well.
    return zorv::db::lockRow(c, QStringLiteral("SELECT ID FROM CAIXA WHERE ID = :ID AND EMPRESA = :EMPRESA WITH LOCK"),
                             {{QStringLiteral("ID"), caixa}, {QStringLiteral("EMPRESA"), empresa}});
}

} // namespace

// The connection is kept by reference and must outlive this object; the context is taken by value
// and moved in, so later changes to the caller's copy are not seen here.
TCofre::TCofre(Connection& aConexao, TContextoFinanceiro aContexto) : FConexao(aConexao), FContexto(std::move(aContexto)) {}

// A null company number reads as 1, and null names and cities as empty text. The two texts go in
// through one arg call, which fills %2 and %3 in a single pass: a company name that itself
// contains "%3" is shown as it is instead of being replaced by the city.
QList<std::pair<int, QString>> TCofre::Empresas(Connection& aConexao)
{
    QList<std::pair<int, QString>> r;
    Query q(aConexao, QStringLiteral("SELECT COALESCE(EMPRESA, 1), TRIM(COALESCE(EMP_NOME, '')), TRIM(COALESCE(EMP_CIDADE, '')) "
                                     "FROM VIEW_EMPRESA ORDER BY 1"));
    q.open();
    while (q.next())
        r.append({q.value(0).toInt(),
                  QStringLiteral("(%1) %2 (%3)").arg(q.value(0).toInt()).arg(q.value(1).toString(), q.value(2).toString())});
    return r;
}

// Reads without a lock, so the answer holds only for the moment of the read unless the caller has
// the company's row locked. Each caller decides what no open safe means: Abrir needs that, Fechar
// raises its own error, the lists use code 0.
std::optional<TCofreAberto> TCofre::CofreAberto() const
{
    // Taking the highest CODIGO makes the choice definite should more than one row be marked
    // ABERTO.
    Query q(FConexao, QStringLiteral("SELECT FIRST 1 CODIGO, DATA_ABRE, COALESCE(SALDO_INICIAL, 0) FROM COFRE "
                                     "WHERE ID_EMPRESA = :ID_EMPRESA AND STATUS = 'ABERTO' ORDER BY CODIGO DESC"));
    q.bind(QStringLiteral("ID_EMPRESA"), FContexto.Empresa).open();
    if (!q.next()) return std::nullopt;
    return TCofreAberto{q.value(0).toInt(), q.value(1).toDate(), q.value(2).toMoney()};
}

// The guard at the head of Conferir and Confirmar. It runs before their transaction opens, so a
// closed safe is reported with no lock taken.
int TCofre::CofreAbertoOuFalha() const
{
    const auto aberto = CofreAberto();
    if (!aberto) throw TErroDominio(QStringLiteral("Cofre está fechado: Abra o Cofre"), QStringLiteral("Status do Cofre"));
    return aberto->Codigo;
}

// Sums the same rows it lists, so the totals and the grid cannot disagree. Credits of 100 and 50
// with a debit of 30 give Credito 150, Debito 30 and a Saldo() of 120.
TValoresCofre TCofre::Valores() const
{
    TValoresCofre v;
    const auto aberto = CofreAberto();
    // Both conditions matter: rows still at CONFERIDO = 'NAO' belong to a conference that may yet
    // be undone, and confirmed cards, cheques or PIX are recorded in the safe without being cash
    // in it.
    Query q(FConexao, QStringLiteral("SELECT CODIGO, DATA_LANCAMENTO, HISTORICO, COALESCE(VL_CREDITO, 0), COALESCE(VL_DEBITO, 0) "
                                     "FROM COFRE_MOVIMENTO WHERE ID_COFRE = :ID_COFRE AND ID_EMPRESA = :ID_EMPRESA "
                                     "AND CONFERIDO = 'SIM' AND ESPECIE = 'DINHEIRO' ORDER BY CODIGO"));
    // Without an open safe the query still runs, with code 0 standing for no safe, and the totals
    // stay at zero.
    q.bind(QStringLiteral("ID_COFRE"), aberto ? aberto->Codigo : 0).bind(QStringLiteral("ID_EMPRESA"), FContexto.Empresa).open();
    while (q.next()) {
        TLinhaCofre l{q.value(0).toInt(), q.value(1).toDate(), q.value(2).toString(), q.value(3).toMoney(), q.value(4).toMoney()};
        v.Credito += l.Credito;
        v.Debito += l.Debito;
        v.Linhas.append(l);
    }
    return v;
}

// The two empty outcomes differ: nullopt means no such user, while an empty string means the user
// exists with a null or empty password. A caller that merges them loses that distinction.
std::optional<QString> TCofre::SenhaArmazenada(int aUsuario) const
{
    Query q(FConexao, QStringLiteral("SELECT COALESCE(SENHA, '') FROM CAD_USUARIO WHERE CODIGO = :ID"));
    q.bind(QStringLiteral("ID"), aUsuario).open();
    if (!q.next()) return std::nullopt;
    return q.value(0).toString();
}

// Unlike SenhaArmazenada, this does not tell a missing user from one whose name is empty.
QString TCofre::NomeUsuario(int aUsuario) const
{
    return FConexao
        .scalar(QStringLiteral("SELECT USERNAME FROM CAD_USUARIO WHERE CODIGO = :ID"), {{QStringLiteral("ID"), aUsuario}})
        .toString();
}

// The amount is read and checked first, then the company is locked, the absence of an open safe is
// confirmed, and the safe and its opening credit are written in one transaction. The user recorded
// is aOperador, not the user of the context.
int TCofre::Abrir(int aOperador, const QString& aValor)
{
    // Rounding comes before the sign check, so what is judged is the value that will be stored:
    // -0.00001 becomes 0 at four decimals and is accepted as an empty opening, while -0.01 is
    // refused.
    const Money valor = TMovimentacaoBancaria::LerValor(aValor).value_or(Money()).rounded(4);
    if (valor.isNegative()) throw TErroValorInvalido(QStringLiteral("O valor de abertura não pode ser negativo."));
    // The sign and the limit are checked before the transaction opens, so a refused amount never
    // holds the company's lock.
    TSaldosFinanceiros::DentroDoLimite(valor);
    TransactionGuard posting(FConexao);
    bloquearEmpresa(FConexao, FContexto.Empresa);
    // This must stay after the lock: the terminal that waited then finds the safe the first one
    // opened and is refused with its number.
    if (const auto aberto = CofreAberto())
        throw TErroValorInvalido(QStringLiteral("Já existe um cofre aberto nesta empresa (Nº %1).").arg(aberto->Codigo));
    // RETURNING hands back the new code in the same statement, so the opening credit below is tied
    // to exactly this safe.
    const int cofre =
        FConexao
            .scalar(QStringLiteral("INSERT INTO COFRE (ID_EMPRESA, STATUS, DATA_ABRE, HORA_ABRE, ID_USUARIO_ABRE, "
                                   "SALDO_INICIAL, SALDO_FINAL, VALOR_DINHEIRO, TOTAL_ENTRADAS, TOTAL_SAIDAS) VALUES "
                                   "(:ID_EMPRESA, 'ABERTO', CURRENT_DATE, CURRENT_TIME, :ID_USUARIO, :SALDO_INICIAL, "
                                   "0, 0, 0, 0) RETURNING CODIGO"),
                    {{QStringLiteral("ID_EMPRESA"), FContexto.Empresa},
                     {QStringLiteral("ID_USUARIO"), aOperador},
                     {QStringLiteral("SALDO_INICIAL"), valor}})
            .toInt();
    // SALDO_INICIAL alone does not count in Valores, which adds up movement rows; this credit is
    // what makes the opening amount part of the balance. An opening of 0 writes no row.
    if (valor > Money()) {
        TLancamentoCofre l;
        l.Empresa = FContexto.Empresa;
        l.Cofre = cofre;
        l.Usuario = aOperador;
        l.Valor = valor;
        l.Historico = QStringLiteral("Saldo Inicial Cofre");
        l.Terminal = FContexto.Terminal;
        l.Origem = TOrigemLancamento::AberturaCofre;
        // The origin of an opening credit is the safe itself, so Cofre and IdOrigem carry the same
        // code here; in a carry-over they differ.
        l.IdOrigem = cofre;
        TSaldosFinanceiros::LancarCofre(FConexao, l);
    }
    // An exception raised before this point leaves neither the safe nor its credit.
    posting.commit();
    return cofre;
}

// Locks go from the company's row to the safe, then the balance is read, pending conferences are
// refused, the safe is closed and a successor receives the balance. Everything is one transaction,
// so the money is never seen in both safes or in neither.
TFechamentoCofre TCofre::Fechar()
{
    TransactionGuard posting(FConexao);
    bloquearEmpresa(FConexao, FContexto.Empresa);
    // Read again under the company's lock: if another terminal closed the safe meanwhile, this
    // finds its successor, or nothing, and never closes the same safe twice.
    const auto aberto = CofreAberto();
    if (!aberto) throw TErroNaoEncontrado(QStringLiteral("Não há cofre aberto nesta empresa."));
    TFechamentoCofre r;
    r.Fechado = aberto->Codigo;
    // The balance as its rows left it, read under the safe's lock.
    r.Saldo = TSaldosFinanceiros::SaldoCofreBloqueado(FConexao, FContexto.Empresa, r.Fechado);
    // A register's conference staged here is not confirmed yet: its cash would stay behind in
    // the closed safe (it counts only once confirmed) and never reach the successor. Under the
    // safe's lock no staging or confirmation of it runs.
    if (const int caixa = FConexao
                              .scalar(QStringLiteral("SELECT MIN(ID_CAIXA) FROM COFRE_MOVIMENTO WHERE ID_COFRE = :COFRE "
                                                     "AND CONFERIDO = 'NAO'"),
                                      {{QStringLiteral("COFRE"), r.Fechado}})
                              .toInt())
        throw TErroValorInvalido(QStringLiteral("A conferência do caixa Nº %1 está em andamento neste cofre: confirme-a ou "
                                                "volte-a antes de fechar o cofre, para que o dinheiro conferido entre no "
                                                "saldo que passa ao próximo cofre.")
                                     .arg(caixa));
    // The old safe is marked closed before the successor is inserted, which keeps to one open safe
    // per company even between the two statements.
    FConexao.execute(QStringLiteral("UPDATE COFRE SET DATA_FECHA = CURRENT_DATE, HORA_FECHA = CURRENT_TIME, ID_USUARIO_FECHA = "
                                    ":USUARIO, STATUS = 'FECHADO' WHERE CODIGO = :CODIGO"),
                     {{QStringLiteral("USUARIO"), FContexto.Usuario}, {QStringLiteral("CODIGO"), r.Fechado}});
    // With a balance of 0 or below no successor is opened: Novo stays 0, and Conferir raises until
    // Abrir is called.
    if (r.Saldo > Money()) {
        r.Novo =
            FConexao
                .scalar(QStringLiteral("INSERT INTO COFRE (ID_EMPRESA, STATUS, DATA_ABRE, HORA_ABRE, ID_USUARIO_ABRE, "
                                       "SALDO_INICIAL, SALDO_FINAL, VALOR_DINHEIRO, TOTAL_ENTRADAS, TOTAL_SAIDAS) VALUES "
                                       "(:ID_EMPRESA, 'ABERTO', CURRENT_DATE, CURRENT_TIME, :ID_USUARIO, :SALDO_INICIAL, 0, 0, "
                                       "0, 0) RETURNING CODIGO"),
                        {{QStringLiteral("ID_EMPRESA"), FContexto.Empresa},
                         {QStringLiteral("ID_USUARIO"), FContexto.Usuario},
                         {QStringLiteral("SALDO_INICIAL"), r.Saldo}})
                .toInt();
        // The carry-over row gives the successor its cash, as the opening credit does in Abrir.
        // Closing safe 7 with 250.00 may open safe 8 with SALDO_INICIAL 250.00 and a credit of
        // 250.00 whose IdOrigem is 7, so the chain of safes can be followed back.
        TLancamentoCofre l;
        l.Empresa = FContexto.Empresa;
        l.Cofre = r.Novo;
        l.Usuario = FContexto.Usuario;
        l.Valor = r.Saldo;
        l.Historico = QStringLiteral("SANDO COFRE ANTERIOR DE Nº %1").arg(r.Fechado);
        l.Terminal = FContexto.Terminal;
        l.Origem = TOrigemLancamento::TransporteCofre;
        l.IdOrigem = r.Fechado;
        TSaldosFinanceiros::LancarCofre(FConexao, l);
    }
    // The hook runs with the locks held and the writes not yet committed; if it throws, the
    // closing is undone as a whole.
    if (AntesDeConfirmar) AntesDeConfirmar();
    posting.commit();
    return r;
}

// Lists the registers Conferir would accept: closed, and not yet marked as conferred. A null
// CONFERIDO_COFRE counts as 'NAO' in both places, and the two conditions must change together.
QList<TCaixaFechado> TCofre::CaixasFechados() const
{
    QList<TCaixaFechado> r;
    // The left join keeps a register whose user no longer exists; its operator name is then null,
    // but its money still waits for a conference.
    Query q(FConexao, QStringLiteral("SELECT C.ID, C.NOME_TERMINAL, U.NOME, C.DATA_ABRE_CAIXA, C.DATA_FECHA_CAIXA, "
                                     "COALESCE(C.VLR_CAIXA_DINHEIRO, 0) FROM CAIXA C LEFT JOIN CAD_USUARIO U ON U.CODIGO = "
                                     "C.ID_USUARIO WHERE C.EMPRESA = :EMPRESA AND C.STATUS = 'FECHADO' AND "
                                     "COALESCE(C.CONFERIDO_COFRE, 'NAO') = 'NAO' ORDER BY C.ID"));
    q.bind(QStringLiteral("EMPRESA"), FContexto.Empresa).open();
    while (q.next())
        r.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toString(), q.value(3).toDate(), q.value(4).toDate(),
                  q.value(5).toMoney()});
    return r;
}

// Replaces the register's unconfirmed rows by one row per kind of payment with a positive total.
// The rows hold what the register recorded; InformarConferido then sets what was counted, and
// Confirmar makes them count.
int TCofre::Conferir(int aCaixa)
{
    const int cofre = CofreAbertoOuFalha();
    TransactionGuard posting(FConexao);
    if (!bloquearCaixa(FConexao, FContexto.Empresa, aCaixa))
        throw TErroNaoEncontrado(QStringLiteral("Caixa %1 não encontrado nesta empresa.").arg(aCaixa));
    // The status is read after the register's lock, so a confirmation that finished while this
    // call waited is seen, and the register is refused as already conferred.
    Query c(FConexao,
            QStringLiteral("SELECT STATUS, COALESCE(CONFERIDO_COFRE, 'NAO'), DATA_ABRE_CAIXA, "
                           "COALESCE(VLR_CAIXA_DINHEIRO, 0), COALESCE(VLR_CAIXA_DEBITO, 0) + COALESCE(VLR_CAIXA_CREDITO, 0), "
                           "COALESCE(VLR_CAIXA_CHEQUE, 0), COALESCE(VLR_CAIXA_PRAZO, 0), COALESCE(VLR_CAIXA_PIX, 0), "
                           "COALESCE(VLR_CAIXA_OUTROS, 0) - COALESCE(VLR_CAIXA_PRAZO, 0) "
                           "FROM CAIXA WHERE ID = :ID AND EMPRESA = :EMPRESA"));
    c.bind(QStringLiteral("ID"), aCaixa).bind(QStringLiteral("EMPRESA"), FContexto.Empresa).open();
    if (!c.next()) throw TErroNaoEncontrado(QStringLiteral("Caixa %1 não encontrado nesta empresa.").arg(aCaixa));
    if (c.value(0).toString() != u"FECHADO") throw TErroValorInvalido(QStringLiteral("O caixa %1 não está fechado.").arg(aCaixa));
    if (c.value(1).toString() == u"SIM")
        throw TErroValorInvalido(QStringLiteral("O caixa %1 já foi conferido no cofre.").arg(aCaixa));
    const QDate abertura = c.value(2).toDate();
    // Debit and credit cards become one kind: 40 and 60 give CARTAO 100. Store credit is taken out
    // of the other kinds because it has its own row: with OUTROS 150 and PRAZO 100 the rows are
    // PRAZO 100 and OUTROS 50. Without the subtraction the 100 would be staged twice.
    const std::pair<QString, Money> especies[] = {
        {QStringLiteral("DINHEIRO"), c.value(3).toMoney()}, {QStringLiteral("CARTAO"), c.value(4).toMoney()},
        {QStringLiteral("CHEQUE"), c.value(5).toMoney()},   {QStringLiteral("PRAZO"), c.value(6).toMoney()},
        {QStringLiteral("PIX"), c.value(7).toMoney()},      {QStringLiteral("OUTROS"), c.value(8).toMoney()}};
    // The date and the totals were copied out above, since the row cannot be read once the query
    // is closed.
    c.close();
    // An earlier staging of this register that was never confirmed gives way to this one.
    FConexao.execute(QStringLiteral("DELETE FROM COFRE_MOVIMENTO WHERE ID_EMPRESA = :EMPRESA AND ID_CAIXA = :CAIXA AND "
                                    "CONFERIDO = 'NAO'"),
                     {{QStringLiteral("EMPRESA"), FContexto.Empresa}, {QStringLiteral("CAIXA"), aCaixa}});
    // The date and the user name are filled in by one arg call, so a percent sign followed by a
    // digit in the name is not taken for a placeholder.
    const QString historico = QStringLiteral("CONFERENCIA DE CAIXA Nº: %1 | %2 | %3")
                                  .arg(aCaixa)
                                  .arg(abertura.toString(QStringLiteral("dd/MM/yyyy")), FContexto.NomeUsuario);
    int n = 0;
    for (const auto& [especie, total] : especies) {
        // Kinds at 0 or below get no row. If OUTROS equals PRAZO, for instance 100 and 100, the
        // rest is 0 and only the PRAZO row is staged.
        if (total <= Money()) continue;
        TLancamentoCofre l;
        l.Empresa = FContexto.Empresa;
        l.Cofre = cofre;
        l.Caixa = aCaixa;
        l.Usuario = FContexto.Usuario;
        l.Historico = historico;
        l.Especie = especie;
        // Unconfirmed rows are left out of Valores, can be edited by InformarConferido and can be
        // removed by Voltar; once confirmed, none of these holds.
        l.Conferido = false;
        // The register's total goes to ValorCaixa and not to Valor: the amount that enters the
        // safe is the counted one, given later.
        l.ValorCaixa = total;
        l.Terminal = FContexto.Terminal;
        l.Origem = TOrigemLancamento::Conferencia;
        l.IdOrigem = aCaixa;
        TSaldosFinanceiros::LancarCofre(FConexao, l);
        ++n;
    }
    // A register with no positive total also commits: its earlier staging is gone and the result
    // is 0.
    posting.commit();
    return n;
}

// Shows only what is staged in the safe open now. Rows left in a safe closed since are not listed,
// though Confirmar detects them and Voltar removes them.
QList<TLinhaConferencia> TCofre::LinhasConferencia(int aCaixa) const
{
    QList<TLinhaConferencia> r;
    const auto aberto = CofreAberto();
    // The difference is computed from the two amounts on each read, so it is right even before a
    // count is typed: a row with 100 from the register and a null credit shows -100.
    Query q(FConexao, QStringLiteral("SELECT CODIGO, ID_CAIXA, DATA_LANCAMENTO, HISTORICO, ESPECIE, COALESCE(VALOR_CAIXA, 0), "
                                     "COALESCE(VL_CREDITO, 0), COALESCE(VL_CREDITO, 0) - COALESCE(VALOR_CAIXA, 0) "
                                     "FROM COFRE_MOVIMENTO WHERE ID_EMPRESA = :EMPRESA AND ID_COFRE = :COFRE AND "
                                     "ID_CAIXA = :CAIXA AND CONFERIDO = 'NAO' ORDER BY CODIGO"));
    q.bind({{QStringLiteral("EMPRESA"), FContexto.Empresa},
            {QStringLiteral("COFRE"), aberto ? aberto->Codigo : 0},
            {QStringLiteral("CAIXA"), aCaixa}})
        .open();
    while (q.next())
        r.append({q.value(0).toInt(), q.value(1).toInt(), q.value(2).toDate(), q.value(3).toString(), q.value(4).toString(),
                  q.value(5).toMoney(), q.value(6).toMoney(), q.value(7).toMoney()});
    return r;
}

// Changes one staged row in a single statement, without a transaction guard of its own. A count of
// 0 is valid and means that nothing was found for that kind.
void TCofre::InformarConferido(int aMovimento, Money aValor)
{
    if (aValor.isNegative()) throw TErroValorInvalido(QStringLiteral("O valor conferido não pode ser negativo."));
    TSaldosFinanceiros::DentroDoLimite(aValor);
    // The difference is counted minus recorded: 95 counted against 100 stores -5, a shortage, and
    // 103 stores 3, a surplus. The test of CONFERIDO sits in the update itself, so a row confirmed
    // a moment earlier is not altered.
    const qint64 n = FConexao.execute(QStringLiteral("UPDATE COFRE_MOVIMENTO SET VL_CREDITO = :VALOR, DIFERENCA = :VALOR - "
                                                     "COALESCE(VALOR_CAIXA, 0) WHERE CODIGO = :CODIGO AND ID_EMPRESA = :EMPRESA "
                                                     "AND CONFERIDO = 'NAO'"),
                                      {{QStringLiteral("VALOR"), aValor},
                                       {QStringLiteral("CODIGO"), aMovimento},
                                       {QStringLiteral("EMPRESA"), FContexto.Empresa}});
    // No row changed means that the code is unknown, belongs to another company or is no longer
    // staged; the screen is then out of date.
    if (n != 1) throw TErroNaoEncontrado(QStringLiteral("Esta linha da conferência já foi confirmada ou removida."));
}

// Locks the register and then the safe, checks that the staging matches the open safe, marks the
// register and last confirms its rows. Conferir and Voltar also start with the register's lock;
// another order here could leave two terminals waiting for each other.
void TCofre::Confirmar(int aCaixa)
{
    const int cofre = CofreAbertoOuFalha();
    TransactionGuard posting(FConexao);
    // The register's conference first, as its staging and "Voltar" take it: a "Voltar" pressed
    // at another terminal meanwhile waits for this confirmation (and then finds nothing left to
    // remove), or ran before it, and this one then finds the rows gone and stops below.
    if (!bloquearCaixa(FConexao, FContexto.Empresa, aCaixa))
        throw TErroNaoEncontrado(QStringLiteral("Caixa %1 não encontrado nesta empresa.").arg(aCaixa));
    // Then the open safe, under lock: a closing waits for this confirmation or runs before it
    // (and then this one finds its staging in a closed safe and stops).
    TSaldosFinanceiros::SaldoCofreBloqueado(FConexao, FContexto.Empresa, cofre);
    // The register's counted money must be staged in the open safe: staged in another (closed)
    // safe, or never staged while the register holds money, confirming would mark the register
    // conferred with its money in no safe.
    if (const int outro = FConexao
                              .scalar(QStringLiteral("SELECT MIN(ID_COFRE) FROM COFRE_MOVIMENTO WHERE ID_EMPRESA = :EMPRESA "
                                                     "AND ID_CAIXA = :CAIXA AND CONFERIDO = 'NAO' AND ID_COFRE <> :COFRE"),
                                      {{QStringLiteral("EMPRESA"), FContexto.Empresa},
                                       {QStringLiteral("CAIXA"), aCaixa},
                                       {QStringLiteral("COFRE"), cofre}})
                              .toInt())
        throw TErroValorInvalido(QStringLiteral("A conferência do caixa Nº %1 foi preparada no cofre Nº %2, que não está mais "
                                                "aberto: volte e confira o caixa de novo no cofre aberto.")
                                     .arg(aCaixa)
                                     .arg(outro));
    // Tells a register with money from an empty one. An empty register has nothing to stage, so it
    // may be confirmed without rows; any positive total makes the staging compulsory.
    const bool temValores =
        FConexao
            .scalar(QStringLiteral("SELECT COUNT(*) FROM CAIXA WHERE ID = :ID AND EMPRESA = :EMPRESA AND "
                                   "(COALESCE(VLR_CAIXA_DINHEIRO, 0) > 0 OR COALESCE(VLR_CAIXA_DEBITO, 0) > 0 OR "
                                   "COALESCE(VLR_CAIXA_CREDITO, 0) > 0 OR COALESCE(VLR_CAIXA_CHEQUE, 0) > 0 OR "
                                   "COALESCE(VLR_CAIXA_PRAZO, 0) > 0 OR COALESCE(VLR_CAIXA_PIX, 0) > 0 OR "
                                   "COALESCE(VLR_CAIXA_OUTROS, 0) > 0)"),
                    {{QStringLiteral("ID"), aCaixa}, {QStringLiteral("EMPRESA"), FContexto.Empresa}})
            .toInt()
        > 0;
    // Counts rows in the open safe only; the query above has already refused rows waiting in
    // another one.
    const bool preparado = FConexao
                               .scalar(QStringLiteral("SELECT COUNT(*) FROM COFRE_MOVIMENTO WHERE ID_EMPRESA = :EMPRESA AND "
                                                      "ID_CAIXA = :CAIXA AND ID_COFRE = :COFRE AND CONFERIDO = 'NAO'"),
                                       {{QStringLiteral("EMPRESA"), FContexto.Empresa},
                                        {QStringLiteral("CAIXA"), aCaixa},
                                        {QStringLiteral("COFRE"), cofre}})
                               .toInt()
                           > 0;
    if (temValores && !preparado)
        throw TErroValorInvalido(
            QStringLiteral("Os valores do caixa Nº %1 não estão na conferência: confira o caixa antes de confirmar.")
                .arg(aCaixa));
    // The conditions repeat those of Conferir inside the update, so a register is marked once
    // only. A second confirmation changes no row and stops below, before any row of the safe is
    // touched.
    const qint64 n =
        FConexao.execute(QStringLiteral("UPDATE CAIXA SET CONFERIDO_COFRE = 'SIM' WHERE ID = :ID AND EMPRESA = :EMPRESA "
                                        "AND STATUS = 'FECHADO' AND COALESCE(CONFERIDO_COFRE, 'NAO') = 'NAO'"),
                         {{QStringLiteral("ID"), aCaixa}, {QStringLiteral("EMPRESA"), FContexto.Empresa}});
    if (n != 1) throw TErroValorInvalido(QStringLiteral("O caixa %1 já foi conferido ou não está fechado.").arg(aCaixa));
    // Never a conference confirmed empty: the register's money is in the rows confirmed now.
    if (TSaldosFinanceiros::ConfirmarCofre(FConexao, FContexto.Empresa, cofre, aCaixa) == 0 && temValores)
        throw TErroValorInvalido(
            QStringLiteral("Os valores do caixa Nº %1 não estão na conferência: confira o caixa antes de confirmar.")
                .arg(aCaixa));
    // The mark on the register and the confirmed rows become visible together. Any error above
    // undoes both, so the conference can be tried again.
    posting.commit();
}

// Undoes a staging, never a confirmed conference. Calling it with nothing staged is harmless: the
// delete then removes no row.
void TCofre::Voltar(int aCaixa)
{
    // Zero or below stands for no register chosen, so there is nothing to undo and no transaction
    // is opened.
    if (aCaixa <= 0) return;
    TransactionGuard posting(FConexao);
    // The register's conference first: a confirmation running at another terminal ends before
    // its rows are taken away (and they are confirmed then: nothing is left to remove).
    bloquearCaixa(FConexao, FContexto.Empresa, aCaixa);
    // The safe is deliberately absent from the filter: rows staged in a safe that has since closed
    // must go too, or Confirmar would keep refusing the register.
    FConexao.execute(QStringLiteral("DELETE FROM COFRE_MOVIMENTO WHERE ID_EMPRESA = :EMPRESA AND ID_CAIXA = :CAIXA AND "
                                    "CONFERIDO = 'NAO'"),
                     {{QStringLiteral("EMPRESA"), FContexto.Empresa}, {QStringLiteral("CAIXA"), aCaixa}});
    posting.commit();
}
