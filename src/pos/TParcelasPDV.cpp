/*
 * Turns the card, store-credit and cheque payments of an open sale into receivable rows
 * (FIN_CARTAO, FIN_CTARECEBER), and lists, totals, changes and deletes those rows. A payment form
 * read from CAD_FORMAPAGTO sets the terms, the generator splits the amount into instalments, and
 * one shared INSERT builder writes them for cards and store credit; cheques are written singly.
 * Every method that writes opens a transaction, then passes LerVenda, which locks the sale and
 * refuses one that is not open, and commits last, so a refusal on the way never reaches the
 * commit. VALOR is what the customer owes with surcharge and discount, VALOR_VENDA the share of
 * the sale it pays, and the totals add up the latter.
 */
#include "pos/TParcelasPDV.h"

#include "domain/TClienteRecord.h"
#include "domain/TErrosDominio.h"
#include "domain/TFormatos.h"
#include "domain/TItensVenda.h"
#include "domain/TMovimentosFinanceiros.h"
#include "domain/TSaldosFinanceiros.h"
#include "domain/TSituacaoVenda.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "pos/TVendaPDV.h"

#include <QStringList>

using zorv::Money;
using zorv::db::Params;
using zorv::db::Query;

namespace {

// Titles handed to the error along with a refusal's text, one per kind of receivable.
const QString kTituloCartao = QStringLiteral("Cartão de Credito ou Debito");
const QString kTituloCrediario = QStringLiteral("Contas a Receber");
const QString kTituloCheque = QStringLiteral("Recebimento de Cheque");

// aValor split over n parts of 2 decimals, the difference on the last (the generator's own
// rounding: the quotient kept to 4 decimals, then 2).
std::vector<Money> dividir(Money aValor, int n)
{
    // n must be at least 1: it divides, and back() needs an element. 100.00 over 3 gives 33.33,
    // 33.33 and 33.34. The difference may also be negative: 20.00 over 3 rounds up to 6.67, so the
    // last part is 6.66. Either way the parts add up to aValor exactly when it has 2 decimals.
    const Money parte = (aValor / std::int64_t(n)).rounded(2);
    const Money resto = (aValor - parte * std::int64_t(n)).rounded(2);
    std::vector<Money> partes(std::size_t(n), parte);
    partes.back() = parte + resto;
    return partes;
}

// The origin a receivable names: the NFC-e, or the counter ("PDV", as its cash rows say) for a
// sale of a terminal that issues no fiscal document.
QString historico(int aVenda, bool aFiscal)
{
    return (aFiscal ? QStringLiteral("ORIGEM: NFC-e | CÓDIGO DA VENDA: ") : QStringLiteral("ORIGEM: PDV | CÓDIGO DA VENDA: "))
           + QString::number(aVenda);
}

// A code, or null when not above 0.
zorv::db::Value codigoOuNulo(int aCodigo)
{
    if (aCodigo > 0) return zorv::db::Value(aCodigo);
    return zorv::db::Value();
}

// Document of one instalment: the base, a slash and the number padded to three digits, so
// instalment 2 of base 1520 is "1520/002". GerarCartao searches for the base with its slash, so a
// change of this format must be made there too.
QString documento(const QString& aBase, int aParcela)
{
    return QStringLiteral("%1/%2").arg(aBase).arg(aParcela, 3, 10, QLatin1Char('0'));
}

} // namespace

// ---- the generator -------------------------------------------------------------------------

std::optional<TFormaParcelamento> TFormaParcelamento::Carregar(zorv::db::Connection& aConexao, int aCodigo,
                                                               const QStringList& aTipos)
{
    // A code not above 0, an unknown code and a form of a type outside aTipos all end in the same
    // nullopt; callers cannot tell them apart and answer each with the message asking for a
    // payment form.
    if (aCodigo <= 0) return std::nullopt;
    Query f(aConexao, QStringLiteral("SELECT CODIGO, NOME, TIPO_PAGAMENTO, ACRESCIMO, DESCONTO, PARCELAMINIMA, VENCIMENTO_DIA, "
                                     "COALESCE(TAXA_CARTAO, 0) FROM CAD_FORMAPAGTO WHERE CODIGO = :C"));
    f.bind(QStringLiteral("C"), aCodigo).open();
    if (!f.next()) return std::nullopt;
    TFormaParcelamento r;
    r.Codigo = f.value(0).toInt();
    r.Nome = f.value(1).toString().trimmed();
    r.TipoPagamento = f.value(2).toString().trimmed().toUpper();
    // The type was trimmed and put in upper case above, so the names in aTipos must be in upper
    // case to match.
    if (!aTipos.contains(r.TipoPagamento)) return std::nullopt;
    r.Acrescimo = f.value(3).toMoney();
    r.Desconto = f.value(4).toMoney();
    r.ParcelaMinima = f.value(5).toMoney();
    r.VencimentoDia = f.value(6).toInt();
    r.TaxaCartao = f.value(7).toMoney();
    f.close();
    // One row per instalment, so the number of rows is the number of instalments and the ascending
    // order makes instalment 1 the earliest. A form without rows comes back with Dias empty, which
    // callers must test before generating.
    Query d(aConexao, QStringLiteral("SELECT DIAS FROM CAD_FORMAPAGTODIAS WHERE CODIGO = :C ORDER BY DIAS"));
    d.bind(QStringLiteral("C"), aCodigo).open();
    while (d.next()) r.Dias.push_back(d.value(0).toInt());
    return r;
}

