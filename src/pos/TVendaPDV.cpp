/*
 * Works on the VENDAS row behind one counter sale, through a connection it shares with its caller.
 * CriarVenda writes the row as open, and that same status text is what the search for a pending
 * sale and the discard test for. CalcularTotais rebuilds the row's totals from VENDAS_ITENS.
 * DescartarVenda either deletes the row or, when a fiscal number was drawn, keeps it marked as
 * cancelled; NumerosAInutilizar later finds those rows again, together with the gaps in the number
 * sequence. The object keeps no state of the sale, so each method takes the sale's code or the
 * context and reads the database anew.
 */
#include "pos/TVendaPDV.h"

#include "domain/TItensVenda.h"
#include "domain/TMovimentosFinanceiros.h"
#include "domain/TServicos.h"
#include "domain/TSituacaoVenda.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/devices/ShopBarcode.h"
#include "platform/fiscal/AccessKey.h"

#include <QDateTime>
#include <QMap>
#include <QSet>
#include <QStringList>

#include <algorithm>

using zorv::Money;
using zorv::db::Params;
using zorv::db::Value;

namespace {

// One source for the open status: CriarVenda stores it, BuscarVendaPendente and DescartarVenda
// compare with it, and CaixaAberto uses the same text for CAIXA.STATUS. A literal in one of these
// places could drift from the others.
QString aberto()
{
    return TextoSituacao(TSituacaoVenda::Aberto);
}

} // namespace

// The connection is held by reference, so it must outlive this object.
TVendaPDV::TVendaPDV(zorv::db::Connection& aConexao) : m_conexao(aConexao), m_codigos(aConexao) {}

// CalcularTotais repeats this rule in SQL (UPPER(TRIM(BALANCA)) IN ('S', 'SIM')) to count the
// weighed items; change both together.
bool TVendaPDV::EhBalanca(const Value& aBalanca)
{
    const QString b = aBalanca.toString().trimmed().toUpper();
    return b == u"S" || b == u"SIM";
}

Money TVendaPDV::PesoInformado(const QString& aTexto)
{
    QString t = aTexto.trimmed();
    // Only a text without a comma has its points turned into commas: "0.5" becomes "0,5" and
    // "1.250" becomes "1,250", one and a quarter. "1.250,5" already has its comma, so its point is
    // left as it is.
    if (!t.contains(u',')) t.replace(u'.', u',');
    const std::optional<Money> peso = Money::tryParse(t);
    // Text that does not parse and negative weights both come back as a zero Money, so a caller
    // cannot tell them from a typed 0.
    return peso && !peso->isNegative() ? *peso : Money();
}

TProdutoEntrada TVendaPDV::ProdutoExato(const QString& aTexto, int aEmpresa, const QString& aMascaraBalanca) const
{
    // Stays empty when the text does not fit the mask; the search then receives the typed text
    // alone. When it fits, the code, weight and total split from the label go along with the text.
    std::optional<TEtiquetaPesada> etiqueta;
    if (const auto pesado = zorv::devices::splitWeighedBarcode(aTexto.trimmed(), aMascaraBalanca))
        etiqueta = TEtiquetaPesada{pesado->codigo, pesado->peso, pesado->total};
    return m_codigos.Buscar(aTexto, aEmpresa, etiqueta);
}

QString TVendaPDV::SqlVendaDoPDV(const QString& aAlias)
{
    // The leading :: picks the free function of the same name. Without it the method would call
    // itself without end.
    return ::SqlVendaDoPDV(aAlias);
}

// The type or the model alone is enough to name the document, and NFC-e is tested first. An empty
// type with model "65", series "1" and number 12 gives "NFC-e nº 12, série 1"; when neither is
// recognised, as with "PDV", the name stays "documento fiscal". A blank series drops its part of
// the text.
QString TVendaPDV::Documento(const QString& aTipoNF, const QString& aModelo, const QString& aSerie, int aNumero)
{
    const QString tipo = aTipoNF.trimmed().toUpper();
    const QString modelo = aModelo.trimmed();
    QString nome = QStringLiteral("documento fiscal");
    if (tipo == u"NFCE" || modelo == u"65")
        nome = QStringLiteral("NFC-e");
    else if (tipo == u"NFE" || modelo == u"55")
        nome = QStringLiteral("NF-e");
    QString r = QStringLiteral("%1 nº %2").arg(nome).arg(aNumero);
    if (!aSerie.trimmed().isEmpty()) r += QStringLiteral(", série %1").arg(aSerie.trimmed());
    return r;
}

