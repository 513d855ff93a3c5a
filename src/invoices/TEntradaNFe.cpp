/*
 * Prepares an NF-e up to the point where it can be issued: product search, header, card data,
 * items, instalments, and the building of a whole note from an order. GravarCabecalho creates the
 * VENDAS row, and the code it returns is what the item, card and instalment methods work on. Item
 * changes go through TNotaNFe, and GerarParcelas later shares the TOTAL_NF it finds stored, so the
 * items must be complete before the instalments are made. The methods share one connection and the
 * operator's context, whose company limits most of the queries. Postings run under a
 * TransactionGuard, and returning or throwing before commit undoes what was written. A refusal
 * comes back as a message in a result struct, or as an exception such as the InvalidOperation
 * thrown by GravarCabecalho.
 */
#include "invoices/TEntradaNFe.h"

#include "domain/TClienteRecord.h"
#include "domain/TConsultas.h"
#include "domain/TContasPagarNFe.h"
#include "domain/TDinheiroNFe.h"
#include "domain/TErrosDominio.h"
#include "domain/TItensVenda.h"
#include "domain/TMovimentosFinanceiros.h"
#include "domain/TServicos.h"
#include "invoices/TImpostoNFe.h"
#include "orders/TImportacaoPedido.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/TextSearch.h"

#include <QDateTime>
#include <QSet>

#include <algorithm>

using zorv::Money;

TEntradaNFe::TEntradaNFe(zorv::db::Connection& aConexao, TContextoOperacao aContexto)
    : m_conexao(aConexao), m_contexto(std::move(aContexto))
{}