// Due date of an instalment: aDias after the issue, then, when the form fixes a day of the month,
// moved to that day within the month reached. The move may shorten the term: issued on 20 March
// with 30 days and day 5, the base is 19 April and the due date 5 April.
QDate VencimentoParcela(const QDate& aEmissao, int aDias, int aVencimentoDia)
{
    const QDate base = aEmissao.addDays(aDias);
    if (aVencimentoDia <= 0) return base;
    auto noDia = [aVencimentoDia](int ano, int mes) {
        const QDate primeiro(ano, mes, 1);
        // A fixed day beyond the month's end becomes its last day, as 31 does in April (30) or
        // February (28 or 29); otherwise QDate would be invalid.
        return QDate(ano, mes, std::min(aVencimentoDia, primeiro.daysInMonth()));
    };
    QDate d = noDia(base.year(), base.month());
    // The fixed day may land before the issue when the base is still in the same month: issued on
    // 20 March with 10 days and day 5, the base is 30 March and the first try 5 March, so the due
    // date becomes 5 April.
    if (d < aEmissao) {
        // Stepping from the first of the month carries December into January of the next year, and
        // noDia then fits the day to the length of the new month.
        const QDate seguinte = QDate(base.year(), base.month(), 1).addMonths(1);
        d = noDia(seguinte.year(), seguinte.month());
    }
    return d;
}

// Works out the instalments without touching the database. A refusal comes back as text in Erro
// with no instalments, not as an exception; the posting methods test Gerado() and raise it with
// their own title.
TParcelamento GerarParcelas(Money aValor, const TFormaParcelamento& aForma, const QDate& aEmissao)
{
    TParcelamento r;
    const int qt = int(aForma.Dias.size());
    if (qt < 1) {
        r.Erro = QStringLiteral(" Quantidades de parcelas abaixo de 1. Não é possivel prosseguir.\r\n\r\nVerique o cadastro da "
                                "forma de pagamento, no campo \"PRAZOS\" ");
        return r;
    }
    const Money valor = aValor.rounded(2);
    // The surcharge goes on first and the discount is taken from the amount already raised, so
    // equal rates do not cancel out: 100.00 with 10 of each becomes 110.00 and then 99.00.
    Money total = valor + valor.percent(aForma.Acrescimo);
    total = total - total.percent(aForma.Desconto);
    const std::vector<Money> valores = dividir(total, qt);
    // A minimum of zero switches the check off. It looks at what the customer will pay, surcharge
    // and discount included, and at the first instalment, which has the same amount as the others
    // except the last, where the rounding difference goes.
    if (aForma.ParcelaMinima > Money() && valores.front() < aForma.ParcelaMinima) {
        r.Erro = QStringLiteral("Não atingiu parcela minima exigida pelo sistema. \r\n\r\nParcela minima exigida...: R$ ")
                 + TFormatos::TextoValor(aForma.ParcelaMinima) + QStringLiteral("\r\nParcela do cliente.......: R$ ")
                 + TFormatos::TextoValor(valores.front());
        return r;
    }
    // A second split over the same count, this time of the amount without surcharge or discount,
    // gives each row its share of the sale. For 100.00 plus 10% in 3 the customer owes 36.67,
    // 36.67 and 36.66, while the shares are 33.33, 33.33 and 33.34 and still add up to 100.00.
    const std::vector<Money> partes = dividir(valor, qt);
    for (int i = 0; i < qt; ++i) {
        TParcela p;
        p.Numero = i + 1;
        p.Vencimento = VencimentoParcela(aEmissao, aForma.Dias[std::size_t(i)], aForma.VencimentoDia);
        p.Valor = valores[std::size_t(i)];
        p.ValorVenda = partes[std::size_t(i)];
        r.Total += p.Valor;
        r.TotalVenda += p.ValorVenda;
        r.Parcelas.push_back(p);
    }
    return r;
}

// ---- the postings --------------------------------------------------------------------------

struct TRecebiveisPDV::Venda {
    // What the receivable rows copy from the sale. Zero means no code, and codigoOuNulo stores it
    // as NULL for the seller, the customer and the note number; forma matters to store credit
    // alone, as cards are given their form by the caller.
    int codigo = 0, empresa = 1, vendedor = 0, cliente = 0, forma = 0, notaFiscal = 0;
    QDate emissao;
    bool fiscal = true; // not a non-fiscal receipt's sale (TIPO_NF "PDV")
};

TRecebiveisPDV::TRecebiveisPDV(zorv::db::Connection& aConexao, const TContextoVenda& aContexto)
    : m_conexao(aConexao), m_contexto(aContexto)
{}

// The sale, locked for the posting under way: only an open sale takes receivables.
TRecebiveisPDV::Venda TRecebiveisPDV::LerVenda(int aVenda)
{
    // WITH LOCK holds the sale's row until the transaction ends, so the caller must have opened
    // its guard before calling. Any other posting that passes here for the same sale has to wait,
    // which keeps the counts and sums read afterwards true until the rows are written.
    Query q(m_conexao, QStringLiteral("SELECT CODIGO, EMPRESA, ID_VENDEDOR, ID_CLIENTE, ID_FORMAPAGTO, NUMERO_NOTAFISCAL, "
                                      "EMISSAO, STATUS, TIPO_NF FROM VENDAS WHERE CODIGO = :V WITH LOCK"));
    q.bind(QStringLiteral("V"), aVenda).open();
    if (!q.next()) throw TErroNaoEncontrado(QStringLiteral("Venda %1 não encontrada.").arg(aVenda));
    if (q.value(7).toString().trimmed() != TextoSituacao(TSituacaoVenda::Aberto))
        throw TErroValorInvalido(
            QStringLiteral("A venda %1 não está em aberto: seus pagamentos não podem mais ser alterados.").arg(aVenda));
    Venda v;
    v.codigo = aVenda;
    // A sale without a company counts as company 1. In the same way a missing issue date below
    // becomes today, since due dates are counted from it and AlterarVencimento uses it as the
    // earliest date allowed.
    v.empresa = q.value(1).isNull() ? 1 : q.value(1).toInt();
    v.vendedor = q.value(2).toInt();
    v.cliente = q.value(3).toInt();
    v.forma = q.value(4).toInt();
    v.notaFiscal = q.value(5).toInt();
    v.emissao = q.value(6).isNull() ? QDate::currentDate() : q.value(6).toDate();
    // Only "PDV" marks a non-fiscal sale; any other type, an empty one included, counts as fiscal
    // and gets the NFC-e origin text.
    v.fiscal = q.value(8).toString().trimmed().toUpper() != QLatin1String("PDV");
    return v;
}