int TVendaPDV::BuscarVendaPendente(const TContextoVenda& c) const
{
    // Only the counter condition is put into the statement as text, at %1; the values from the
    // context are bound. With several open sales the lowest CODIGO wins, so the oldest is resumed
    // first.
    return m_conexao
        .scalar(QStringLiteral("SELECT FIRST 1 CODIGO FROM VENDAS WHERE STATUS = :STATUS AND ID_USUARIO = :USUARIO "
                               "AND NOME_TERMINAL = :TERMINAL AND EMPRESA = :EMPRESA AND %1 ORDER BY CODIGO")
                    .arg(SqlVendaDoPDV()),
                {{QStringLiteral("STATUS"), aberto()},
                 {QStringLiteral("USUARIO"), c.Usuario},
                 {QStringLiteral("TERMINAL"), c.Terminal},
                 {QStringLiteral("EMPRESA"), c.Empresa}})
        .toInt();
}

// Trimmed, so a column holding only blanks reads as no key.
QString TVendaPDV::Chave(int aVenda) const
{
    return m_conexao
        .scalar(QStringLiteral("SELECT NFE_CHAVEACESSO FROM VENDAS WHERE CODIGO = :V"), {{QStringLiteral("V"), aVenda}})
        .toString()
        .trimmed();
}

// Counts the rows whatever their STATUS: a sale whose items are all cancelled ('C') still has
// items here, although CalcularTotais leaves those out of QTDE_PRODUTOS.
bool TVendaPDV::TemItens(int aVenda) const
{
    return m_conexao
               .scalar(QStringLiteral("SELECT COUNT(*) FROM VENDAS_ITENS WHERE CODIGO = :V"), {{QStringLiteral("V"), aVenda}})
               .toInt()
           > 0;
}

// With more than one open session the highest ID, the latest, is taken.
int TVendaPDV::CaixaAberto(const TContextoVenda& c) const
{
    return m_conexao
        .scalar(QStringLiteral("SELECT FIRST 1 ID FROM CAIXA WHERE EMPRESA = :EMPRESA AND ID_USUARIO = :USUARIO "
                               "AND NOME_TERMINAL = :TERMINAL AND STATUS = :STATUS ORDER BY ID DESC"),
                {{QStringLiteral("EMPRESA"), c.Empresa},
                 {QStringLiteral("USUARIO"), c.Usuario},
                 {QStringLiteral("TERMINAL"), c.Terminal},
                 {QStringLiteral("STATUS"), aberto()}})
        .toInt();
}

