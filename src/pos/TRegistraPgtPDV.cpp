/*
 * Turns the payment columns of a concluded counter sale into financial rows. Registrar drives the
 * work: it locks the sale's row, copies it into a Venda, locks the register when a payment other
 * than PIX is present, then hands the copy to RegistrarCaixa and RegistrarPIX and sets the posted
 * mark. RegistrarPendentes finds the sales without that mark and runs a fresh object over each;
 * VendaNaoRegistrada looks with the same condition. The public properties feed the rows, so a
 * caller sets them before Registrar.
 */
#include "TRegistraPgtPDV.h"

#include "TCaixaSessao.h"

#include "domain/TItensVenda.h"
#include "domain/TMovimentosFinanceiros.h"
#include "domain/TSituacaoVenda.h"

#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/RowLock.h"

#include <QDate>

#include <vector>

using zorv::Money;
using zorv::db::Connection;
using zorv::db::Query;
using zorv::db::TransactionGuard;
using zorv::db::Value;

namespace {

// One row to write: the amount of a payment with its brand and form (0: none).
struct Parte {
    // The order amount, brand, form matters: RegistrarCaixa builds its parts with braces, by
    // position.
    Money valor;
    int bandeira = 0;
    int forma = 0;
};

} // namespace

// Copy of the sale's row taken under its lock. Both writers work from it, so they see the same
// figures and need no cursor left open.
struct TRegistraPgtPDV::Venda {
    int codigo = 0;
    int empresa = 0;
    int caixa = 0;
    int notaFiscal = 0;
    int cliente = 0;
    int pedido = 0;
    int usuario = 0;
    int formaVenda = 0;
    // Stays empty when the sale has no form, so no kind of payment matches it and the fallback
    // form is 0.
    QString tipoFormaVenda; // TIPO_PAGAMENTO of the sale's form, upper case
    QString terminal;
    Money dinheiro, debito, credito, prazo, cheque, pix;
};

// Only a reference is kept: the connection must outlive this object.
TRegistraPgtPDV::TRegistraPgtPDV(Connection& aConexao) : FConexao(aConexao) {}

// With TipoVendaFiscal set and NaturezaFiscal "NFCE" the word is "NFCE"; with it unset the word is
// "PDV", whatever NaturezaFiscal holds. It goes into the histories of the cash movements and of
// the PIX credit alike.
QString TRegistraPgtPDV::Origem() const
{
    return TipoVendaFiscal ? NaturezaFiscal : QStringLiteral("PDV");
}

// Reads without a lock, so the answer may be old by the time it is used. Registrar repeats the
// test with the row locked and does not depend on this one.
bool TRegistraPgtPDV::Registrado(Connection& aConexao, int aCodigoVenda)
{
    return !aConexao
                .scalar(QStringLiteral("SELECT PGTO_REGISTRADO FROM VENDAS WHERE CODIGO = :V"),
                        {{QStringLiteral("V"), aCodigoVenda}})
                .isNull();
}

namespace {

// A concluded counter sale (NFC-e or receipt) not posted: the conclusion ends in the posting.
QString sqlNaoRegistradas()
{
    // Begins at FROM and ends in a blank, so callers put their columns before it and more AND
    // conditions after it, under the alias V. Without the COALESCE a null TIPO_NF would compare as
    // unknown and the sale would drop out of the list.
    return QStringLiteral("FROM VENDAS V WHERE V.STATUS IN (%1) AND V.PGTO_REGISTRADO IS NULL "
                          "AND COALESCE(V.TIPO_NF, '') <> 'NFE' ")
        .arg(SituacoesConcluidasSql());
}

} // namespace