// One row per instalment of a generation, in aTabela (FIN_CARTAO or FIN_CTARECEBER): the
// columns both tables share, then aExtras (column names of this file, never typed text).
void TRecebiveisPDV::InserirParcelas(const QString& aTabela, const Venda& v, int aForma, const TParcelamento& aParcelas,
                                     const Params& aExtras, const QString& aBaseDocumento,
                                     const std::function<Params(const TParcela&)>& aPorParcela)
{
    // Opens no transaction of its own: the caller's must be under way, or a failure halfway would
    // leave part of the instalments stored. Store credit passes no base and so numbers its
    // documents from the sale's code.
    const QString base = aBaseDocumento.isEmpty() ? QString::number(v.codigo) : aBaseDocumento;
    QStringList colunas{QStringLiteral("EMPRESA"),     QStringLiteral("IDVENDA"),     QStringLiteral("IDOPERADOR"),
                        QStringLiteral("VALOR"),       QStringLiteral("VALOR_SALDO"), QStringLiteral("VALOR_VENDA"),
                        QStringLiteral("FORMA_PAGTO"), QStringLiteral("PARCELA"),     QStringLiteral("VENCIMENTO"),
                        QStringLiteral("DOCUMENTO"),   QStringLiteral("VENDEDOR"),    QStringLiteral("CLIENTE"),
                        QStringLiteral("DATA"),        QStringLiteral("HISTORICO")};
    for (const auto& [coluna, valor] : aExtras) colunas << coluna;
    // The function is called here on the first instalment merely to learn its column names, and
    // again for each row below. It must therefore return the same columns for every instalment and
    // have no side effects.
    if (aPorParcela && !aParcelas.Parcelas.empty())
        for (const auto& [coluna, valor] : aPorParcela(aParcelas.Parcelas.front())) colunas << coluna;
    QStringList marcas;
    // Each placeholder has the name of its column, so the keys in Params must be spelled like the
    // columns, and an extra must not repeat one of the shared columns or the INSERT would name it
    // twice.
    for (const QString& c : colunas) marcas << QLatin1Char(':') + c;
    // Table and column names become part of the SQL text while the values travel as parameters.
    // The literals make each row start as an unsettled receivable, which is the state the
    // deletions and date changes look for.
    const QString sql = QStringLiteral("INSERT INTO %1 (%2, TIPO, QUITADO, DATA_CRIACAO, DATA_ATUALIZACAO) "
                                       "VALUES (%3, 'RECEBER', 'NAO', CURRENT_TIMESTAMP, CURRENT_TIMESTAMP)")
                            .arg(aTabela, colunas.join(QStringLiteral(", ")), marcas.join(QStringLiteral(", ")));
    for (const TParcela& p : aParcelas.Parcelas) {
        // The balance starts equal to the amount owed, as nothing has been received yet.
        // VALOR_VENDA holds the share of the sale instead, so it differs from VALOR when the form
        // has a surcharge or a discount.
        Params valores{{QStringLiteral("EMPRESA"), v.empresa},
                       {QStringLiteral("IDVENDA"), v.codigo},
                       {QStringLiteral("IDOPERADOR"), m_contexto.Usuario},
                       {QStringLiteral("VALOR"), p.Valor},
                       {QStringLiteral("VALOR_SALDO"), p.Valor},
                       {QStringLiteral("VALOR_VENDA"), p.ValorVenda},
                       {QStringLiteral("FORMA_PAGTO"), aForma},
                       {QStringLiteral("PARCELA"), p.Numero},
                       {QStringLiteral("VENCIMENTO"), p.Vencimento},
                       {QStringLiteral("DOCUMENTO"), documento(base, p.Numero)},
                       {QStringLiteral("VENDEDOR"), codigoOuNulo(v.vendedor)},
                       {QStringLiteral("CLIENTE"), codigoOuNulo(v.cliente)},
                       {QStringLiteral("DATA"), v.emissao},
                       {QStringLiteral("HISTORICO"), historico(v.codigo, v.fiscal)}};
        valores.insert(valores.end(), aExtras.begin(), aExtras.end());
        if (aPorParcela) {
            const Params proprios = aPorParcela(p);
            valores.insert(valores.end(), proprios.begin(), proprios.end());
        }
        m_conexao.execute(sql, valores);
    }
}