int TVendaPDV::CriarVenda(const TContextoVenda& c, int aCaixa, bool aFiscal, const QString& aNatureza)
{
    QString serieEmpresa;
    int cfop = 0, plano = 0;
    {
        // The query lives only in this block, so it is gone before the insert's transaction
        // begins.
        zorv::db::Query e(m_conexao, QStringLiteral("SELECT NFCE_SERIE, NFCE_CFOP_DENTRO_ET, PLA_CONTAS_VENDASPADRAO "
                                                    "FROM CONFIG_EMPRESAS WHERE EMPRESA = :E"));
        e.bind(QStringLiteral("E"), c.Empresa).exec();
        // Without a configuration row the series stays empty and the CFOP and account stay 0, all
        // of which are stored as NULL below.
        if (e.hasRow()) {
            serieEmpresa = e.value(0).toString();
            cfop = e.value(1).toInt();
            plano = e.value(2).toInt();
        }
    }
    // These stay empty for a fiscal terminal whose aNatureza is not exactly "NFCE", and the row is
    // then written with NULL type, model and series.
    QString tipo, modelo, serie;
    if (!aFiscal) {
        tipo = modelo = serie = QStringLiteral("PDV");
    } else if (aNatureza == u"NFCE") {
        tipo = QStringLiteral("NFCE");
        modelo = QStringLiteral("65");
        serie = serieEmpresa;
    }
    // The clock is read once, so the issue date, the time and the creation stamp agree even when
    // the sale is opened around midnight.
    const QDateTime agora = QDateTime::currentDateTime();
    // These two turn "not set" into NULL: an empty text, and any number that is not above 0, such
    // as aCaixa when no register is open.
    const auto texto = [](const QString& s) { return s.isEmpty() ? Value() : Value(s); };
    const auto positivo = [](int n) { return n > 0 ? Value(n) : Value(); };
    const Params p = {
        {QStringLiteral("EMPRESA"), c.Empresa},
        {QStringLiteral("TIPO_NF"), texto(tipo)},
        {QStringLiteral("MODELO"), texto(modelo)},
        {QStringLiteral("SERIE"), texto(serie)},
        {QStringLiteral("CFOP"), positivo(cfop)},
        {QStringLiteral("HOJE"), agora.date()},
        {QStringLiteral("HORA"), agora.time()},
        {QStringLiteral("AGORA"), agora},
        {QStringLiteral("TERMINAL"), c.Terminal},
        {QStringLiteral("USUARIO"), c.Usuario},
        {QStringLiteral("HDD"), TServicos::HDDSerie(QStringLiteral("C"))},
        {QStringLiteral("CAIXA"), positivo(aCaixa)},
        {QStringLiteral("PLANO"), positivo(plano)},
        {QStringLiteral("STATUS"), aberto()},
    };
    // The insert and the number update below are committed together, so a non-fiscal sale is never
    // left stored with number 0.
    zorv::db::TransactionGuard posting(m_conexao);
    const int codigo =
        m_conexao
            .scalar(
                QStringLiteral(
                    "INSERT INTO VENDAS (EMPRESA, TIPO_NF, MODELO, SERIE, NUMERO_NOTAFISCAL, CFOP, EMISSAO, DATA_ENTRADASAIDA, "
                    "HORA, DATA_CRIACAO, DATA_ATUALIZACAO, NOME_TERMINAL, ID_USUARIO, HDDSERIE, OPERACAO, CUPOM, STATUS, "
                    "ID_CAIXA, ID_PLANO_CONTAS, NFE_SITUACAOCODIGO) VALUES (:EMPRESA, :TIPO_NF, :MODELO, :SERIE, 0, :CFOP, "
                    ":HOJE, :HOJE, :HORA, :AGORA, :AGORA, :TERMINAL, :USUARIO, :HDD, 'SAIDA', 'SIM', :STATUS, :CAIXA, "
                    ":PLANO, 'A') RETURNING CODIGO"),
                p)
            .toInt();
    // The code is known only after the insert, hence the second statement: sale 57 gets number 57.
    // A fiscal row keeps 0, which DescartarVenda reads as "no number drawn yet".
    if (!aFiscal)
        m_conexao.execute(QStringLiteral("UPDATE VENDAS SET NUMERO_NOTAFISCAL = CODIGO WHERE CODIGO = :V"),
                          {{QStringLiteral("V"), codigo}});
    posting.commit();
    return codigo;
}