// Picks one of two filters by the shape of the text: digits alone are matched against the start of
// the reference or of a barcode, anything else against the start of the description or of the
// reference without regard to case. Only active products of the company are listed, by
// description.
std::vector<TProdutoPesquisa> TEntradaNFe::PesquisarProdutos(const QString& aTexto, int aLimite) const
{
    std::vector<TProdutoPesquisa> lista;
    QString termo = aTexto.trimmed();
    // Only what follows the first asterisk is searched: "3*789" looks for "789". A text without an
    // asterisk is used whole.
    if (const qsizetype estrela = termo.indexOf(QLatin1Char('*')); estrela >= 0) termo = termo.mid(estrela + 1).trimmed();
    // Stays true for an empty term, since the loop has nothing to look at, so an empty search
    // takes the reference and barcode filter.
    bool digitos = true;
    for (const QChar c : termo)
        if (!c.isDigit()) digitos = false;
    // When the company does not permit negative stock, products with a balance of zero or less are
    // not listed at all.
    const bool semEstoque = !m_contexto.Empresa.PermiteEstoqueNegativo();
    // One row per product: the barcodes are looked at through EXISTS.
    const QString filtro =
        digitos
            ? QStringLiteral("(PRO.REFERENCIA STARTING WITH :T OR EXISTS (SELECT 1 FROM CAD_PRODUTOS_CODBARRAS CB "
                             "WHERE CB.ID_PRODUTO = PRO.CODIGO AND CB.COD_BARRAS STARTING WITH :T))")
            : zorv::db::searchableComparisons(
                QStringLiteral("(UPPER(PRO.DESCRICAO) STARTING WITH UPPER(:T) OR UPPER(PRO.REFERENCIA) STARTING WITH UPPER(:T))"),
                QStringLiteral("T"));
    // The limit is forced to at least 1, so a caller's 0 or negative number still gives a valid
    // FIRST clause. The limit and the filters are put into the text of the statement; what the
    // user typed goes in only as the parameter T.
    zorv::db::Query q(
        m_conexao, QStringLiteral("SELECT FIRST %1 PRO.CODIGO, PRO.REFERENCIA, PRO.DESCRICAO, PRO.UNIDADE, PRO.ESTOQUESALDO, "
                                  "PRO.PRC_VENDA FROM CAD_PRODUTOS PRO WHERE PRO.EMPRESA = :EMP AND PRO.ATIVO = 'SIM' %2 AND %3 "
                                  "ORDER BY PRO.DESCRICAO")
                       .arg(std::max(1, aLimite))
                       .arg(semEstoque ? QStringLiteral("AND PRO.ESTOQUESALDO > 0") : QString(), filtro));
    // T appears more than once in either filter and is bound once, by name.
    q.bind(QStringLiteral("EMP"), m_contexto.IDEmpresa()).bind(QStringLiteral("T"), termo).open();
    while (q.next())
        lista.push_back({q.value(0).toInt(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                         q.value(4).toMoney(), q.value(5).toMoney()});
    return lista;
}

void TEntradaNFe::ExcluirItem(int aVenda, int aItem)
{
    TNotaNFe(m_conexao, aVenda).ExcluirItem(aItem);
}

// Adds the term to the issue date and then, when the payment form fixes a due day, moves the date
// to that day within the month already reached. Issued on 20 January with 30 days gives 19
// February; a fixed day of 10 makes it 10 February.
QDate TEntradaNFe::Vencimento(const QDate& aEmissao, int aDias, int aVencimentoDia)
{
    QDate d = aEmissao.addDays(aDias);
    // The fixed day is capped at the month's length, because QDate would be invalid for a day the
    // month lacks: day 31 in April becomes 30 April. Zero or less means no fixed day.
    if (aVencimentoDia > 0) d = QDate(d.year(), d.month(), std::min(aVencimentoDia, d.daysInMonth()));
    return d;
}

// Adds both sides, the receivables of a sale and the payables of an entry note, so the caller need
// not know which kind the note is. GerarParcelas writes to one table or the other, never to both
// in one call. COALESCE makes a note without receivables count as zero.
Money TEntradaNFe::SomarParcelas(int aVenda) const
{
    return m_conexao
               .scalar(QStringLiteral("SELECT COALESCE(SUM(VALOR), 0) FROM FIN_CTARECEBER WHERE EMPRESA = :E AND IDVENDA = :V "
                                      "AND ESPECIE IN ('CREDITOLOJA', 'FBOLETO') AND %1")
                           .arg(TMovimentosFinanceiros::SqlParcelaPropria()),
                       {{QStringLiteral("E"), m_contexto.IDEmpresa()}, {QStringLiteral("V"), aVenda}})
               .toMoney()
           + TContasPagarNFe::Somar(m_conexao, m_contexto.IDEmpresa(), aVenda);
}

void TEntradaNFe::ExcluirParcelas(int aVenda)
{
    // Receivables and payables go in one posting: if the second deletion throws, the first is
    // undone too.
    zorv::db::TransactionGuard posting(m_conexao);
    // The lock comes before the deletions so that a note that may no longer change keeps its
    // instalments.
    TNotaNFe::TravarParaAlterar(m_conexao, aVenda);
    // An instalment received (or being received) in the finance window is never deleted: none
    // is, and the reason is said.
    TMovimentosFinanceiros::ExcluirParcelasVenda(m_conexao, m_contexto.IDEmpresa(), aVenda,
                                                 {QStringLiteral("CREDITOLOJA"), QStringLiteral("FBOLETO")});
    TContasPagarNFe::Excluir(m_conexao, m_contexto.IDEmpresa(), aVenda);
    posting.commit();
}

// Shares the note's stored total over the terms of its payment form and writes one row per term,
// in FIN_CTAPAGAR when the shop pays and in FIN_CTARECEBER otherwise. The refusals are all tested
// before the first insert, each returning its message with Gerou not set. The caller must
// therefore look at Gerou, not only at the list of instalments.
TResultadoParcelas TEntradaNFe::GerarParcelas(int aVenda)
{
    TResultadoParcelas r;
    // Serves as the title of several refusals below, so that the user sees which ledger is meant.
    // It is replaced when the note turns out to be an entry.
    QString contas = QStringLiteral("Contas a Receber");
    int forma = 0, cliente = 0, vendedor = 0, numero = 0;
    Money total;
    QDate emissao;
    {
        zorv::db::Query q(m_conexao,
                          QStringLiteral("SELECT COALESCE(ID_FORMAPAGTO, 0), COALESCE(ID_CLIENTE, 0), COALESCE(ID_VENDEDOR, 0), "
                                         "COALESCE(NUMERO_NOTAFISCAL, 0), COALESCE(TOTAL_NF, 0), EMISSAO, "
                                         "TRIM(COALESCE(OPERACAO, '')) FROM VENDAS WHERE EMPRESA = :E AND CODIGO = :V"));
        q.bind(QStringLiteral("E"), m_contexto.IDEmpresa()).bind(QStringLiteral("V"), aVenda).open();
        if (!q.next()) {
            r.Mensagem = QStringLiteral("Selecione uma NFe.");
            return r;
        }
        forma = q.value(0).toInt();
        cliente = q.value(1).toInt();
        vendedor = q.value(2).toInt();
        numero = q.value(3).toInt();
        // Rounded to cents before it is shared, so that the parts and the remainder computed below
        // add up to an amount in whole cents.
        total = q.value(4).toMoney().rounded(2);
        emissao = q.value(5).toDate();
        // An entry note's instalments are what the shop owes its person.
        if (q.value(6).toString().toUpper() == u"ENTRADA") contas = QStringLiteral("Contas a Pagar");
    }
    // A note stored without an issue date counts its terms from today; without this the due dates
    // would be built on an invalid date.
    if (!emissao.isValid()) emissao = QDate::currentDate();
    // The instalments are the note's as sent: none is written on a note that cannot change.
    zorv::db::TransactionGuard posting(m_conexao);
    // A note that can no longer change makes the lock throw. Here that becomes an ordinary refusal
    // shown with its own text, while other kinds of exception still reach the caller.
    try {
        TNotaNFe::TravarParaAlterar(m_conexao, aVenda);
    } catch (const zorv::InvalidOperation& e) {
        r.Mensagem = e.message();
        return r;
    }
    if (total <= Money()) {
        r.Mensagem = QStringLiteral("Não há saldo disponivel para gerar faturas.");
        return r;
    }
    // Tested only after the note's row is locked, so that a second request waiting on the same
    // note finds the instalments of the first. The rows are counted as well as summed, because
    // instalments whose values add up to zero would slip past the sum alone.
    if (SomarParcelas(aVenda) > Money()
        || m_conexao
                   .scalar(QStringLiteral("SELECT COUNT(*) FROM FIN_CTARECEBER WHERE EMPRESA = :E AND IDVENDA = :V "
                                          "AND ESPECIE IN ('CREDITOLOJA', 'FBOLETO') AND %1")
                               .arg(TMovimentosFinanceiros::SqlParcelaPropria()),
                           {{QStringLiteral("E"), m_contexto.IDEmpresa()}, {QStringLiteral("V"), aVenda}})
                   .toInt()
               > 0
        || TContasPagarNFe::Contar(m_conexao, m_contexto.IDEmpresa(), aVenda) > 0) {
        r.Mensagem = QStringLiteral("Fatura já existe");
        return r;
    }
    if (forma <= 0) {
        r.Mensagem = QStringLiteral("É necessário informar a forma de pagamento");
        r.Titulo = contas;
        return r;
    }
    // The instalments need someone on the other side: one who may buy on credit when he owes
    // them, someone of his own when the shop owes them (an entry note's payables).
    if (const QString recusa = TClienteRecord::RecusaTitulos(
            m_conexao, cliente, TDinheiroNFe::DaNota(m_conexao, aVenda) == TSentidoDinheiroNFe::Paga);
        !recusa.isEmpty()) {
        r.Mensagem = recusa;
        r.Titulo = contas;
        return r;
    }
    // Instalments are the note's payment: a note whose operation carries none has none, and a
    // note that mixes both is issued apart (TDinheiroNFe). An entry note's are the shop's
    // payables to its person, a supplier of the register (TContasPagarNFe::Credor).
    const TDinheiroNota dinheiro = TDinheiroNFe::Nota(m_conexao, aVenda);
    // A mixture is told first because it has its own explanation from TDinheiroNFe. A note that
    // simply carries no payment gets the general text, which tells the user to leave the payment
    // form blank.
    if (!dinheiro.Mistura.isEmpty() || dinheiro.Sentido == TSentidoDinheiroNFe::Nenhum) {
        r.Mensagem = !dinheiro.Mistura.isEmpty()
                         ? dinheiro.Mistura
                         : QStringLiteral("A operação desta NF-e não tem pagamento: não há parcelas a gerar.\r\n"
                                          "Deixe a forma de pagamento em branco.");
        r.Titulo = contas;
        return r;
    }
    // Decides the table for the whole run: a note is never split between payables and receivables.
    const bool pagar = dinheiro.Sentido == TSentidoDinheiroNFe::Paga;
    int fornecedor = 0;
    if (pagar) {
        try {
            // The creditor is looked up once, before anything is inserted, and its code rather
            // than the note's customer code goes into FORNECEDOR. A person who cannot be a
            // creditor ends the run with the message of the error.
            fornecedor = TContasPagarNFe::Credor(m_conexao, cliente);
        } catch (const TErroValorInvalido& e) {
            r.Mensagem = e.message();
            r.Titulo = contas;
            return r;
        }
    }
    std::vector<int> dias;
    Money minima;
    int diaVencimento = 0;
    {
        // One row comes back per term, so the number of rows is the number of instalments. The
        // minimum value and the due day belong to the payment form and repeat on each row, which
        // is why overwriting them in the loop is harmless. Ordering by DIAS gives the earliest
        // term to instalment 1.
        zorv::db::Query q(m_conexao, QStringLiteral("SELECT B.DIAS, COALESCE(A.PARCELAMINIMA, 0), COALESCE(A.VENCIMENTO_DIA, 0) "
                                                    "FROM CAD_FORMAPAGTO A, CAD_FORMAPAGTODIAS B WHERE B.CODIGO = A.CODIGO "
                                                    "AND A.CODIGO = :F ORDER BY B.DIAS"));
        q.bind(QStringLiteral("F"), forma).open();
        while (q.next()) {
            dias.push_back(q.value(0).toInt());
            minima = q.value(1).toMoney();
            diaVencimento = q.value(2).toInt();
        }
    }
    const int n = int(dias.size());
    // A payment form without terms gives no rows. Stopping here also keeps the division below from
    // dividing by zero.
    if (n < 1) {
        r.Mensagem = QStringLiteral(" Quantidades de parcelas abaixo de 1. Não é possivel prosseguir.\r\n\r\n"
                                    "Verique o cadastro da forma de pagamento, no campo \"PRAZOS\" ");
        r.Titulo = contas;
        return r;
    }
    // The note's total, shared: vPag must equal vNF. The payment form's surcharge and discount
    // are in that total already (its items carry them: TCalculoNFe::CalcularTotalItem).
    const Money parcela = (total / std::int64_t(n)).rounded(2);
    // What rounding left over, positive or negative, always less than a cent per instalment. For
    // 100.00 in three, each share is 33.33 and 0.01 is left; for 200.00 in three, each share is
    // 66.67 and the remainder is -0.01.
    const Money resto = total - parcela * std::int64_t(n);
    // The rounded share is what is compared, before the last instalment takes the remainder. With
    // a minimum of 50.00, a total of 120.00 in three is refused, since each would be 40.00. A
    // minimum of zero sets no limit.
    if (minima > Money() && minima > parcela) {
        r.Mensagem =
            QStringLiteral("Não atingiu parcela minima exigida pelo sistema. \r\n\r\nParcela minima exigida...: R$ %1\r\n"
                           "Parcela do cliente.......: R$ %2")
                .arg(minima.format(2), parcela.format(2));
        r.Titulo = contas;
        return r;
    }
    for (int i = 0; i < n; ++i) {
        TParcelaNFe p;
        p.Parcela = i + 1;
        p.Vencimento = Vencimento(emissao, dias[size_t(i)], diaVencimento);
        // The last instalment absorbs the remainder so that the sum is exactly the note's total:
        // 33.33, 33.33 and 33.34 for 100.00, or 66.67, 66.67 and 66.66 for 200.00.
        p.Valor = i == n - 1 ? parcela + resto : parcela;
        // The note's code and the instalment number padded to three digits: the second instalment
        // of note 4711 is "4711/002".
        p.Documento = QStringLiteral("%1/%2").arg(aVenda).arg(p.Parcela, 3, 10, QLatin1Char('0'));
        if (pagar) {
            const int plano = m_contexto.Empresa.PLA_CONTAS_FORNECEDOR;
            // VALOR is bound once and fills both VALOR and VALOR_SALDO, so a new payable starts
            // with its whole value still owed. The invoice number and the account plan are stored
            // as null when there is none, rather than as 0.
            m_conexao.execute(
                QStringLiteral(
                    "INSERT INTO FIN_CTAPAGAR (EMPRESA, ID_VENDA, FORNECEDOR, NOTAFISCAL, SERIENF, DATA, VENCIMENTO, DOCUMENTO, "
                    "PARCELA, TIPO, VALOR, VALOR_SALDO, QUITADO, HISTORICO, ORIGEM, FORMA_PAGTO, ID_PLANO_CONTA, "
                    "USUARIO_CRIACAO, DATA_CRIACAO, DATA_ATUALIZACAO) VALUES (:E, :V, :F, :NF, :S, :D, :VENC, :DOC, :P, "
                    "'PAGAR', :VALOR, :VALOR, 'NAO', :H, 'NFE', :FP, :PL, :U, CURRENT_TIMESTAMP, CURRENT_TIMESTAMP)"),
                {{QStringLiteral("E"), m_contexto.IDEmpresa()},
                 {QStringLiteral("V"), aVenda},
                 {QStringLiteral("F"), fornecedor},
                 {QStringLiteral("NF"), numero > 0 ? zorv::db::Value(QString::number(numero)) : zorv::db::Value()},
                 {QStringLiteral("S"), QString::number(m_contexto.Empresa.NFE_SERIE)},
                 {QStringLiteral("D"), emissao},
                 {QStringLiteral("VENC"), p.Vencimento},
                 {QStringLiteral("DOC"), p.Documento},
                 {QStringLiteral("P"), p.Parcela},
                 {QStringLiteral("VALOR"), p.Valor},
                 {QStringLiteral("H"), QStringLiteral("ORIGEM: NF-e DE ENTRADA | CÓDIGO DA VENDA: %1").arg(aVenda)},
                 {QStringLiteral("FP"), forma},
                 {QStringLiteral("PL"), plano > 0 ? zorv::db::Value(plano) : zorv::db::Value()},
                 {QStringLiteral("U"),
                  m_contexto.NomeUsuario.isEmpty() ? QString::number(m_contexto.Usuario) : m_contexto.NomeUsuario.left(100)}});
            r.Parcelas.push_back(p);
            // Skips the insert below: an entry note's instalment must not also become a
            // receivable.
            continue;
        }
        // ESPECIE must stay one of the two kinds that SomarParcelas, ExcluirParcelas and Parcelas
        // filter by. With another value the row would be neither counted nor listed nor deleted,
        // and a second run could write the instalments again.
        m_conexao.execute(
            QStringLiteral(
                "INSERT INTO FIN_CTARECEBER (EMPRESA, IDVENDA, IDOPERADOR, CLIENTE, NOTAFISCAL, DATA, HISTORICO, VALOR, "
                "VALOR_SALDO, FORMA_PAGTO, VENDEDOR, PARCELA, DOCUMENTO, VENCIMENTO, QUITADO, ESPECIE, TIPO, "
                "DATA_CRIACAO, DATA_ATUALIZACAO) VALUES (:E, :V, :O, :C, :NF, :D, :H, :VALOR, :VALOR, :F, :VEND, :P, :DOC, "
                ":VENC, 'NAO', 'CREDITOLOJA', 'RECEBER', CURRENT_TIMESTAMP, CURRENT_TIMESTAMP)"),
            {{QStringLiteral("E"), m_contexto.IDEmpresa()},
             {QStringLiteral("V"), aVenda},
             {QStringLiteral("O"), m_contexto.Usuario},
             {QStringLiteral("C"), cliente},
             {QStringLiteral("NF"), numero > 0 ? zorv::db::Value(QString::number(numero)) : zorv::db::Value()},
             {QStringLiteral("D"), emissao},
             {QStringLiteral("H"), QStringLiteral("ORIGEM: NF-e | CÓDIGO DA VENDA: %1").arg(aVenda)},
             {QStringLiteral("VALOR"), p.Valor},
             {QStringLiteral("F"), forma},
             {QStringLiteral("VEND"), vendedor > 0 ? zorv::db::Value(vendedor) : zorv::db::Value()},
             {QStringLiteral("P"), p.Parcela},
             {QStringLiteral("DOC"), p.Documento},
             {QStringLiteral("VENC"), p.Vencimento}});
        r.Parcelas.push_back(p);
    }
    posting.commit();
    // Set only after the commit, so a true Gerou means the rows are stored.
    r.Gerou = true;
    return r;
}

// ---- the header ------------------------------------------------------------------------------

namespace {

QString texto(const zorv::db::Value& v)
{
    return v.toString().trimmed();
}

// A code above 0, or null.
zorv::db::Value codigo(int c)
{
    // The null matters for columns that refer to another table: "none chosen" is kept as no
    // reference instead of a reference to code 0.
    return c > 0 ? zorv::db::Value(c) : zorv::db::Value();
}

} // namespace

// Reads the stored note into the window's structure. When the code is not an NF-e of this company
// the result is returned as constructed, so the caller has to check Codigo. Blank text fields get
// the same defaults that GravarCabecalho would write.
TDadosNotaNFe TEntradaNFe::Ler(int aVenda) const
{
    TDadosNotaNFe n;
    // The columns are read back by position, so their order here and the order of the reads below
    // must change together. The ST base has no column of its own in this query: it is summed from
    // the items that are not cancelled.
    zorv::db::Query q(
        m_conexao,
        QStringLiteral(
            "SELECT V.CODIGO, COALESCE(V.NUMERO_NOTAFISCAL, 0), COALESCE(V.ID_PEDIDO, 0), V.STATUS, V.NFE_SITUACAOCODIGO, "
            "V.CLIENTE_CPFCNPJ, V.EMISSAO, V.DATA_ENTRADASAIDA, COALESCE(V.ID_CLIENTE, 0), COALESCE(V.CFOP, 0), "
            "COALESCE(V.ID_FORMAPAGTO, 0), COALESCE(V.ID_VENDEDOR, 0), COALESCE(V.ID_TRANSPORTADORA, 0), V.FINALIDADE, V.OPERACAO, "
            "COALESCE(V.FRETE, 9), V.FRETE_ESPECIE, V.FRETE_MARCA, V.FRETE_NUMERO, COALESCE(V.FRETE_QUANTIDADE, 0), "
            "COALESCE(V.FRETE_PBRUTO, 0), COALESCE(V.FRETE_PLIQUIDO, 0), V.OBS1, V.OBS2, V.CHAVE_NFE_REFERENCIADA, "
            "V.CARTAO_TPBANDEIRA, V.CARTAO_NUMERO_AUTORIZACAO, V.CARTAO_CNPJ, COALESCE(V.TOTAL_NF, 0), "
            "COALESCE(V.VALOR_PRODUTOS, 0), COALESCE(V.VLR_DESCONTO, 0), COALESCE(V.ICMS_BASECALCULO, 0), "
            "COALESCE(V.ICMS_VALOR, 0), (SELECT COALESCE(SUM(I.BICMS_ST), 0) FROM VENDAS_ITENS I WHERE I.CODIGO = V.CODIGO "
            "AND COALESCE(I.STATUS, '') <> 'C'), COALESCE(V.ICMS_BASECALCULO_SUBSTITUICAO_V, 0), COALESCE(V.VLR_FRETE, 0), "
            "COALESCE(V.VLR_SEGURO, 0), COALESCE(V.VLR_DESPESAS_ASSESSORIAS, 0), COALESCE(V.IPI_VALOR, 0), V.NFE_CHAVEACESSO "
            "FROM VENDAS V WHERE V.EMPRESA = :E AND V.CODIGO = :V AND V.TIPO_NF = 'NFE'"));
    q.bind(QStringLiteral("E"), m_contexto.IDEmpresa()).bind(QStringLiteral("V"), aVenda).open();
    if (!q.next()) return n;
    int k = 0;
    // Each call returns the next column and moves on. A read added, dropped or moved shifts all
    // those after it without any error, so it needs the same change in the SELECT.
    auto v = [&] { return q.value(k++); };
    n.Codigo = v().toInt();
    n.Numero = v().toInt();
    n.Pedido = v().toInt();
    n.Status = texto(v()).toUpper();
    n.Situacao = texto(v());
    n.ClienteCpfCnpj = texto(v());
    n.Emissao = v().toDate();
    n.Saida = v().toDate();
    TCabecalhoNFe& c = n.Cabecalho;
    c.Cliente = v().toInt();
    c.Cfop = v().toInt();
    c.FormaPagto = v().toInt();
    c.Vendedor = v().toInt();
    c.Transportadora = v().toInt();
    c.Finalidade = texto(v());
    if (c.Finalidade.isEmpty()) c.Finalidade = QStringLiteral("0");
    c.Operacao = texto(v()).toUpper();
    if (c.Operacao.isEmpty()) c.Operacao = QStringLiteral("SAIDA");
    c.Frete = v().toInt();
    c.FreteEspecie = texto(v());
    c.FreteMarca = texto(v());
    c.FreteNumero = texto(v());
    c.FreteQuantidade = v().toMoney();
    c.FretePBruto = v().toMoney();
    c.FretePLiquido = v().toMoney();
    // The two notes are kept exactly as stored, without the trimming the other texts get, so
    // spaces and line breaks at the ends survive a read and a save.
    c.Obs1 = v().toString();
    c.Obs2 = v().toString();
    c.ChaveReferenciada = texto(v());
    const zorv::db::Value bandeira = v();
    // No brand is told as -1 because 0 is a storable brand code. GravarCartao uses the same rule
    // the other way round and writes null for a negative number.
    n.Bandeira = bandeira.isNull() ? -1 : bandeira.toInt();
    n.Autorizacao = texto(v());
    n.CartaoCnpj = texto(v());
    // Eleven amounts in the order of their columns, from TOTAL_NF to IPI_VALOR. The freight here
    // is the money charged; the header's Frete, read earlier, is the freight code.
    for (Money* m : {&n.TotalNF, &n.ValorProdutos, &n.Desconto, &n.BaseIcms, &n.ValorIcms, &n.BaseSt, &n.ValorSt, &n.Frete,
                     &n.Seguro, &n.Outras, &n.ValorIpi})
        *m = v().toMoney();
    n.Chave = texto(v());
    // Worked out from status, key, situation and number together, so it has to come after all four
    // are read. It is what the window can go by; the writing methods check again under the lock.
    n.SomenteLeitura = TNotaNFe::SomenteLeitura(n.Status, n.Chave, n.Situacao, n.Numero);
    return n;
}

int TEntradaNFe::CfopDoCliente(int aCliente) const
{
    return aCliente > 0 ? TConsultas(m_conexao, m_contexto.Empresa).GetCFOP(aCliente) : 0;
}

// Only fills a structure with the company's defaults; nothing is stored until GravarCabecalho.
// ImportarPedido starts from it too.
TCabecalhoNFe TEntradaNFe::NovoCabecalho() const
{
    TCabecalhoNFe c;
    c.Frete = m_contexto.Empresa.NFE_FRETEPADRAO;
    if (m_contexto.Empresa.FK_VENDPADRAO > 0) c.Vendedor = m_contexto.Empresa.FK_VENDPADRAO;
    return c;
}

// Stops at the first field that fails and names it, so that the window can put the cursor there.
// The order is customer, payment form, CFOP. Nothing is locked or written.
TValidacaoNFe TEntradaNFe::ValidarCabecalho(const TCabecalhoNFe& aCabecalho) const
{
    TValidacaoNFe r;
    auto existe = [this](const char* sql, int c) {
        // A code of zero or less is refused without a query, so an empty field counts as not
        // found.
        return c > 0 && m_conexao.scalar(QString::fromLatin1(sql), {{QStringLiteral("C"), c}}).toInt() > 0;
    };
    // Fills the outer r through the reference and returns a copy of it, which lets each test below
    // end the method in one statement.
    auto recusar = [&r](TCampoNFe campo, const char* m) {
        r.Ok = false;
        r.Campo = campo;
        r.Mensagem = QString::fromUtf8(m);
        return r;
    };
    if (!existe("SELECT COUNT(*) FROM CAD_CLIENTES WHERE CODIGO = :C", aCabecalho.Cliente))
        return recusar(TCampoNFe::Cliente, "Cliente não localizado!");
    // A payment form is optional (a return carries none); one typed must exist.
    if (aCabecalho.FormaPagto != 0 && !existe("SELECT COUNT(*) FROM CAD_FORMAPAGTO WHERE CODIGO = :C", aCabecalho.FormaPagto))
        return recusar(TCampoNFe::FormaPagto, "Forma de Pagamento não localizado!");
    // The CFOP must already be in the header: the fallback to the customer's CFOP belongs to
    // GravarCabecalho and is not applied here, so a header with CFOP 0 is refused.
    if (!existe("SELECT COUNT(*) FROM CAD_CFOP WHERE CODIGO = :C", aCabecalho.Cfop))
        return recusar(TCampoNFe::Cfop, "CFOP não localizado!");
    return r;
}

// Inserts a note when aVenda is zero or less, otherwise updates that open note, and returns its
// code either way. Both paths share one parameter list. On an update, instalments already received
// or paid block a change of payment form, the unpaid ones follow the customer, and the items are
// recalculated.
int TEntradaNFe::GravarCabecalho(int aVenda, const TCabecalhoNFe& aCabecalho)
{
    const TDadosEmpresa& e = m_contexto.Empresa;
    // A CFOP given in the header wins; only without one is the customer's used, and with no
    // customer either the column is stored as null.
    int cfop = aCabecalho.Cfop > 0 ? aCabecalho.Cfop : CfopDoCliente(aCabecalho.Cliente);
    // Taken from the customer's register at each save, not from the caller, so the copy on the
    // note follows a change of customer.
    const QString cpfCnpj = aCabecalho.Cliente > 0
                                ? TConsultas(m_conexao, e).GetClienteCampo(aCabecalho.Cliente, QStringLiteral("CPF_CNPJ"))
                                : QString();
    zorv::db::Params p = {
        {QStringLiteral("ID_CLIENTE"), codigo(aCabecalho.Cliente)},
        {QStringLiteral("CLIENTE_CPFCNPJ"), cpfCnpj.isEmpty() ? zorv::db::Value() : zorv::db::Value(cpfCnpj)},
        {QStringLiteral("CFOP"), codigo(cfop)},
        {QStringLiteral("ID_FORMAPAGTO"), codigo(aCabecalho.FormaPagto)},
        {QStringLiteral("ID_VENDEDOR"), codigo(aCabecalho.Vendedor)},
        {QStringLiteral("ID_TRANSPORTADORA"), codigo(aCabecalho.Transportadora)},
        {QStringLiteral("FINALIDADE"), aCabecalho.Finalidade.isEmpty() ? QStringLiteral("0") : aCabecalho.Finalidade},
        {QStringLiteral("OPERACAO"), aCabecalho.Operacao.isEmpty() ? QStringLiteral("SAIDA") : aCabecalho.Operacao},
        {QStringLiteral("FRETE"), aCabecalho.Frete},
        {QStringLiteral("FRETE_ESPECIE"), aCabecalho.FreteEspecie},
        {QStringLiteral("FRETE_MARCA"), aCabecalho.FreteMarca},
        {QStringLiteral("FRETE_NUMERO"), aCabecalho.FreteNumero},
        {QStringLiteral("FRETE_QUANTIDADE"), aCabecalho.FreteQuantidade},
        {QStringLiteral("FRETE_PBRUTO"), aCabecalho.FretePBruto},
        {QStringLiteral("FRETE_PLIQUIDO"), aCabecalho.FretePLiquido},
        {QStringLiteral("OBS1"), aCabecalho.Obs1},
        {QStringLiteral("OBS2"), aCabecalho.Obs2},
        {QStringLiteral("CHAVE_NFE_REFERENCIADA"),
         aCabecalho.ChaveReferenciada.isEmpty() ? zorv::db::Value() : zorv::db::Value(aCabecalho.ChaveReferenciada)},
    };
    QStringList nomes, marcas, sets;
    // One list of fields yields the three pieces of SQL: names and markers for the INSERT,
    // assignments for the UPDATE. A field added to p is therefore written on both paths.
    for (const auto& [n, v] : p) {
        nomes << n;
        marcas << QLatin1Char(':') + n;
        sets << n + QStringLiteral(" = :") + n;
    }
    zorv::db::TransactionGuard posting(m_conexao);
    int venda = aVenda;
    if (venda <= 0) {
        const QDateTime agora = QDateTime::currentDateTime();
        // The newest register that this user has open for this company on this terminal. A result
        // of 0 is stored as null by codigo below.
        const int caixa =
            m_conexao
                .scalar(QStringLiteral("SELECT FIRST 1 ID FROM CAIXA WHERE STATUS = 'ABERTO' AND ID_USUARIO = :U "
                                       "AND EMPRESA = :E AND NOME_TERMINAL = :T ORDER BY DATA_ABRE_CAIXA DESC, ID DESC"),
                        {{QStringLiteral("U"), m_contexto.Usuario},
                         {QStringLiteral("E"), e.EMPRESA},
                         {QStringLiteral("T"), m_contexto.Terminal}})
                .toInt();
        // Values that only a new note receives. They are kept out of the assignments, so saving
        // the header of an existing note cannot reset its status, number, issue date or register.
        // Number 0 means not numbered yet.
        const zorv::db::Params padroes = {
            {QStringLiteral("EMPRESA"), e.EMPRESA},
            {QStringLiteral("TIPO_NF"), QStringLiteral("NFE")},
            {QStringLiteral("MODELO"), QString::number(e.NFE_MODELO)},
            {QStringLiteral("SERIE"), QString::number(e.NFE_SERIE)},
            {QStringLiteral("NUMERO_NOTAFISCAL"), 0},
            {QStringLiteral("EMISSAO"), agora.date()},
            {QStringLiteral("DATA_ENTRADASAIDA"), agora.date()},
            {QStringLiteral("HORA"), agora.time()},
            {QStringLiteral("STATUS"), QStringLiteral("ABERTO")},
            {QStringLiteral("NFE_SITUACAOCODIGO"), QStringLiteral("1")},
            {QStringLiteral("CUPOM"), QStringLiteral("NAO")},
            {QStringLiteral("QUITADO"), QStringLiteral("NAO")},
            {QStringLiteral("NFE_ASSINADO"), QStringLiteral("NAO")},
            {QStringLiteral("NFE_VALIDADO"), QStringLiteral("NAO")},
            {QStringLiteral("NFE_TRANSMITIDO"), QStringLiteral("NAO")},
            {QStringLiteral("ID_USUARIO"), codigo(m_contexto.Usuario)},
            {QStringLiteral("NOME_TERMINAL"), m_contexto.Terminal},
            {QStringLiteral("HDDSERIE"), TServicos::HDDSerie(QStringLiteral("C"))},
            {QStringLiteral("ID_CAIXA"), codigo(caixa)},
            {QStringLiteral("ID_PLANO_CONTAS"), codigo(e.PLA_CONTAS_VENDASPADRAO)},
            {QStringLiteral("DATA_CRIACAO"), agora},
            {QStringLiteral("DATA_ATUALIZACAO"), agora},
        };
        // Extends the names and markers but not the assignments, which this path does not use. The
        // markers stay in step with the parameters because each pass adds to both.
        for (const auto& [n, v] : padroes) {
            nomes << n;
            marcas << QLatin1Char(':') + n;
            p.push_back({n, v});
        }
        venda = m_conexao
                    .scalar(QStringLiteral("INSERT INTO VENDAS (%1) VALUES (%2) RETURNING CODIGO")
                                .arg(nomes.join(u','), marcas.join(u',')),
                            p)
                    .toInt();
    } else {
        // Locks the row before the payment form and the instalments are read, so that what the
        // checks below find still holds when the update runs.
        TNotaNFe::TravarParaAlterar(m_conexao, venda);
        // Money received on an instalment stays as it was received: the payment form of the
        // instalments is not changed under it (the note would book the amount again, or lose
        // the instalment).
        const int formaGravada = m_conexao
                                     .scalar(QStringLiteral("SELECT COALESCE(ID_FORMAPAGTO, 0) FROM VENDAS WHERE "
                                                            "EMPRESA = :E AND CODIGO = :V"),
                                             {{QStringLiteral("E"), e.EMPRESA}, {QStringLiteral("V"), venda}})
                                     .toInt();
        // Zero and negative codes both mean no payment form, so they are made equal before
        // comparing; otherwise going from one to the other would look like a change. Saving the
        // same form again is allowed even when an instalment has been received.
        if (std::max(formaGravada, 0) != std::max(aCabecalho.FormaPagto, 0))
            if (const auto paga = TMovimentosFinanceiros::ParcelaPaga(m_conexao, e.EMPRESA, venda, true))
                throw zorv::InvalidOperation(
                    QStringLiteral("A parcela %1 desta NF-e já foi recebida (R$ %2): a forma de pagamento não pode ser "
                                   "mudada.\r\nEstorne antes o recebimento em Contas a Receber, ou mantenha a forma de "
                                   "pagamento das parcelas.")
                        .arg(paga->Documento, paga->ValorPago.format(2)));
        // The same rule for an entry note, whose instalments are in the payables. Both tables are
        // asked because the operation in the new header may differ from the one the instalments
        // were made under.
        if (std::max(formaGravada, 0) != std::max(aCabecalho.FormaPagto, 0))
            if (const auto paga = TContasPagarNFe::ParcelaPaga(m_conexao, e.EMPRESA, venda, true))
                throw zorv::InvalidOperation(
                    QStringLiteral("A parcela %1 desta NF-e já foi paga (R$ %2): a forma de pagamento não pode ser "
                                   "mudada.\r\nEstorne antes o pagamento em Contas a Pagar, ou mantenha a forma de "
                                   "pagamento das parcelas.")
                        .arg(paga->Documento, paga->ValorPago.format(2)));
        // The note's instalments are owed by its customer: they follow a new one, or the change
        // is refused.
        TItensVenda::ParcelasDoCliente(m_conexao, venda, aCabecalho.Cliente);
        // An entry note's payables are owed to its person: likewise.
        TContasPagarNFe::MudarCredor(m_conexao, e.EMPRESA, venda, aCabecalho.Cliente);
        const zorv::db::Value chaves[] = {zorv::db::Value(e.EMPRESA), zorv::db::Value(venda)};
        // The two keys join the parameters only now, after the assignments were built, so they
        // serve the WHERE clause and are not among the columns written.
        p.emplace_back(QStringLiteral("E"), chaves[0]);
        p.emplace_back(QStringLiteral("V"), chaves[1]);
        const int n = m_conexao.execute(QStringLiteral("UPDATE VENDAS SET %1, DATA_ATUALIZACAO = CURRENT_TIMESTAMP "
                                                       "WHERE EMPRESA = :E AND CODIGO = :V AND STATUS = 'ABERTO'")
                                            .arg(sets.join(u',')),
                                        p);
        // The update asks for STATUS 'ABERTO', so no row changed means the note is not open or is
        // not this company's. Throwing also undoes the change of customer already made on the
        // instalments.
        if (n == 0) throw zorv::InvalidOperation(QStringLiteral("A NF-e não está aberta: não pode ser alterada."));
        // The items carry copies of the header, and their taxes and values what it decides: the
        // customer's state (the interstate rate), the payment form's terms, the freight.
        if (m_conexao
                .scalar(QStringLiteral("SELECT COUNT(*) FROM VENDAS_ITENS WHERE CODIGO = :V"), {{QStringLiteral("V"), venda}})
                .toInt()
            > 0)
            TNotaNFe(m_conexao, venda).Recalcular();
    }
    // Header, instalments and recalculated items become visible together. Had the items been left
    // for a later posting, a failure between the two would leave them taxed for the old customer
    // or payment form.
    posting.commit();
    return venda;
}

// Stores the card payment's brand, authorisation and CNPJ on the open note. Each save replaces all
// three, so a value left blank clears what was stored before.
void TEntradaNFe::GravarCartao(int aVenda, int aBandeira, const QString& aAutorizacao, const QString& aCnpj)
{
    // Only the digits are kept, so the CNPJ is stored the same way whether or not it was typed
    // with dots, slash and hyphen.
    QString cnpj;
    for (QChar c : aCnpj)
        if (c.isDigit()) cnpj += c;
    zorv::db::TransactionGuard posting(m_conexao);
    TNotaNFe::TravarParaAlterar(m_conexao, aVenda);
    m_conexao.execute(
        QStringLiteral("UPDATE VENDAS SET CARTAO_TPBANDEIRA = :B, CARTAO_NUMERO_AUTORIZACAO = :A, CARTAO_CNPJ = :C, "
                       "CARTAO_TPINTEGRA = 2 WHERE EMPRESA = :E AND CODIGO = :V AND STATUS = 'ABERTO'"),
        {{QStringLiteral("B"), aBandeira >= 0 ? zorv::db::Value(aBandeira) : zorv::db::Value()},
         {QStringLiteral("A"), aAutorizacao.trimmed().isEmpty() ? zorv::db::Value() : zorv::db::Value(aAutorizacao.trimmed())},
         {QStringLiteral("C"), cnpj.isEmpty() ? zorv::db::Value() : zorv::db::Value(cnpj)},
         {QStringLiteral("E"), m_contexto.IDEmpresa()},
         {QStringLiteral("V"), aVenda}});
    posting.commit();
}

// ---- the items -------------------------------------------------------------------------------

namespace {

// Why a product may not become an item of the note ("" when it may).
struct RecusaProduto {
    QString mensagem, titulo;
    bool recusado() const { return !mensagem.isEmpty(); }
};

// Tests in this order: the product exists in the company, its NCM is in the NCM table, and it is
// not on the note yet. The first failure is returned. It reads only, so the caller must hold the
// note's lock for the last answer to stay true.
RecusaProduto conferirProduto(zorv::db::Connection& c, const TDadosEmpresa& e, int aVenda, const QString& aReferencia)
{
    zorv::db::Query q(c, QStringLiteral("SELECT P.DESCRICAO, (SELECT COUNT(*) FROM CAD_NCM N WHERE N.CODIGO = P.ID_NCM) "
                                        "FROM CAD_PRODUTOS P WHERE P.EMPRESA = :E AND P.REFERENCIA = :R"));
    q.bind(QStringLiteral("E"), e.EMPRESA).bind(QStringLiteral("R"), aReferencia).open();
    if (!q.next()) return {QStringLiteral("Produto informado \"%1\" não existe").arg(aReferencia), {}};
    // The count is 0 both for a product without an NCM and for one whose NCM is not in the table,
    // so the two get the same refusal.
    if (q.value(1).toInt() == 0)
        return {QStringLiteral("Produto: \"%1\"\rCorrija no cadastro do produto.").arg(q.value(0).toString().trimmed()),
                QStringLiteral("Código NCM do produto Inválido!")};
    q.close();
    // Cancelled items (status 'C') are not counted, so a product whose item was cancelled can be
    // added to the note again.
    if (c.scalar(QStringLiteral("SELECT COUNT(*) FROM VENDAS_ITENS WHERE CODIGO = :V AND REFERENCIA_PRODUTO = :R "
                                "AND COALESCE(STATUS, '') <> 'C'"),
                 {{QStringLiteral("V"), aVenda}, {QStringLiteral("R"), aReferencia}})
            .toInt()
        > 0)
        return {QStringLiteral("protudo ja lancado"), {}};
    return {};
}

} // namespace

// Adds one unit of the product to the note when conferirProduto has nothing against it. Adicionado
// tells whether it happened: a refusal fills Mensagem, while a blank reference returns with
// nothing set and no query made.
TEntradaNFe::TResultadoItem TEntradaNFe::ValidarProduto(int aVenda, const QString& aReferencia)
{
    TResultadoItem r;
    const QString referencia = aReferencia.trimmed();
    if (referencia.isEmpty()) return r;
    zorv::db::TransactionGuard posting(m_conexao);
    // The note's row locked: two clicks (or two terminals) never add the product twice.
    m_conexao.execute(QStringLiteral("SELECT CODIGO FROM VENDAS WHERE CODIGO = :V WITH LOCK"), {{QStringLiteral("V"), aVenda}});
    // Has to run after the lock. Checked before it, two requests could both find the product
    // absent and both insert it.
    const RecusaProduto recusa = conferirProduto(m_conexao, m_contexto.Empresa, aVenda, referencia);
    if (recusa.recusado()) {
        r.Mensagem = recusa.mensagem;
        r.Titulo = recusa.titulo;
        // Leaves without a commit, which ends the posting and with it the lock on the note.
        return r;
    }
    TNotaNFe nota(m_conexao, aVenda);
    // One unit and no price given, unlike the import, which passes the order's price. A single
    // item goes in, so the first code returned is the new item's.
    r.Item = nota.InserirItens({TNovoItemNFe(referencia, Money(1))}).front();
    r.Aviso = nota.Aviso();
    posting.commit();
    r.Adicionado = true;
    return r;
}

QString TEntradaNFe::AlterarItem(int aVenda, int aItem, const TAlteracaoItemNFe& aAlteracao)
{
    // The change and the warning must use the same object, since the warning is asked of the note
    // that made the change. Returning it as text lets the window show it although the change was
    // made.
    TNotaNFe nota(m_conexao, aVenda);
    nota.AlterarItem(aItem, aAlteracao.Cfop, aAlteracao.Quantidade, aAlteracao.Desconto);
    return nota.Aviso();
}

QString TEntradaNFe::AlterarPreco(int aVenda, int aItem, Money aPreco)
{
    TNotaNFe nota(m_conexao, aVenda);
    nota.AlterarPreco(aItem, aPreco);
    return nota.Aviso();
}

// ---- the order import ------------------------------------------------------------------------

std::vector<TPedidoNFe> TEntradaNFe::PedidosAbertos() const
{
    std::vector<TPedidoNFe> v;
    // Offers only orders that are open, not imported and not marked as unfinished. FINALIZADO is
    // looked up in PEDIDOS itself, and an order where it is null is still offered, as
    // ImportarPedido also accepts it.
    zorv::db::Query q(
        m_conexao, QStringLiteral("SELECT CODIGO, DATA_PEDIDO, CODIGO_CLIENTE, CLIENTE_NOME, VLR_TOTAL FROM VIEW_PEDIDOSVENDAS "
                                  "WHERE EMPRESA = :E AND STATUS = 'ABERTO' AND COALESCE(IMPORTADO, 'NAO') <> 'SIM' "
                                  "AND NOT EXISTS (SELECT 1 FROM PEDIDOS PF WHERE PF.CODIGO = VIEW_PEDIDOSVENDAS.CODIGO "
                                  "AND PF.FINALIZADO = 'NAO') ORDER BY CODIGO DESC"));
    q.bind(QStringLiteral("E"), m_contexto.IDEmpresa()).open();
    while (q.next())
        v.push_back(
            {q.value(0).toInt(), q.value(2).toInt(), q.value(1).toDate(), q.value(3).toString().trimmed(), q.value(4).toMoney()});
    return v;
}

QString TEntradaNFe::AvisoPedidosNaoOferecidos() const
{
    return TImportacaoPedido::AvisoNaoFinalizados(m_conexao, m_contexto.IDEmpresa());
}

// Unlike PedidosAbertos it does not look at the status, so an order already imported can be read
// too. An unknown code gives an empty structure; whether the order may be imported is decided by
// ImportarPedido.
TPedidoNFe TEntradaNFe::LerPedido(int aPedido) const
{
    zorv::db::Query q(
        m_conexao, QStringLiteral("SELECT CODIGO, DATA_PEDIDO, CODIGO_CLIENTE, CLIENTE_NOME, VLR_TOTAL FROM VIEW_PEDIDOSVENDAS "
                                  "WHERE EMPRESA = :E AND CODIGO = :P"));
    q.bind(QStringLiteral("E"), m_contexto.IDEmpresa()).bind(QStringLiteral("P"), aPedido).open();
    if (!q.next()) return {};
    return {q.value(0).toInt(), q.value(2).toInt(), q.value(1).toDate(), q.value(3).toString().trimmed(), q.value(4).toMoney()};
}

// Turns an order into a new open note in one posting: the order is locked and checked, the header
// written, the items checked and inserted, the order marked as imported. A refusal at any step
// leaves neither a note nor a mark. Venda holds the new note's code only on success.
TEntradaNFe::TResultadoImportacao TEntradaNFe::ImportarPedido(int aPedido)
{
    TResultadoImportacao r;
    const int empresa = m_contexto.IDEmpresa();
    zorv::db::TransactionGuard posting(m_conexao);
    // The order's row locked for the import: a second import waits, then finds it imported.
    zorv::db::Query p(m_conexao, QStringLiteral("SELECT COALESCE(CLIENTE, 0), COALESCE(VENDEDOR, 0), COALESCE(FORMAPAGTO, 0), "
                                                "COALESCE(TRANSPORTADORA, 0), STATUS, COALESCE(IMPORTADO, 'NAO'), "
                                                "COALESCE(FINALIZADO, 'SIM') FROM PEDIDOS "
                                                "WHERE CODIGO = :P AND COALESCE(EMPRESA, 1) = :E WITH LOCK"));
    p.bind(QStringLiteral("P"), aPedido).bind(QStringLiteral("E"), empresa).open();
    if (!p.next()) {
        r.Mensagem = QStringLiteral("Pedido %1 não encontrado.").arg(aPedido);
        return r;
    }
    // Starts from the company's defaults, then the order's four codes replace them. The seller is
    // replaced even when the order has none, so the default seller does not survive an import; the
    // default freight does.
    TCabecalhoNFe c = NovoCabecalho();
    c.Cliente = p.value(0).toInt();
    c.Vendedor = p.value(1).toInt();
    c.FormaPagto = p.value(2).toInt();
    c.Transportadora = p.value(3).toInt();
    const QString status = texto(p.value(4)).toUpper();
    const bool importado = texto(p.value(5)).toUpper() == u"SIM";
    // Only an explicit 'NAO' blocks the import. The query turns null into 'SIM', so an order
    // without the mark counts as finalised.
    const bool finalizado = texto(p.value(6)).toUpper() != u"NAO";
    p.close();
    // Tested before the general refusal below, so that an open order still being typed gets the
    // message that tells the user how to finish it.
    if (status == u"ABERTO" && !importado && !finalizado) {
        r.Mensagem = QStringLiteral("O pedido %1 ainda não foi finalizado no cadastro de pedidos (F3 | Finalizar): não pode "
                                    "ser importado.")
                         .arg(aPedido);
        return r;
    }
    if (status != u"ABERTO" || importado) {
        r.Mensagem = QStringLiteral("O pedido %1 já foi importado em uma NF-e ou não está aberto.").arg(aPedido);
        return r;
    }
    // The only refusal here that sets Erro, which lets the window show a blocked customer
    // differently from the other messages. It comes before the header is written.
    if (TConsultas(m_conexao, m_contexto.Empresa).ChecarCreditoCliente(c.Cliente)) {
        r.Erro = true;
        r.Mensagem = TClienteRecord::MensagemCreditoBloqueado();
        return r;
    }
    c.Cfop = CfopDoCliente(c.Cliente);
    c.FreteQuantidade = Money();
    c.FreteEspecie.clear();
    c.FreteMarca.clear();
    c.Obs1.clear();
    struct ItemPedido {
        QString referencia;
        Money quantidade, preco;
    };
    std::vector<ItemPedido> itens;
    {
        zorv::db::Query q(m_conexao,
                          QStringLiteral("SELECT PRODUTO_REFERENCIA, QUANTIDADE, VALOR_UNITARIO FROM VIEW_PEDIDOSITENS "
                                         "WHERE CODIGO_PEDIDO = :P ORDER BY ITEM"));
        q.bind(QStringLiteral("P"), aPedido).open();
        while (q.next()) itens.push_back({texto(q.value(0)), q.value(1).toMoney(), q.value(2).toMoney()});
    }
    // Code 0 asks for a new note. Its insert belongs to this posting, so it disappears as well if
    // an item is refused below.
    r.Venda = GravarCabecalho(0, c);
    // Ties the note to its order. GravarCabecalho does not write these columns, so a later save of
    // the header leaves the link alone.
    m_conexao.execute(QStringLiteral("UPDATE VENDAS SET ID_PEDIDO = :P, CONFERENCIA = 0 WHERE CODIGO = :V"),
                      {{QStringLiteral("P"), aPedido}, {QStringLiteral("V"), r.Venda}});
    // Each item checked as a typed one, then all of them priced as the order has them.
    std::vector<TNovoItemNFe> novos;
    // References already accepted from this order. conferirProduto looks only at stored items, and
    // these are inserted together after the loop, so without this set a product on two lines of
    // the order would pass both times.
    QSet<QString> vistos;
    for (const ItemPedido& i : itens) {
        RecusaProduto recusa = conferirProduto(m_conexao, m_contexto.Empresa, r.Venda, i.referencia);
        if (!recusa.recusado() && vistos.contains(i.referencia)) recusa = {QStringLiteral("protudo ja lancado"), {}};
        if (recusa.recusado()) {
            // The code was set when the header was written, and that row is about to be undone;
            // returning it would point the window at a note that does not exist.
            r.Venda = 0;
            r.Titulo = recusa.titulo;
            r.Mensagem = QStringLiteral("O pedido %1 não pode ser importado (produto %2):\r%3")
                             .arg(aPedido)
                             .arg(i.referencia, recusa.mensagem);
            return r; // the posting is rolled back: no note, the order untouched
        }
        vistos.insert(i.referencia);
        // Carries the order's quantity and unit price. An order with 3 units at 12.50 gives an
        // item of 3 at 12.50, whatever the product's price is today.
        novos.emplace_back(i.referencia, i.quantidade, Money(), i.preco);
    }
    // All items go in with one call once each has passed. An order without items skips it and
    // still gives a note, with only its header.
    if (!novos.empty()) TNotaNFe(m_conexao, r.Venda).InserirItens(novos);
    // Marked in the same posting as the note: committed apart, a failure between the two could
    // leave an order imported and still on offer. The row has been locked since the start.
    m_conexao.execute(QStringLiteral("UPDATE PEDIDOS SET IMPORTADO = 'SIM' WHERE CODIGO = :P"), {{QStringLiteral("P"), aPedido}});
    posting.commit();
    return r;
}

std::vector<TParcelaNFe> TEntradaNFe::Parcelas(int aVenda) const
{
    // A sale's receivables, or an entry note's payables.
    std::vector<TParcelaNFe> v;
    // Runs both queries and joins their rows instead of asking what kind of note it is. Payables
    // cancelled with the note stay in the table and are left out here by their QUITADO mark, which
    // is compared exactly as it is spelled in the query. PARCELA, then CODIGO, fixes the order of
    // the rows.
    for (const QString& sql :
         {QStringLiteral("SELECT PARCELA, VENCIMENTO, VALOR, DOCUMENTO FROM FIN_CTARECEBER WHERE EMPRESA = :E AND IDVENDA = :V "
                         "AND ESPECIE IN ('CREDITOLOJA', 'FBOLETO') AND %1 ORDER BY PARCELA, CODIGO")
              .arg(TMovimentosFinanceiros::SqlParcelaPropria()),
          QStringLiteral("SELECT PARCELA, VENCIMENTO, VALOR, DOCUMENTO FROM FIN_CTAPAGAR WHERE EMPRESA = :E AND ID_VENDA = :V "
                         "AND TRIM(COALESCE(QUITADO, 'NAO')) <> 'CENCELADO' AND %1 ORDER BY PARCELA, CODIGO")
              .arg(TMovimentosFinanceiros::SqlParcelaPropria())}) {
        zorv::db::Query q(m_conexao, sql);
        q.bind(QStringLiteral("E"), m_contexto.IDEmpresa()).bind(QStringLiteral("V"), aVenda).open();
        while (q.next()) v.push_back({q.value(0).toInt(), q.value(1).toDate(), q.value(2).toMoney(), texto(q.value(3))});
    }
    return v;
}

std::vector<std::pair<int, QString>> TEntradaNFe::Bandeiras() const
{
    std::vector<std::pair<int, QString>> v;
    // Brands without an IDACBR are left out, because that code is the number each pair is
    // identified by.
    zorv::db::Query q(m_conexao,
                      QStringLiteral("SELECT IDACBR, BANDEIRA FROM CAD_BANDEIRACARTAO WHERE IDACBR IS NOT NULL ORDER BY IDACBR"));
    q.open();
    while (q.next()) v.emplace_back(q.value(0).toInt(), texto(q.value(1)));
    return v;
}