// The form comes from the caller, not from the sale's ID_FORMAPAGTO, and must be of the credit or
// the debit type that aCredito asks for. Each call adds one more set of rows, so a sale may be
// paid with several cards.
TParcelamento TRecebiveisPDV::GerarCartao(int aVenda, Money aValor, bool aCredito, int aForma, int aBandeira, const QString& aNSU)
{
    if (aForma <= 0) throw TErroValorInvalido(QStringLiteral("É necessário informar a forma de pagamento"), kTituloCartao);
    if (aValor.rounded(2) <= Money()) throw TErroValorInvalido(QStringLiteral("Não há saldo disponivel para gerar faturas."));
    TSaldosFinanceiros::DentroDoLimite(aValor);
    const QStringList tipos{aCredito ? QStringLiteral("FPCARTAOCREDITO") : QStringLiteral("FPCARTAODEBITO")};
    zorv::db::TransactionGuard posting(m_conexao);
    const Venda v = LerVenda(aVenda);
    const auto forma = TFormaParcelamento::Carregar(m_conexao, aForma, tipos);
    // A form without instalment days is refused here with the same message as a missing one,
    // before GerarParcelas could give its own longer text about the count.
    if (!forma || forma->Dias.empty())
        throw TErroValorInvalido(QStringLiteral("É necessário informar a forma de pagamento"), kTituloCartao);
    TParcelamento r = GerarParcelas(aValor, *forma, v.emissao);
    if (!r.Gerado()) throw TErroValorInvalido(r.Erro, kTituloCartao);
    const QString tipo = aCredito ? QStringLiteral("CREDITO") : QStringLiteral("DEBITO");
    // A negative aBandeira means no brand and leaves the value null. codigoOuNulo would not do
    // here, because it turns 0 into null as well.
    zorv::db::Value bandeira; // IDACBR 0 is a brand (Visa)
    if (aBandeira >= 0) bandeira = zorv::db::Value(aBandeira);
    // The first free document base of the sale: its code, then "<code>-2", "<code>-3"...
    QString base = QString::number(v.codigo);
    // The slash in the search keeps the bases apart: "1520/" does not match "1520-2/001". With
    // 1520/001 and 1520-2/001 stored, the loop passes over 1520 and 1520-2 and stops at 1520-3.
    // The lock on the sale keeps two postings from choosing the same base, and a base whose rows
    // were deleted is free again.
    for (int n = 2;
         m_conexao
             .scalar(QStringLiteral("SELECT COUNT(*) FROM FIN_CARTAO WHERE IDVENDA = :V AND DOCUMENTO STARTING WITH :B"),
                     {{QStringLiteral("V"), v.codigo}, {QStringLiteral("B"), base + u'/'}})
             .toInt()
         > 0;
         ++n)
        base = QStringLiteral("%1-%2").arg(v.codigo).arg(n);
    // A negative rate counts as zero, so the net amount never rises above the instalment.
    const Money taxa = forma->TaxaCartao.isNegative() ? Money() : forma->TaxaCartao;
    InserirParcelas(QStringLiteral("FIN_CARTAO"), v, forma->Codigo, r,
                    {{QStringLiteral("TIPO_CARTAO"), tipo},
                     {QStringLiteral("ESPECIE"), QStringLiteral("CARTAO ") + tipo},
                     {QStringLiteral("CARTAO_NSU"), aNSU.trimmed()},
                     {QStringLiteral("CARTAO_BANDEIRA"), bandeira},
                     {QStringLiteral("NOTAFISCAL"), codigoOuNulo(v.notaFiscal)},
                     {QStringLiteral("DESPESAS_CARTAO"), taxa}},
                    base, [taxa](const TParcela& p) {
                        // The fee is taken on the instalment with its surcharge and rounded, and
                        // the net is found by subtraction, so the two always add up to VALOR:
                        // 36.67 at 2.5 gives a fee of 0.92 and a net of 35.75. VALOR_PAGO gets the
                        // net while QUITADO still says 'NAO', so QUITADO is the column to test for
                        // a settled row.
                        const Money tarifa = p.Valor.percent(taxa, 2);
                        const Money liquido = p.Valor - tarifa;
                        return Params{{QStringLiteral("DESPESAS_CARTAO_VALOR"), tarifa},
                                      {QStringLiteral("VALOR_LIQUIDO"), liquido},
                                      {QStringLiteral("VALOR_PAGO"), liquido}};
                    });
    posting.commit();
    return r;
}

int TRecebiveisPDV::ExcluirCartao(int aVenda)
{
    zorv::db::TransactionGuard posting(m_conexao);
    // Called for the lock and the check that the sale is open; the data it returns is not needed.
    LerVenda(aVenda);
    // Debit and credit rows of all the sale's cards go together, whatever their document base.
    // Settled rows stay, a null QUITADO counts as not settled, and the count returned is 0 when
    // nothing matched.
    const int n =
        int(m_conexao.execute(QStringLiteral("DELETE FROM FIN_CARTAO WHERE IDVENDA = :V AND ESPECIE IN ('CARTAO DEBITO', "
                                             "'CARTAO CREDITO') AND COALESCE(QUITADO, 'NAO') <> 'SIM'"),
                              {{QStringLiteral("V"), aVenda}}));
    posting.commit();
    return n;
}

void TRecebiveisPDV::LimparCartaoVenda(int aVenda)
{
    zorv::db::TransactionGuard posting(m_conexao);
    LerVenda(aVenda);
    // Changes the sale row alone; the FIN_CARTAO rows are ExcluirCartao's work. The form is
    // cleared only when it is a card form, so a store-credit form chosen for the same sale
    // survives, and GerarCrediario still finds it.
    m_conexao.execute(
        QStringLiteral("UPDATE VENDAS V SET V.CARTAO_TPBANDEIRA = NULL, V.CARTAO_NUMERO_AUTORIZACAO = NULL, "
                       "V.ID_FORMAPAGTO = CASE WHEN EXISTS (SELECT 1 FROM CAD_FORMAPAGTO F WHERE F.CODIGO = V.ID_FORMAPAGTO "
                       "AND F.TIPO_PAGAMENTO IN ('FPCARTAODEBITO', 'FPCARTAOCREDITO')) THEN NULL ELSE V.ID_FORMAPAGTO END "
                       "WHERE V.CODIGO = :V"),
        {{QStringLiteral("V"), aVenda}});
    posting.commit();
}