TDescarte TVendaPDV::DescartarVenda(const TContextoVenda& c, int aVenda, bool aChaveDesconhecida)
{
    // A code of 0 or less means no sale was stored, so there is nothing to undo and the result is
    // the same as after a deletion.
    if (aVenda <= 0) return TDescarte::Excluida;
    // Every refusal below leaves by an exception before the commit, so the checks and the changes
    // stand or fall together. The order matters: lock the row, check it, return the stock while
    // the items still exist, remove the receivables and card rows, and touch the sale's own row
    // last.
    zorv::db::TransactionGuard posting(m_conexao);
    const Params v = {{QStringLiteral("V"), aVenda}};
    // The sale's row first: a conclusion or another discard of it waits here.
    zorv::db::Query trava(m_conexao, QStringLiteral("SELECT STATUS, TIPO_NF, NUMERO_NOTAFISCAL, NFE_CHAVEACESSO, MODELO, "
                                                    "SERIE, CASE WHEN %1 THEN 1 ELSE 0 END, EMPRESA FROM VENDAS "
                                                    "WHERE CODIGO = :V WITH LOCK")
                                         .arg(SqlVendaDoPDV()));
    trava.bind(QStringLiteral("V"), aVenda).open();
    // The row is already gone, for example discarded elsewhere while this call waited for the
    // lock; that counts as done.
    if (!trava.next()) {
        posting.commit();
        return TDescarte::Excluida;
    }
    const QString situacao = trava.value(0).toString().trimmed();
    const QString tipo = trava.value(1).toString().trimmed();
    // A non-fiscal sale's number is its own code; any other number was drawn from the NFC-e
    // sequence.
    const bool fiscal = tipo != u"PDV";
    const int numero = trava.value(2).toInt();
    const QString chave = trava.value(3).toString().trimmed();
    const QString documento = Documento(tipo, trava.value(4).toString(), trava.value(5).toString(), numero);
    const bool doPDV = trava.value(6).toInt() == 1;
    // A row without a company falls back to the one of the context.
    const int empresa = trava.value(7).isNull() ? c.Empresa : trava.value(7).toInt();
    // Everything needed from the row has been copied into locals by now; the cursor is not read
    // again.
    trava.close();
    // Another document on this terminal (an NF-e waiting to be sent) is its own window's.
    if (!doPDV)
        throw TErroValorInvalido(QStringLiteral("O registro %1 (%2) não é uma venda do PDV e não pode ser descartado aqui.")
                                     .arg(aVenda)
                                     .arg(documento));
    // Tested on the locked row, not on what the caller last saw, so a sale concluded in the
    // meantime is refused here.
    if (situacao != aberto())
        throw TErroValorInvalido(QStringLiteral("A venda %1 não está em aberto (situação \"%2\") e não pode ser descartada.")
                                     .arg(aVenda)
                                     .arg(situacao));
    // A document issued in contingency is valid as it is (it may be in the customer's hands):
    // it goes to the authority, its number is never voided.
    bool emContingencia = false;
    if (!chave.isEmpty()) {
        // A key that cannot be parsed is treated as not issued in contingency. It is still a key,
        // so the check after the next one refuses the sale unless aChaveDesconhecida is set.
        try {
            emContingencia = zorv::fiscal::AccessKey::parse(chave).emissionType == 9;
        } catch (const std::exception&) {}
    }
    // Comes before the check of aChaveDesconhecida on purpose: a contingency document is refused
    // even when the caller says the authority does not know its key.
    if (emContingencia)
        throw TErroValorInvalido(QStringLiteral("A venda %1 tem a %2 emitida em contingência (chave %3): ela deve ser "
                                                "transmitida à SEFAZ e não pode ser descartada nem ter o número inutilizado.")
                                     .arg(aVenda)
                                     .arg(documento, chave));
    // A type of its own, so a caller can catch this case, consult the authority and call again
    // with aChaveDesconhecida true.
    if (!chave.isEmpty() && !aChaveDesconhecida)
        throw TVendaComChave(
            QStringLiteral("A venda %1 tem a %2 com a chave %3.\rA SEFAZ precisa ser consultada antes de descartá-la.")
                .arg(aVenda)
                .arg(documento, chave));
    // Only what the sale's items took out comes back: its own exits, less the items removed.
    {
        TContextoOperacao contexto;
        contexto.Empresa.EMPRESA = c.Empresa;
        contexto.Terminal = c.Terminal;
        contexto.Usuario = c.Usuario;
        contexto.NomeUsuario = c.NomeUsuario;
        TItensVenda(m_conexao, contexto)
            .CancelarEstoqueVenda(aVenda, QStringLiteral("PDV"), QStringLiteral("Venda cancelada"), true);
    }
    // A receivable received in the finance window is never deleted: the sale is not discarded
    // (nothing is changed) and the reason is said.
    TMovimentosFinanceiros::ExcluirParcelasVenda(m_conexao, empresa, aVenda);
    // A settled card row is the source of a bank credit: it stays.
    m_conexao.execute(QStringLiteral("DELETE FROM FIN_CARTAO WHERE IDVENDA = :V AND COALESCE(QUITADO, 'NAO') <> 'SIM'"), v);
    TDescarte r = TDescarte::Excluida;
    // Both conditions are needed. A non-fiscal sale also has a number above 0, its own code, and
    // must not be kept for voiding; a fiscal sale still at 0 has used up no number and can be
    // deleted. The STATUS and OPERACAO written here are what NumerosAInutilizar looks for, so they
    // must change together.
    if (fiscal && numero > 0) {
        // The number was drawn (and may have been sent): the row keeps it for voiding.
        m_conexao.execute(
            QStringLiteral("UPDATE VENDAS SET STATUS = :S, OPERACAO = 'CANCELADO', NFE_TRANSMITIDO = 'NAO', "
                           "NFE_SITUACAOSEFAZ = :M, CANCELAMENTO_DATA = CURRENT_TIMESTAMP, VALORRECEBIDO = 0, "
                           "VALORDINHEIRO = 0, TROCO = 0, VALORCARTAODEBITO = 0, VALORCARTAOCREDITO = 0, VLR_PIX = 0, "
                           "VALORPRAZO = 0, VALORCHEQUE = 0, CARTAO_NUMERO_AUTORIZACAO = NULL, "
                           "DATA_ATUALIZACAO = CURRENT_TIMESTAMP WHERE CODIGO = :V"),
            {{QStringLiteral("S"), TextoSituacao(TSituacaoVenda::Cancelado)},
             {QStringLiteral("M"), QStringLiteral("VENDA DESCARTADA - NÚMERO NÃO AUTORIZADO, A INUTILIZAR")},
             {QStringLiteral("V"), aVenda}});
        r = TDescarte::RetidaParaInutilizar;
    } else {
        // The items go with the row (ON DELETE CASCADE).
        m_conexao.execute(QStringLiteral("DELETE FROM VENDAS WHERE CODIGO = :V"), v);
    }
    posting.commit();
    return r;
}