// Works in two steps, listing the sales and then posting them one by one through Registrar. A sale
// that fails goes to the result and the loop goes on, so one bad sale does not hold back the
// others.
QList<TPagamentoPendente> TRegistraPgtPDV::RegistrarPendentes(Connection& aConexao, int aEmpresa, const QString& aTerminal,
                                                              int aCaixa, int* aRegistradas)
{
    struct Pendente {
        int venda;
        bool fiscal;
    };
    // Read to the end in its own block: the query is gone before the first posting changes the
    // column it filters on.
    std::vector<Pendente> pendentes;
    {
        // Each optional condition is tested again at its bind below; the two tests must stay
        // alike, or a parameter is bound that the text lacks, or the reverse. An empty terminal
        // and a register of 0 leave the whole company's sales.
        QString sql = QStringLiteral("SELECT V.CODIGO, V.TIPO_NF ") + sqlNaoRegistradas() + QStringLiteral("AND V.EMPRESA = :E ");
        if (!aTerminal.isEmpty()) sql += QStringLiteral("AND V.NOME_TERMINAL = :T ");
        if (aCaixa > 0) sql += QStringLiteral("AND V.ID_CAIXA = :C ");
        Query q(aConexao, sql + QStringLiteral("ORDER BY V.CODIGO"));
        q.bind(QStringLiteral("E"), aEmpresa);
        if (!aTerminal.isEmpty()) q.bind(QStringLiteral("T"), aTerminal);
        if (aCaixa > 0) q.bind(QStringLiteral("C"), aCaixa);
        // Only the text "PDV", once trimmed, makes a receipt; any other TIPO_NF is taken as fiscal
        // and its rows say "NFCE".
        q.open();
        while (q.next()) pendentes.push_back({q.value(0).toInt(), q.value(1).toString().trimmed() != u"PDV"});
    }
    // Cleared before the early return, so the caller's counter holds no old value when nothing is
    // pending.
    if (aRegistradas) *aRegistradas = 0;
    QList<TPagamentoPendente> falhas;
    if (pendentes.empty()) return falhas;
    // Both stay 0 when the company has no settings row. Registrar then refuses the sales with PIX,
    // which end up in the failures, while the others are still posted.
    int plano = 0, banco = 0;
    {
        Query e(aConexao, QStringLiteral("SELECT PLA_CONTAS_VENDASPADRAO, PIX_IDBANCO FROM CONFIG_EMPRESAS WHERE EMPRESA = :E"));
        e.bind(QStringLiteral("E"), aEmpresa).open();
        if (e.next()) {
            plano = e.value(0).toInt();
            banco = e.value(1).toInt();
        }
    }
    for (const Pendente& p : pendentes) {
        // UsuarioID, Terminal and IDCliente keep their defaults, so the rows take the user and
        // terminal stored in the sale, not those of whoever runs this, and the sale's customer is
        // left as it is.
        TRegistraPgtPDV r(aConexao);
        r.TipoVendaFiscal = p.fiscal;
        r.NaturezaFiscal = p.fiscal ? QStringLiteral("NFCE") : QStringLiteral("PDV");
        r.PlanoContaVistaDinheiro = r.PlanoContaCartaoDebito = r.PlanoContaPIX = plano;
        r.IDBancoPIX = banco;
        try {
            // Registrar must stay on the left of the &&: with the operands swapped, a null counter
            // would skip the posting itself. False means the sale was posted by someone else after
            // the list was read; it is neither counted nor a failure.
            if (r.Registrar(p.venda) && aRegistradas) ++*aRegistradas;
        } catch (const std::exception& e) {
            // Refusals and database failures both arrive here; only the sale's code and the text
            // are kept.
            falhas.append({p.venda, zorv::messageOf(e)});
        }
    }
    return falhas;
}

// Shares its condition with RegistrarPendentes, so both agree on what is pending. The lowest code
// comes first, and no company or terminal is asked for.
int TRegistraPgtPDV::VendaNaoRegistrada(Connection& aConexao, int aCaixa)
{
    return aConexao
        .scalar(QStringLiteral("SELECT FIRST 1 V.CODIGO ") + sqlNaoRegistradas()
                    + QStringLiteral("AND V.ID_CAIXA = :C ORDER BY V.CODIGO"),
                {{QStringLiteral("C"), aCaixa}})
        .toInt();
}