TParcelamento TRecebiveisPDV::GerarCrediario(int aVenda, Money aValor)
{
    zorv::db::TransactionGuard posting(m_conexao);
    const Venda v = LerVenda(aVenda);
    // The form is the one stored on the sale, so DefinirClienteForma must have saved it, along
    // with the customer, before this is called. A card form left there is refused like a missing
    // one, because its type is not in the list.
    const auto forma =
        TFormaParcelamento::Carregar(m_conexao, v.forma, {QStringLiteral("FPCREDITOLOJA"), QStringLiteral("FBOLETO")});
    if (!forma || forma->Dias.empty())
        throw TErroValorInvalido(QStringLiteral("É necessário informar a forma de pagamento"), kTituloCrediario);
    if (aValor.rounded(2) <= Money()) throw TErroValorInvalido(QStringLiteral("Não há saldo disponivel para gerar faturas."));
    TSaldosFinanceiros::DentroDoLimite(aValor);
    // Unlike cards, store credit is generated once per sale: to change the amount or the form,
    // ExcluirCrediario has to remove the rows first. The count comes after the lock, so two
    // postings cannot both find zero.
    if (m_conexao
            .scalar(QStringLiteral("SELECT COUNT(*) FROM FIN_CTARECEBER WHERE IDVENDA = :V AND ESPECIE = 'CREDITOLOJA'"),
                    {{QStringLiteral("V"), aVenda}})
            .toInt()
        > 0)
        throw TErroValorInvalido(QStringLiteral("Fatura já existe"), kTituloCrediario);
    // Store credit is owed by the sale's customer: one who may buy on credit (no default
    // consumer, an active register, his credit not blocked).
    if (const auto credito = TClienteRecord::Credito(m_conexao, v.cliente); !credito.Liberado())
        throw TErroValorInvalido(credito.Mensagem(), kTituloCrediario);
    // Due dates count from the sale's issue date, not from the day the instalments are generated.
    TParcelamento r = GerarParcelas(aValor, *forma, v.emissao);
    if (!r.Gerado()) throw TErroValorInvalido(r.Erro, kTituloCrediario);
    // The store-credit rows keep the sale's code as their note number.
    InserirParcelas(
        QStringLiteral("FIN_CTARECEBER"), v, forma->Codigo, r,
        {{QStringLiteral("ESPECIE"), QStringLiteral("CREDITOLOJA")}, {QStringLiteral("NOTAFISCAL"), QString::number(v.codigo)}});
    posting.commit();
    return r;
}

int TRecebiveisPDV::ExcluirCrediario(int aVenda)
{
    zorv::db::TransactionGuard posting(m_conexao);
    // The species passed on below limits the deletion to store credit; the sale's cheques share
    // FIN_CTARECEBER and have their own ExcluirCheque.
    const Venda v = LerVenda(aVenda);
    // An instalment received (or being received) in the finance window is never deleted.
    const int n = TMovimentosFinanceiros::ExcluirParcelasVenda(m_conexao, v.empresa, aVenda, {QStringLiteral("CREDITOLOJA")});
    posting.commit();
    return n;
}

void TRecebiveisPDV::DefinirClienteForma(int aVenda, int aCliente, int aForma)
{
    // The refusals, the change to the receivables and the update of the sale share one
    // transaction, so the customer on the rows and the one on the sale change together.
    zorv::db::TransactionGuard posting(m_conexao);
    LerVenda(aVenda); // locked, and open
    // Store credit is owed by the sale's customer: with instalments generated the customer may
    // change, never go (nor become the default consumer, who owes nothing).
    if (TClienteRecord::SemCliente(m_conexao, aCliente)
        && m_conexao
                   .scalar(QStringLiteral("SELECT COUNT(*) FROM FIN_CTARECEBER WHERE IDVENDA = :V AND ESPECIE = 'CREDITOLOJA'"),
                           {{QStringLiteral("V"), aVenda}})
                   .toInt()
               > 0)
        throw TErroValorInvalido(QStringLiteral("As parcelas do crediário desta venda são devidas pelo cliente: informe o "
                                                "cliente ou exclua as parcelas (F11) antes de retirá-lo."),
                                 kTituloCrediario);
    // The sale's receivables follow the customer, or the change is refused (a received one, no
    // customer who could owe them): the rule every writer of the sale's customer passes.
    TItensVenda::ParcelasDoCliente(m_conexao, aVenda, aCliente);
    // The customer's CPF or CNPJ, empty when there is no customer or the register has none.
    const QString documento = aCliente > 0 ? m_conexao
                                                 .scalar(QStringLiteral("SELECT CPF_CNPJ FROM CAD_CLIENTES WHERE CODIGO = :C"),
                                                         {{QStringLiteral("C"), aCliente}})
                                                 .toString()
                                                 .trimmed()
                                           : QString();
    // Without a document the sale keeps the CLIENTE_CPFCNPJ it already holds; only a document
    // found in the register replaces it. In both cases a customer or form not above 0 is stored as
    // null.
    if (documento.isEmpty())
        m_conexao.execute(QStringLiteral("UPDATE VENDAS SET ID_CLIENTE = :C, ID_FORMAPAGTO = :F WHERE CODIGO = :V"),
                          {{QStringLiteral("C"), codigoOuNulo(aCliente)},
                           {QStringLiteral("F"), codigoOuNulo(aForma)},
                           {QStringLiteral("V"), aVenda}});
    else
        m_conexao.execute(QStringLiteral("UPDATE VENDAS SET ID_CLIENTE = :C, ID_FORMAPAGTO = :F, CLIENTE_CPFCNPJ = :DOC "
                                         "WHERE CODIGO = :V"),
                          {{QStringLiteral("C"), codigoOuNulo(aCliente)},
                           {QStringLiteral("F"), codigoOuNulo(aForma)},
                           {QStringLiteral("DOC"), documento},
                           {QStringLiteral("V"), aVenda}});
    posting.commit();
}