// Two sources are joined: rows kept by DescartarVenda, which carry their sale's code, and numbers
// up to the company's sequence that no row holds, which carry sale 0. With rows 10, 11 and 13 and
// a sequence of 15, the second source gives 12, 14 and 15.
QList<TNumeroAInutilizar> TVendaPDV::NumerosAInutilizar(zorv::db::Connection& aConexao, int aEmpresa)
{
    QList<TNumeroAInutilizar> r;
    // The numbers every NFC-e row of the company holds, and those kept for voiding.
    QSet<int> usados;
    // 0 means no row seen yet; it cannot be mistaken for a number because the query takes only
    // those above 0.
    int menor = 0;
    {
        zorv::db::Query q(aConexao, QStringLiteral("SELECT NUMERO_NOTAFISCAL, SERIE, CODIGO, STATUS, NFE_PROTOCOLOUSO, "
                                                   "NFE_SITUACAOCODIGO, OPERACAO FROM VENDAS WHERE EMPRESA = :E "
                                                   "AND (TIPO_NF = 'NFCE' OR MODELO = '65') AND NUMERO_NOTAFISCAL > 0 "
                                                   "ORDER BY NUMERO_NOTAFISCAL"));
        q.bind(QStringLiteral("E"), aEmpresa).open();
        while (q.next()) {
            const int n = q.value(0).toInt();
            // Each number is marked as held, including that of a kept row, so the gap search below
            // cannot list it a second time.
            usados.insert(n);
            if (menor == 0 || n < menor) menor = n;
            const QString codigo = q.value(5).toString().trimmed();
            // Cancelled alone is not enough: a sale with a protocol was authorised, and rows with
            // either of the two excluded situation codes are passed over as well. The OPERACAO
            // written by the discard must also be there.
            if (q.value(3).toString().trimmed() == TextoSituacao(TSituacaoVenda::Cancelado) && q.value(4).isNull()
                && codigo != u"3" && codigo != u"I" && q.value(6).toString().trimmed() == u"CANCELADO")
                r.append({n, q.value(1).toString().trimmed(), q.value(2).toInt()});
        }
    }
    const int sequencia =
        aConexao
            .scalar(QStringLiteral("SELECT COALESCE(NFCE_SEQUENCIA, 0) FROM CONFIG_EMPRESAS WHERE EMPRESA = :E"),
                    {{QStringLiteral("E"), aEmpresa}})
            .toInt();
    const QString serie = aConexao
                              .scalar(QStringLiteral("SELECT NFCE_SERIE FROM CONFIG_EMPRESAS WHERE EMPRESA = :E"),
                                      {{QStringLiteral("E"), aEmpresa}})
                              .toString()
                              .trimmed();
    // The search starts at the lowest number on file, so earlier ones are not reported as missing.
    // With no NFC-e row it starts past the sequence and the loop does not run.
    for (int n = menor > 0 ? menor : sequencia + 1; n <= sequencia; ++n)
        if (!usados.contains(n)) r.append({n, serie, 0});
    // The gaps were appended after the kept rows; sorting puts both in one ascending run.
    std::sort(r.begin(), r.end(), [](const TNumeroAInutilizar& a, const TNumeroAInutilizar& b) { return a.Numero < b.Numero; });
    return r;
}