// The order is: lock the sale, test its mark and state, lock the register, test the PIX account,
// write, mark, commit. The refusals raised here come before the first write. Code that locks both
// rows elsewhere should also take the sale before the register, or the two can wait on each other.
bool TRegistraPgtPDV::Registrar(int aCodigoVenda)
{
    TransactionGuard posting(FConexao);

    // The sale's row first: a second posting of the same sale waits here and finds the mark.
    Query trava(FConexao,
                QStringLiteral(
                    "SELECT V.CODIGO, V.EMPRESA, V.ID_CAIXA, V.NUMERO_NOTAFISCAL, V.ID_CLIENTE, V.ID_PEDIDO, V.ID_USUARIO, "
                    "V.NOME_TERMINAL, V.ID_FORMAPAGTO, V.VALORDINHEIRO, V.VALORCARTAODEBITO, V.VALORCARTAOCREDITO, V.VALORPRAZO, "
                    "V.VALORCHEQUE, V.VLR_PIX, V.PGTO_REGISTRADO, V.STATUS FROM VENDAS V WHERE V.CODIGO = :V WITH LOCK"));
    trava.bind(QStringLiteral("V"), aCodigoVenda);
    // Firebird locks a record as it is fetched, not when the cursor opens, so the first fetch
    // belongs inside the retry together with the open.
    zorv::db::retryOnUpdateConflict([&] {
        trava.open();
        trava.next();
    });
    if (!trava.hasRow()) throw TPagamentoRecusado(QStringLiteral("Venda %1 não encontrada.").arg(aCodigoVenda));
    // Tested only now that the row is locked; a test made earlier could miss a posting just
    // finishing. Nothing was written on this path, so the commit merely ends the transaction
    // normally.
    if (!trava.value(QStringLiteral("PGTO_REGISTRADO")).isNull()) {
        trava.close();
        posting.commit();
        return false;
    }
    // Money is posted for a concluded sale only: an open sale may still fail its document or
    // be discarded, a cancelled one received nothing.
    const QString situacao = trava.value(QStringLiteral("STATUS")).toString().trimmed();
    // A text that matches no known state gives no value and is refused like an open sale, with the
    // raw text shown in the message.
    const auto estado = SituacaoDoTexto(situacao);
    if (!estado || !VendaConcluida(*estado))
        throw TPagamentoRecusado(
            QStringLiteral("A venda %1 não está concluída (situação \"%2\"): seus pagamentos são registrados "
                           "depois do documento fiscal ou do cupom.")
                .arg(aCodigoVenda)
                .arg(situacao));
    Venda v;
    v.codigo = aCodigoVenda;
    v.empresa = trava.value(QStringLiteral("EMPRESA")).toInt();
    v.caixa = trava.value(QStringLiteral("ID_CAIXA")).toInt();
    v.notaFiscal = trava.value(QStringLiteral("NUMERO_NOTAFISCAL")).toInt();
    v.cliente = trava.value(QStringLiteral("ID_CLIENTE")).toInt();
    v.pedido = trava.value(QStringLiteral("ID_PEDIDO")).toInt();
    v.usuario = UsuarioID > 0 ? UsuarioID : trava.value(QStringLiteral("ID_USUARIO")).toInt();
    v.terminal = Terminal.isEmpty() ? trava.value(QStringLiteral("NOME_TERMINAL")).toString() : Terminal;
    v.formaVenda = trava.value(QStringLiteral("ID_FORMAPAGTO")).toInt();
    // Rounded to centavos because the split in RegistrarCaixa compares these amounts for equality
    // with rounded group totals.
    auto valor = [&](const char* c) { return trava.value(QString::fromLatin1(c)).toMoney().rounded(2); };
    v.dinheiro = valor("VALORDINHEIRO");
    v.debito = valor("VALORCARTAODEBITO");
    v.credito = valor("VALORCARTAOCREDITO");
    v.prazo = valor("VALORPRAZO");
    v.cheque = valor("VALORCHEQUE");
    v.pix = valor("VLR_PIX");
    // The last read of the sale's row is above; from here on only the copy is used.
    trava.close();

    // PIX is left out on purpose of the test: a sale paid by PIX alone does not touch the register
    // and is posted even after the register was closed.
    const bool temCaixa =
        v.dinheiro > Money() || v.debito > Money() || v.credito > Money() || v.prazo > Money() || v.cheque > Money();
    if (temCaixa) {
        // The register's row next, as its closing takes it: a closing waits for this posting,
        // or this posting finds the register closed and writes nothing.
        Query caixa(FConexao, QStringLiteral("SELECT STATUS FROM CAIXA WHERE ID = :ID WITH LOCK"));
        caixa.bind(QStringLiteral("ID"), v.caixa);
        zorv::db::retryOnUpdateConflict([&] {
            caixa.open();
            caixa.next();
        });
        // A register that does not exist counts as closed.
        const bool aberto = caixa.hasRow() && caixa.value(0).toString() == u"ABERTO";
        caixa.close();
        if (!aberto)
            throw TPagamentoRecusado(QStringLiteral("O caixa %1 da venda %2 não está aberto: já foi fechado ou não existe.\r\n"
                                                    "Os pagamentos da venda não foram registrados no caixa nem no banco.")
                                         .arg(v.caixa)
                                         .arg(v.codigo));
    }
    // Tested before any movement is written. A sale of 30.00 in cash and 20.00 in PIX without an
    // account is refused whole, the cash included.
    if (v.pix > Money() && IDBancoPIX <= 0)
        throw TPagamentoRecusado(QStringLiteral("Devera selecionar uma conta corrente padrão\rnas configurações da empresa."));

    if (v.formaVenda > 0)
        v.tipoFormaVenda = FConexao
                               .scalar(QStringLiteral("SELECT TIPO_PAGAMENTO FROM CAD_FORMAPAGTO WHERE CODIGO = :F"),
                                       {{QStringLiteral("F"), v.formaVenda}})
                               .toString()
                               .trimmed()
                               .toUpper();

    // The results are not looked at: both writers report a failure by an exception, which leaves
    // before the commit.
    RegistrarCaixa(v);
    RegistrarPIX(v);
    // The card receivables carry the number the document was finally issued with (a retry
    // may have drawn another since they were written).
    if (v.notaFiscal > 0)
        FConexao.execute(
            QStringLiteral("UPDATE FIN_CARTAO SET NOTAFISCAL = :N WHERE IDVENDA = :V AND COALESCE(NOTAFISCAL, 0) <> :N"),
            {{QStringLiteral("N"), v.notaFiscal}, {QStringLiteral("V"), v.codigo}});
    if (IDCliente > 0 && !CPFCNPJCliente.trimmed().isEmpty())
        TItensVenda::SQLUpdateVendaIDCliente(FConexao, v.codigo, IDCliente, CPFCNPJCliente.trimmed());
    if (v.pedido > 0) TItensVenda::SQLUpdatePedidoStatus(FConexao, v.pedido, QStringLiteral("FATURADO"));
    // The mark comes after the financial rows and in their transaction. If a step fails the column
    // stays null, and RegistrarPendentes can pick the sale up again.
    FConexao.execute(QStringLiteral("UPDATE VENDAS SET PGTO_REGISTRADO = CURRENT_TIMESTAMP WHERE CODIGO = :V"),
                     {{QStringLiteral("V"), v.codigo}});
    // An exception raised here undoes the mark as well as the rows.
    if (AntesDeConfirmar) AntesDeConfirmar();
    posting.commit();
    return true;
}