void TRecebiveisPDV::AlterarVencimento(int aVenda, TTabelaRecebivel aTabela, int aCodigo, const QDate& aData)
{
    // Anything other than Cartao is handled as store credit, for the error title as well as for
    // the table updated.
    const bool cartao = aTabela == TTabelaRecebivel::Cartao;
    const QString titulo = cartao ? kTituloCartao : kTituloCrediario;
    if (!aData.isValid()) throw TErroValorInvalido(QStringLiteral("Informe uma data válida."), titulo);
    zorv::db::TransactionGuard posting(m_conexao);
    const Venda v = LerVenda(aVenda);
    // The issue date itself is accepted; only an earlier one is refused.
    if (aData < v.emissao)
        throw TErroValorInvalido(QStringLiteral("A data não pode ser anterior à data da venda (%1).")
                                     .arg(v.emissao.toString(QStringLiteral("dd/MM/yyyy"))),
                                 titulo);
    // The WHERE clause carries the rules: the row must belong to this sale, be of the expected
    // kind and not be settled. A cheque's code matches neither statement, as its date is changed
    // through GravarCheque. Amounts and the other instalments stay as they are.
    const QString sql =
        cartao ? QStringLiteral("UPDATE FIN_CARTAO SET VENCIMENTO = :D, DATA_ATUALIZACAO = CURRENT_TIMESTAMP "
                                "WHERE CODIGO = :C AND IDVENDA = :V AND ESPECIE IN ('CARTAO DEBITO', 'CARTAO CREDITO') "
                                "AND COALESCE(QUITADO, 'NAO') <> 'SIM'")
               : QStringLiteral("UPDATE FIN_CTARECEBER SET VENCIMENTO = :D, DATA_ATUALIZACAO = CURRENT_TIMESTAMP "
                                "WHERE CODIGO = :C AND IDVENDA = :V AND ESPECIE = 'CREDITOLOJA' "
                                "AND COALESCE(QUITADO, 'NAO') <> 'SIM'");
    // Exactly one row must change. Zero means that the code is another sale's, of another kind or
    // already settled; the throw then skips the commit.
    if (m_conexao.execute(sql, {{QStringLiteral("D"), aData}, {QStringLiteral("C"), aCodigo}, {QStringLiteral("V"), aVenda}})
        != 1)
        throw TErroValorInvalido(QStringLiteral("A parcela não pertence a esta venda ou já foi quitada."), titulo);
    posting.commit();
}

// Stores a new cheque when its Codigo is not above 0 and rewrites the existing row otherwise,
// returning the row's code in both cases. aLimite is the ceiling for all the cheques of the sale
// together, not for this one alone.
int TRecebiveisPDV::GravarCheque(int aVenda, const TCheque& aCheque, Money aLimite)
{
    const Money valor = aCheque.Valor.rounded(2);
    if (valor <= Money()) throw TErroValorInvalido(QStringLiteral("Informe o valor do cheque."), kTituloCheque);
    if (const QString acima = TSaldosFinanceiros::AcimaDoLimite(valor); !acima.isEmpty())
        throw TErroValorInvalido(acima, kTituloCheque);
    if (!aCheque.Vencimento.isValid())
        throw TErroValorInvalido(QStringLiteral("Informe a data de vencimento do cheque."), kTituloCheque);
    zorv::db::TransactionGuard posting(m_conexao);
    const Venda v = LerVenda(aVenda);
    // The cheque being retyped is left out of the sum, or its old amount would count beside the
    // new one. With a limit of 300.00 and 200.00 in other cheques, raising this one from 80.00 to
    // 100.00 passes, and 100.01 is refused. Settled cheques count too, as they do in Totais.
    const Money outros = m_conexao
                             .scalar(QStringLiteral("SELECT COALESCE(SUM(COALESCE(VALOR_VENDA, VALOR)), 0) FROM FIN_CTARECEBER "
                                                    "WHERE IDVENDA = :V AND ESPECIE = 'CHEQUE' AND CODIGO <> :C"),
                                     {{QStringLiteral("V"), aVenda}, {QStringLiteral("C"), aCheque.Codigo}})
                             .toMoney();
    if (outros + valor > aLimite.rounded(2))
        throw TErroValorInvalido(QStringLiteral("Valor total dos Cheque a maio, corrija."), kTituloCheque);
    // A cheque is owed by whoever wrote it: the sale's customer, one who may buy on credit
    // (never nobody nor a default consumer, nor a customer inactive or whose credit is blocked).
    if (const auto credito = TClienteRecord::Credito(m_conexao, v.cliente); !credito.Liberado())
        throw TErroValorInvalido(credito.Mensagem(), kTituloCheque);
    // Values for a new row. The document is trimmed and then cut to 30 characters, and the same
    // cut is repeated for the update below; keep the two alike.
    const Params p{{QStringLiteral("EMPRESA"), v.empresa},
                   {QStringLiteral("IDVENDA"), v.codigo},
                   {QStringLiteral("IDOPERADOR"), m_contexto.Usuario},
                   {QStringLiteral("VALOR"), valor},
                   {QStringLiteral("VENCIMENTO"), aCheque.Vencimento},
                   {QStringLiteral("DOCUMENTO"), aCheque.Documento.trimmed().left(30)},
                   {QStringLiteral("OBS"), aCheque.Observacao.trimmed()},
                   {QStringLiteral("CLIENTE"), codigoOuNulo(v.cliente)},
                   {QStringLiteral("NOTAFISCAL"), QString::number(v.codigo)},
                   {QStringLiteral("HISTORICO"), historico(v.codigo, v.fiscal)}};
    if (aCheque.Codigo > 0) {
        // A cheque of the sale typed again: its own row, while it is not settled.
        const Params u{{QStringLiteral("VALOR"), valor},
                       {QStringLiteral("VENCIMENTO"), aCheque.Vencimento},
                       {QStringLiteral("DOCUMENTO"), aCheque.Documento.trimmed().left(30)},
                       {QStringLiteral("OBS"), aCheque.Observacao.trimmed()},
                       {QStringLiteral("CLIENTE"), codigoOuNulo(v.cliente)},
                       {QStringLiteral("C"), aCheque.Codigo},
                       {QStringLiteral("IDVENDA"), v.codigo}};
        // One :VALOR fills the amount, the balance and the share of the sale, which is right only
        // while nothing has been settled; hence the QUITADO test. No row changed means the code is
        // not an open cheque of this sale.
        if (m_conexao.execute(
                QStringLiteral("UPDATE FIN_CTARECEBER SET VALOR = :VALOR, VALOR_SALDO = :VALOR, VALOR_VENDA = :VALOR, "
                               "VENCIMENTO = :VENCIMENTO, DOCUMENTO = :DOCUMENTO, OBSERVACAO = :OBS, CLIENTE = :CLIENTE, "
                               "DATA_ATUALIZACAO = CURRENT_TIMESTAMP WHERE CODIGO = :C AND IDVENDA = :IDVENDA "
                               "AND ESPECIE = 'CHEQUE' AND COALESCE(QUITADO, 'NAO') <> 'SIM'"),
                u)
            == 0)
            throw TErroNaoEncontrado(QStringLiteral("Cheque %1 não encontrado na venda %2.").arg(aCheque.Codigo).arg(aVenda));
        posting.commit();
        return aCheque.Codigo;
    }
    // A cheque has no surcharge, so amount, balance and share of the sale are equal. Each is a
    // single instalment numbered 1, and DATA is the current day, whereas the generated instalments
    // take the sale's issue date. RETURNING gives the new code, which the caller needs to retype
    // or delete the cheque later.
    const int codigo =
        m_conexao
            .scalar(QStringLiteral("INSERT INTO FIN_CTARECEBER (EMPRESA, IDVENDA, IDOPERADOR, VALOR, VALOR_SALDO, VALOR_VENDA, "
                                   "VENCIMENTO, DOCUMENTO, OBSERVACAO, CLIENTE, NOTAFISCAL, HISTORICO, DATA, TIPO, QUITADO, "
                                   "ESPECIE, PARCELA, DATA_CRIACAO, DATA_ATUALIZACAO) "
                                   "VALUES (:EMPRESA, :IDVENDA, :IDOPERADOR, :VALOR, :VALOR, :VALOR, :VENCIMENTO, :DOCUMENTO, "
                                   ":OBS, :CLIENTE, :NOTAFISCAL, :HISTORICO, CURRENT_DATE, 'RECEBER', 'NAO', 'CHEQUE', 1, "
                                   "CURRENT_TIMESTAMP, CURRENT_TIMESTAMP) RETURNING CODIGO"),
                    p)
            .toInt();
    posting.commit();
    return codigo;
}