// Groups by series and keeps the order of the list within each: 12 and 15 of series "1" and 3 of
// series "2" give "Série 1: 12, 15" and "Série 2: 3", parted by a carriage return. The map sorts
// the series as text, so "10" comes before "2". An empty series is shown as "-".
QString TVendaPDV::TextoNumeros(const QList<TNumeroAInutilizar>& aNumeros)
{
    QMap<QString, QStringList> porSerie;
    for (const TNumeroAInutilizar& n : aNumeros) porSerie[n.Serie] << QString::number(n.Numero);
    QStringList linhas;
    for (auto it = porSerie.cbegin(); it != porSerie.cend(); ++it)
        linhas << QStringLiteral("Série %1: %2")
                      .arg(it.key().isEmpty() ? QStringLiteral("-") : it.key(), it.value().join(QStringLiteral(", ")));
    return linhas.join(QStringLiteral("\r"));
}

// Recomputes from the items rather than adding differences, so it can be repeated without harm.
// Cancelled items ('C') are left out of the product, discount and cost sums, and a NULL status
// counts as active. Two items of 10.00 and 5.00 with discounts of 1.00 in all and a surcharge of
// 2.00 give TOTAL_NF 15.00 + 2.00 - 1.00 = 16.00. The surcharge is read from the sale's row and
// not changed; the discount rate is reset to 0 once no discount is left.
void TVendaPDV::CalcularTotais(int aVenda)
{
    if (aVenda <= 0) return;
    // An aggregate without GROUP BY gives its one row also for a sale without items.
    m_conexao.execute(
        QStringLiteral(
            "MERGE INTO VENDAS V USING (SELECT "
            "COUNT(CASE WHEN COALESCE(STATUS, '') <> 'C' THEN 1 END) AS QTDITENS, "
            "COUNT(CASE WHEN STATUS = 'C' THEN 1 END) AS QTDITENSCANCELADOS, "
            "COUNT(CASE WHEN COALESCE(STATUS, '') <> 'C' AND UPPER(TRIM(BALANCA)) IN ('S', 'SIM') THEN 1 END) AS QTDITENSBALANCA, "
            "COALESCE(SUM(CASE WHEN COALESCE(STATUS, '') <> 'C' THEN VLR_BRUTO END), 0) AS VALORPRODUTOS, "
            "COALESCE(SUM(CASE WHEN COALESCE(STATUS, '') <> 'C' THEN VLR_DESCONTO END), 0) AS VLRDESCONTO, "
            "COALESCE(SUM(CASE WHEN COALESCE(STATUS, '') <> 'C' THEN VLR_CUSTO_PRODUTO * QUANTIDADE END), 0) AS VLR_CUSTO, "
            "COALESCE(SUM(VPIS), 0) AS VALORPIS, COALESCE(SUM(VCOFINS), 0) AS VALORCOFINS, "
            "COALESCE(SUM(VLR_ICMS), 0) AS VALORICMS "
            "FROM VENDAS_ITENS WHERE CODIGO = :V) T ON V.CODIGO = :V "
            "WHEN MATCHED THEN UPDATE SET V.QTDE_PRODUTOS = T.QTDITENS, V.QTDITENSCANCELADOS = T.QTDITENSCANCELADOS, "
            "V.QTDITENSBALANCA = T.QTDITENSBALANCA, V.VALOR_PRODUTOS = T.VALORPRODUTOS, V.VLR_DESCONTO = T.VLRDESCONTO, "
            "V.ALIQ_DESCONTO = CASE WHEN T.VLRDESCONTO > 0 THEN V.ALIQ_DESCONTO ELSE 0 END, "
            "V.TOTAL_NF = T.VALORPRODUTOS + COALESCE(V.VALORACRESCIMO, 0) - T.VLRDESCONTO, "
            "V.VLR_CUSTO_PRODUTO = T.VLR_CUSTO, V.VLR_PIS = T.VALORPIS, V.VLR_COFINS = T.VALORCOFINS, "
            "V.ICMS_VALOR = T.VALORICMS, V.DATA_ATUALIZACAO = CURRENT_TIMESTAMP"),
        {{QStringLiteral("V"), aVenda}});
}