// Handles each kind of payment on its own and skips those without an amount. It does not test the
// register: it counts on Registrar having locked it and found it open.
bool TRegistraPgtPDV::RegistrarCaixa(const Venda& v)
{
    const QString origem = Origem();

    // The sale's form, for a kind whose payment keeps no form of its own, only when it is
    // a form of that kind.
    auto formaDaVenda = [&](std::initializer_list<const char*> tipos) {
        // Example: a sale whose form is "FPCARTAODEBITO" gives 0 for its cash part and its own
        // form for its debit part.
        for (const char* t : tipos)
            if (v.tipoFormaVenda == QLatin1String(t)) return v.formaVenda;
        return 0;
    };

    // The amount of a kind split by the brand and form of the payments recorded for it: one
    // part per group when the groups add up to the amount; otherwise one part, with the brand
    // and form of the records only when they are all alike.
    auto dividir = [&](Money total, const QString& sql, int formaPadrao) {
        // For a total of 100.00, groups of 60.00 and 40.00 give two parts. Groups of 60.00 and
        // 30.00 give one part of 100.00 with brand 0 and the default form. A single group of 90.00
        // gives one part of 100.00 with that group's brand. Whichever way it goes, the parts add
        // up to the sale's column, not to the records.
        std::vector<Parte> grupos;
        Query q(FConexao, sql);
        q.bind(QStringLiteral("E"), v.empresa).bind(QStringLiteral("V"), v.codigo).open();
        while (q.next()) {
            const Money soma = q.value(QStringLiteral("TOTAL")).toMoney().rounded(2);
            // Groups without a positive total are dropped, so they neither produce a movement nor
            // count as a second group below.
            if (soma > Money())
                grupos.push_back({soma, q.value(QStringLiteral("BANDEIRA")).toInt(), q.value(QStringLiteral("FORMA")).toInt()});
        }
        Money soma;
        for (const Parte& g : grupos) soma += g.valor;
        // The parts go out as recorded: a group without a form keeps 0 here, and the default form
        // is not applied.
        if (!grupos.empty() && soma == total) return grupos;
        Parte unica{total, 0, formaPadrao};
        if (grupos.size() == 1) {
            unica.bandeira = grupos.front().bandeira;
            if (grupos.front().forma > 0) unica.forma = grupos.front().forma;
        }
        return std::vector<Parte>{unica};
    };
    // Receivables already settled are left out. If 40.00 of 100.00 was settled, the rest adds up
    // to 60.00 and the split falls back to one part. VALOR is used only where VALOR_VENDA is null,
    // and the largest group comes first.
    auto cartoes = [&](const char* especie) {
        return QStringLiteral(
                   "SELECT CARTAO_BANDEIRA AS BANDEIRA, FORMA_PAGTO AS FORMA, SUM(COALESCE(VALOR_VENDA, VALOR)) AS TOTAL FROM FIN_CARTAO "
                   "WHERE EMPRESA = :E AND IDVENDA = :V AND ESPECIE = '%1' AND COALESCE(QUITADO, '') <> 'SIM' "
                   "GROUP BY CARTAO_BANDEIRA, FORMA_PAGTO ORDER BY 3 DESC")
            .arg(QLatin1String(especie));
    };
    // The constant 0 stands in for the brand so that the split can read the same three columns as
    // for cards. Unlike the card query, this one does not look at whether a row was settled.
    auto parcelas = [&](const char* especie) {
        return QStringLiteral(
                   "SELECT 0 AS BANDEIRA, FORMA_PAGTO AS FORMA, SUM(COALESCE(VALOR_VENDA, VALOR)) AS TOTAL FROM FIN_CTARECEBER "
                   "WHERE EMPRESA = :E AND IDVENDA = :V AND ESPECIE = '%1' GROUP BY FORMA_PAGTO ORDER BY 3 DESC")
            .arg(QLatin1String(especie));
    };

    auto movimento = [&](const Parte& p, const QString& especie, const QString& tipo) {
        if (p.valor <= Money()) return;
        TMovimentoCaixa m;
        m.Empresa = v.empresa;
        m.Venda = v.codigo;
        m.NotaFiscal = v.notaFiscal;
        m.Cliente = v.cliente;
        m.Terminal = v.terminal;
        m.Operador = v.usuario;
        m.Credito = p.valor;
        m.Especie = especie;
        m.Efetivado = QStringLiteral("SIM");
        m.TipoMovimento = tipo;
        m.DC = QStringLiteral("CREDITO");
        // For the cash of sale 15 on a fiscal terminal: "ORIGEM: NFCE | CÓDIGO DA VENDA: 15 | TIPO
        // DE MOVIMENTAÇÃO: A VISTA".
        m.Historico = QStringLiteral("ORIGEM: ") + origem + QStringLiteral(" | CÓDIGO DA VENDA: ") + QString::number(v.codigo)
                      + QStringLiteral(" | TIPO DE MOVIMENTAÇÃO: ") + tipo;
        m.Bandeira = p.bandeira;
        m.Caixa = v.caixa;
        m.FormaPagamento = p.forma;
        TMovimentosFinanceiros::SQLInserirControleCaixa(FConexao, m);
    };
    auto movimentos = [&](const QString& especie, const QString& tipo, const std::vector<Parte>& partes) {
        for (const Parte& p : partes) movimento(p, especie, tipo);
    };

    // Cash has no records to split by, so it is a single part.
    if (v.dinheiro > Money())
        movimento({v.dinheiro, 0, formaDaVenda({"FPDINHEIRO"})}, QStringLiteral("DINHEIRO"), QStringLiteral("A VISTA"));
    if (v.debito > Money())
        movimentos(QStringLiteral("C-DEBITO"), QStringLiteral("CARTÃO DÉBITO"),
                   dividir(v.debito, cartoes("CARTAO DEBITO"), formaDaVenda({"FPCARTAODEBITO"})));
    if (v.credito > Money())
        movimentos(QStringLiteral("C-CREDITO"), QStringLiteral("CARTÃO CRÉDITO"),
                   dividir(v.credito, cartoes("CARTAO CREDITO"), formaDaVenda({"FPCARTAOCREDITO"})));
    // Instalments carry no card brand, whatever their rows hold.
    auto semBandeira = [](std::vector<Parte> partes) {
        for (Parte& p : partes) p.bandeira = 0;
        return partes;
    };
    // A sale form of type "FBOLETO" also serves as the default form here, though the instalments
    // searched are only those of "CREDITOLOJA".
    if (v.prazo > Money())
        movimentos(QStringLiteral("PRAZO"), QStringLiteral("A PRAZO"),
                   semBandeira(dividir(v.prazo, parcelas("CREDITOLOJA"), formaDaVenda({"FPCREDITOLOJA", "FBOLETO"}))));
    if (v.cheque > Money())
        movimentos(QStringLiteral("CHEQUE"), QStringLiteral("CHEQUE"),
                   semBandeira(dividir(v.cheque, parcelas("CHEQUE"), formaDaVenda({"FPCHEQUE"}))));
    return true;
}

// Leaves at once without an amount, which is why a sale without PIX needs no bank account
// configured.
bool TRegistraPgtPDV::RegistrarPIX(const Venda& v)
{
    if (v.pix <= Money()) return true;
    const QString origem = Origem();
    TContextoCaixa contexto;
    contexto.Empresa = v.empresa;
    contexto.UsuarioID = v.usuario;
    contexto.Terminal = v.terminal;
    // Runs on the same connection, inside the transaction Registrar opened, so the credit stands
    // or falls with the cash rows. For sale 15 the description reads "NFCE: 15"; a sale without a
    // document number shows 0 in the history.
    TCaixaSessao(FConexao, contexto)
        .RegistrarRecebimentoPIX(IDBancoPIX, v.pix, origem + QStringLiteral(": ") + QString::number(v.codigo),
                                 QStringLiteral("RECEBIMENTO PIX ORIGEM: ") + origem + QStringLiteral(" | NOTA FISCAL: ")
                                     + QString::number(v.notaFiscal),
                                 PlanoContaPIX, v.codigo);
    return true;
}