void TRecebiveisPDV::ExcluirCheque(int aVenda, int aCodigo)
{
    // A code not above 0 belongs to a cheque that was never stored, so there is nothing to delete
    // and the sale is not even checked.
    if (aCodigo <= 0) return;
    zorv::db::TransactionGuard posting(m_conexao);
    const Venda v = LerVenda(aVenda);
    TMovimentosFinanceiros::ExcluirParcelasVenda(m_conexao, v.empresa, aVenda, {QStringLiteral("CHEQUE")}, aCodigo);
    posting.commit();
}

std::vector<TCheque> TRecebiveisPDV::Cheques(int aVenda)
{
    // Settled cheques are listed too, and the order by code keeps a retyped cheque in its place,
    // since the update does not change its code.
    Query q(m_conexao, QStringLiteral("SELECT CODIGO, DOCUMENTO, VENCIMENTO, VALOR, OBSERVACAO FROM FIN_CTARECEBER "
                                      "WHERE IDVENDA = :V AND ESPECIE = 'CHEQUE' ORDER BY CODIGO"));
    q.bind(QStringLiteral("V"), aVenda).open();
    std::vector<TCheque> r;
    while (q.next()) {
        TCheque c;
        c.Codigo = q.value(0).toInt();
        c.Documento = q.value(1).toString().trimmed();
        c.Vencimento = q.value(2).toDate();
        c.Valor = q.value(3).toMoney();
        c.Observacao = q.value(4).toString().trimmed();
        r.push_back(c);
    }
    return r;
}

TTotaisRecebiveis TRecebiveisPDV::Totais(zorv::db::Connection& aConexao, int aVenda)
{
    TTotaisRecebiveis t;
    // Adds the shares of the sale, not the amounts owed: 100.00 paid in 3 with a 10% surcharge
    // counts as 100.00, not 110.00. A row without VALOR_VENDA counts with its full VALOR. Settled
    // card rows are left out, as in ParcelasCartao.
    Query c(aConexao, QStringLiteral("SELECT ESPECIE, SUM(COALESCE(VALOR_VENDA, VALOR)) FROM FIN_CARTAO WHERE IDVENDA = :V "
                                     "AND ESPECIE IN ('CARTAO DEBITO', 'CARTAO CREDITO') AND COALESCE(QUITADO, 'NAO') <> 'SIM' "
                                     "GROUP BY ESPECIE"));
    c.bind(QStringLiteral("V"), aVenda).open();
    // The conditional chooses which field receives the sum. The IN filter lets two species
    // through, so whatever is not credit is debit; a species without rows produces no line, and
    // its field keeps its initial value.
    while (c.next())
        (c.value(0).toString().trimmed() == u"CARTAO CREDITO" ? t.Credito : t.Debito) = c.value(1).toMoney().rounded(2);
    c.close();
    // Here there is no QUITADO test: settled store credit and cheques still count as payments of
    // the sale, unlike the cards above.
    Query r(aConexao, QStringLiteral("SELECT ESPECIE, SUM(COALESCE(VALOR_VENDA, VALOR)) FROM FIN_CTARECEBER WHERE IDVENDA = :V "
                                     "AND ESPECIE IN ('CREDITOLOJA', 'CHEQUE') GROUP BY ESPECIE"));
    r.bind(QStringLiteral("V"), aVenda).open();
    while (r.next()) (r.value(0).toString().trimmed() == u"CHEQUE" ? t.Cheque : t.Crediario) = r.value(1).toMoney().rounded(2);
    return t;
}

std::vector<TOpcaoRecebivel> TRecebiveisPDV::Formas(zorv::db::Connection& aConexao, const QStringList& aTipos)
{
    // The type is compared here after the same trim and upper case as in
    // TFormaParcelamento::Carregar, so a form offered in the list is not refused there for its
    // type. A null ATIVO counts as active.
    Query q(aConexao, QStringLiteral("SELECT CODIGO, NOME, TIPO_PAGAMENTO FROM CAD_FORMAPAGTO "
                                     "WHERE COALESCE(ATIVO, 'SIM') <> 'NAO' ORDER BY NOME, CODIGO"));
    q.open();
    std::vector<TOpcaoRecebivel> r;
    while (q.next())
        if (aTipos.contains(q.value(2).toString().trimmed().toUpper()))
            r.push_back({q.value(0).toInt(), q.value(1).toString().trimmed()});
    return r;
}

std::vector<TOpcaoRecebivel> TRecebiveisPDV::Bandeiras(zorv::db::Connection& aConexao)
{
    // The option's code is IDACBR, the value GerarCartao stores in CARTAO_BANDEIRA, and not the
    // table's own ID. Brands without it cannot be chosen, and an IDACBR registered twice appears
    // twice.
    Query q(aConexao,
            QStringLiteral("SELECT IDACBR, BANDEIRA FROM CAD_BANDEIRACARTAO WHERE IDACBR IS NOT NULL ORDER BY IDACBR, ID"));
    q.open();
    std::vector<TOpcaoRecebivel> r;
    while (q.next()) r.push_back({q.value(0).toInt(), q.value(1).toString().trimmed()});
    return r;
}

namespace {

// Reads the current row by column name, so next() must have succeeded and each query using it has
// to supply the aliases VALOR_VENDA and NOME_FORMA. The card's NSU and brand are filled in by
// ParcelasCartao.
TLinhaRecebivel linhaRecebivel(const Query& q)
{
    TLinhaRecebivel l;
    l.Codigo = q.value(QStringLiteral("CODIGO")).toInt();
    l.Especie = q.value(QStringLiteral("ESPECIE")).toString().trimmed();
    l.Documento = q.value(QStringLiteral("DOCUMENTO")).toString().trimmed();
    l.Vencimento = q.value(QStringLiteral("VENCIMENTO")).toDate();
    l.Valor = q.value(QStringLiteral("VALOR")).toMoney().rounded(2);
    l.ValorVenda = q.value(QStringLiteral("VALOR_VENDA")).toMoney().rounded(2);
    l.Forma = q.value(QStringLiteral("NOME_FORMA")).toString().trimmed();
    return l;
}

} // namespace

std::vector<TLinhaRecebivel> TRecebiveisPDV::ParcelasCartao(zorv::db::Connection& aConexao, int aVenda)
{
    // Brands are joined through the lowest ID for the IDACBR, because a plain join would list an
    // instalment once per brand sharing that code. The left joins keep rows whose brand or form is
    // no longer registered, with a text in place of the name. The filter is the one Totais uses,
    // so the shares listed match its card totals, and ordering by NSU keeps a transaction's
    // instalments together.
    Query q(
        aConexao,
        QStringLiteral(
            "SELECT c.CODIGO, c.ESPECIE, c.DOCUMENTO, c.VENCIMENTO, c.VALOR, COALESCE(c.VALOR_VENDA, c.VALOR) AS VALOR_VENDA, "
            "c.CARTAO_NSU, COALESCE(b.BANDEIRA, 'Bandeira não encontrada') AS NOME_BANDEIRA, "
            "COALESCE(f.NOME, 'Forma de pagamento não encontrada') AS NOME_FORMA "
            "FROM FIN_CARTAO c "
            "LEFT JOIN CAD_BANDEIRACARTAO b ON b.ID = (SELECT MIN(x.ID) FROM CAD_BANDEIRACARTAO x WHERE x.IDACBR = c.CARTAO_BANDEIRA) "
            "LEFT JOIN CAD_FORMAPAGTO f ON f.CODIGO = c.FORMA_PAGTO "
            "WHERE c.IDVENDA = :V AND c.ESPECIE IN ('CARTAO DEBITO', 'CARTAO CREDITO') AND COALESCE(c.QUITADO, 'NAO') <> 'SIM' "
            "ORDER BY c.CARTAO_NSU, c.CODIGO"));
    q.bind(QStringLiteral("V"), aVenda).open();
    std::vector<TLinhaRecebivel> r;
    while (q.next()) {
        TLinhaRecebivel l = linhaRecebivel(q);
        l.NSU = q.value(QStringLiteral("CARTAO_NSU")).toString().trimmed();
        l.Bandeira = q.value(QStringLiteral("NOME_BANDEIRA")).toString().trimmed();
        r.push_back(l);
    }
    return r;
}

std::vector<TLinhaRecebivel> TRecebiveisPDV::ParcelasCrediario(zorv::db::Connection& aConexao, int aVenda)
{
    // Settled instalments are included, in line with Totais, and cheques are left out. A form that
    // is not found gives an empty name here, not a text as for cards.
    Query q(
        aConexao,
        QStringLiteral(
            "SELECT r.CODIGO, r.ESPECIE, r.DOCUMENTO, r.VENCIMENTO, r.VALOR, COALESCE(r.VALOR_VENDA, r.VALOR) AS VALOR_VENDA, "
            "COALESCE(f.NOME, '') AS NOME_FORMA FROM FIN_CTARECEBER r LEFT JOIN CAD_FORMAPAGTO f ON f.CODIGO = r.FORMA_PAGTO "
            "WHERE r.IDVENDA = :V AND r.ESPECIE = 'CREDITOLOJA' ORDER BY r.PARCELA, r.CODIGO"));
    q.bind(QStringLiteral("V"), aVenda).open();
    std::vector<TLinhaRecebivel> r;
    while (q.next()) r.push_back(linhaRecebivel(q));
    return r;
}

std::pair<int, int> TRecebiveisPDV::ClienteForma(zorv::db::Connection& aConexao, int aVenda)
{
    // Read without a lock, so the pair may change before the next posting; GerarCrediario reads
    // both again under its own lock. A sale that does not exist gives 0 and 0.
    Query q(aConexao, QStringLiteral("SELECT ID_CLIENTE, ID_FORMAPAGTO FROM VENDAS WHERE CODIGO = :V"));
    q.bind(QStringLiteral("V"), aVenda).open();
    if (!q.next()) return {0, 0};
    return {q.value(0).toInt(), q.value(1).toInt()};
}
