/*
 * Turns stored sales and register movements into plain text, returned as a list of lines with
 * fixed columns; the code reads the database but neither prints nor writes. The receipt starts
 * from one sale row and adds its items and receivable rows, folding its layout for a narrow roll.
 * The register summary runs several aggregate queries under one shared filter and always lays its
 * lines out for the wide roll. Both rest on the same small padding, rule and centring helpers, so
 * a line stays aligned only while the widths of its pieces add up. Nothing is kept between calls.
 */
#include "TTextosPDV.h"

#include "domain/TFormatos.h"
#include "domain/TMovimentosFinanceiros.h"
#include "domain/TSituacaoVenda.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "pos/TImpressaoComprovante.h"

#include <algorithm>

using zorv::Money;

namespace {

QString L(const QString& t, int n)
{
    return TFormatos::AlinhaEsquerda(t, n);
}
QString R(const QString& t, int n)
{
    return TFormatos::AlinhaDireita(t, n);
}
QString tracos(int n = 64)
{
    return QString(n, u'-');
}
QString iguais(int n = 64)
{
    return QString(n, u'=');
}

// Whole units rounded half away from zero, with thousands points ("###,##0").
QString inteiro(Money v)
{
    // Integer division cuts toward zero, so half a unit is added with the sign of the value first:
    // 2.5 becomes 3 and -2.5 becomes -3. The result is scaled back up because the formatting works
    // on a Money, not on a count of units.
    const qint64 raw = v.scaled();
    const qint64 unidades = (raw >= 0 ? raw + Money::Scale / 2 : raw - Money::Scale / 2) / Money::Scale;
    return Money::fromScaled(unidades * Money::Scale).format(0);
}

} // namespace

QString TTextosPDV::Valor(Money aValor)
{
    return aValor.format(2);
}

QString TTextosPDV::Centralizar(const QString& aTexto, QChar aPreenchimento)
{
    return CentralizarEm(aTexto, 64, aPreenchimento);
}

// Returns exactly aLargura characters: the text is cut to the width first, so the space left over
// cannot be negative, and the right side takes whatever the left side did not.
QString TTextosPDV::CentralizarEm(const QString& aTexto, int aLargura, QChar aPreenchimento)
{
    const QString t = aTexto.left(aLargura);
    const int sobra = aLargura - int(t.size());
    int esquerda = sobra / 2;
    // With 61 characters in 64 columns, 3 are left over and half of that is 1, an odd number, so
    // the left gets 2 and the right 1. With 59 characters, 5 are left over, the left keeps 2 and
    // the right gets 3.
    if (sobra % 2 != 0 && esquerda % 2 != 0) ++esquerda; // x.5 to the even neighbour
    return QString(esquerda, aPreenchimento) + t + QString(aLargura - esquerda - int(t.size()), aPreenchimento);
}

// The comparison ignores case and surrounding blanks. Anything other than PDV, an empty setting
// included, gets the 64 column layout.
int TTextosPDV::ColunasCupom(const QString& aNfceDanfe)
{
    return aNfceDanfe.trimmed().toUpper() == QLatin1String("PDV") ? 40 : 64;
}

// Builds the receipt from top to bottom: company, customer, items, totals, payments, instalments
// with a signature line, and the footer. A sale that does not exist raises an exception before any
// line is built. Sections with nothing to show, such as the customer or the payments, are left out
// whole.
QStringList TTextosPDV::CupomNaoFiscal(zorv::db::Connection& c, int aCodigoVenda, const TContexto& ctx)
{
    // 64 columns: the receipt as it always was; a narrower roll gets the same contents in
    // fewer columns (never under 32).
    const int W = ctx.Colunas <= 0 || ctx.Colunas >= 64 ? 64 : std::max(32, ctx.Colunas);
    // Every width under 64 uses the folded layout, not just 40. A request for 20 columns has
    // already been raised to 32 here, and zero or a negative number means the full 64.
    const bool estreito = W < 64;
    // These two widths are used together on each total line. At 40 columns they give 28 + 12 = 40;
    // on the wide roll 54 + 8 = 62, two short of the full line.
    const int rotulo = estreito ? W - 12 : 54; // label, then the amount
    const int valor = estreito ? 12 : 8;
    // A text longer than the line: wrapped at its blanks on a narrow roll (a word longer than the
    // line cut), kept whole on the wide one as it always was.
    const auto quebrar = [&](const QString& t) {
        if (!estreito || t.size() <= W) return QStringList{t};
        QStringList linhas;
        for (const QString& l : TImpressaoHelper::QuebrarTexto(t, W)) linhas << l.left(W);
        return linhas;
    };

    const zorv::db::Params pv{{QStringLiteral("V"), aCodigoVenda}};
    zorv::db::Query v(
        c,
        QStringLiteral("SELECT V.EMPRESA, V.ID_CLIENTE, V.CLIENTE_CPFCNPJ, V.ID_FORMAPAGTO, V.QTDE_PRODUTOS, V.VALOR_PRODUTOS, "
                       "V.VALORACRESCIMO, V.NATUREZAACRESCIMO, V.VLR_DESCONTO, V.TOTAL_NF, V.VALORDINHEIRO, V.VLR_PIX, "
                       "V.VALORCARTAODEBITO, V.VALORCARTAOCREDITO, V.TROCO, V.VALORPRAZO, V.VALORCHEQUE, V.EMISSAO, V.HORA, "
                       "E.RAZAO_SOCIAL, E.CNPJ, E.INSC_ESTADUAL, E.END_ENDERECO, E.END_BAIRRO, E.END_CIDADE, E.END_UF, "
                       "C.NOME AS CLIENTE_NOME, C.CPF_CNPJ AS CLIENTE_DOC "
                       "FROM VENDAS V LEFT JOIN CONFIG_EMPRESAS E ON E.EMPRESA = V.EMPRESA "
                       "LEFT JOIN CAD_CLIENTES C ON C.CODIGO = V.ID_CLIENTE WHERE V.CODIGO = :V"));
    // The company and the customer are outer joins, so a sale without either still returns its row
    // and the receipt can be built.
    v.bind(pv).open();
    if (!v.next()) throw zorv::Exception(QStringLiteral("Venda %1 não encontrada.").arg(aCodigoVenda));
    // Both readers look at the current row of the sale query. That query must stay open on this
    // row until the end of the method, because the totals, the payments and the instalment
    // fallback read it after the other queries have run.
    auto s = [&](const char* n) { return v.value(QLatin1String(n)).toString().trimmed(); };
    auto m = [&](const char* n) { return v.value(QLatin1String(n)).toMoney(); };
    const int empresa = v.value(QStringLiteral("EMPRESA")).toInt();
    // The sale's own date and time; the moment given when the sale has none stored.
    QDateTime quando = ctx.Agora;
    if (!v.value(QStringLiteral("EMISSAO")).isNull()) {
        // A sale with a date but no time prints 00:00:00; the current time is not mixed with the
        // stored date.
        const QTime hora = v.value(QStringLiteral("HORA")).isNull() ? QTime(0, 0) : v.value(QStringLiteral("HORA")).toTime();
        quando = QDateTime(v.value(QStringLiteral("EMISSAO")).toDate(), hora);
    }

    QStringList l;
    l << tracos(W) << quebrar(s("RAZAO_SOCIAL"))
      << quebrar(QStringLiteral("CNPJ: ") + s("CNPJ") + QStringLiteral(" - IE: ") + s("INSC_ESTADUAL"))
      << quebrar(s("END_ENDERECO") + QStringLiteral(" - ") + s("END_BAIRRO") + QStringLiteral(" - ") + s("END_CIDADE")
                 + QStringLiteral(" - ") + s("END_UF"))
      << tracos(W) << QStringLiteral("COMPROVANTE DE VENDA: ") + TFormatos::ZeroEsquerda(QString::number(aCodigoVenda), 6)
      << quebrar(QStringLiteral(" Data: ") + quando.date().toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" - Hora: ")
                 + quando.time().toString(QStringLiteral("hh:mm:ss")));
    // The customer: the registered one, else the document typed at the counter.
    QString documento = s("CLIENTE_DOC"), nome = s("CLIENTE_NOME");
    // A sale with no customer id drops any joined name, since it does not belong to a registered
    // customer. A registered customer without a document keeps the name and borrows the document
    // typed on the sale. When both end up empty, no customer line is printed.
    if (v.value(QStringLiteral("ID_CLIENTE")).toInt() <= 0 || documento.isEmpty()) {
        if (v.value(QStringLiteral("ID_CLIENTE")).toInt() <= 0) nome.clear();
        if (documento.isEmpty()) documento = s("CLIENTE_CPFCNPJ");
    }
    if (!documento.isEmpty() || !nome.isEmpty()) {
        QString cliente = QStringLiteral("CNPJ/CPF: ") + documento;
        if (!nome.isEmpty()) cliente += QStringLiteral(" - Nome: ") + nome;
        // Each wrapped piece is centred by itself, so a long name on a narrow roll gives several
        // centred lines.
        for (const QString& linha : quebrar(cliente)) l << CentralizarEm(linha, W);
    }
    l << iguais(W);
    // The narrow heading takes two lines because each item does too: code and description above,
    // quantity, unit price and total below.
    if (estreito)
        l << L(QStringLiteral("ITEM CODIGO        DESCRICAO"), W)
          << R(QStringLiteral("QTDE UN x VL UNIT"), W - valor) + R(QStringLiteral("VL TOTAL"), valor);
    else
        l << QStringLiteral("ITEM CODIGO        DESCRICAO        UN  QTDE   VL UNIT  VL TOTAL");
    l << tracos(W);

    // The item's code: its barcode, else the product's barcode (the main one, else its first
    // extra one), else its reference.
    zorv::db::Query itens(
        c, QStringLiteral("SELECT I.ITEM, COALESCE(NULLIF(TRIM(I.CODIGOBARRA), ''), NULLIF(NULLIF(TRIM(P.CODIGO_BARRA), ''), "
                          "'SEM GTIN'), (SELECT FIRST 1 CB.COD_BARRAS FROM CAD_PRODUTOS_CODBARRAS CB WHERE CB.ID_PRODUTO = "
                          "I.ID_PRODUTO AND CB.COD_BARRAS <> 'SEM GTIN' ORDER BY CB.ID), NULLIF(TRIM(I.REFERENCIA_PRODUTO), ''), "
                          "P.REFERENCIA) AS CODIGOBARRA, I.DESCRICAO, I.UND, I.QUANTIDADE, I.BALANCA, I.VLR_UNIT, I.VLR_TOTAL "
                          "FROM VENDAS_ITENS I LEFT JOIN CAD_PRODUTOS P ON P.CODIGO = I.ID_PRODUTO "
                          "WHERE I.CODIGO = :V ORDER BY I.ITEM, I.STATUS"));
    // NULLIF turns a blank code into null so that COALESCE moves on to the next source; an empty
    // string would otherwise win and leave the column blank.
    itens.bind(pv).open();
    while (itens.next()) {
        auto is = [&](const char* n) { return itens.value(QLatin1String(n)).toString(); };
        const Money qtde = itens.value(QStringLiteral("QUANTIDADE")).toMoney();
        // An item marked as weighed shows its quantity with three decimals, so 0.350 stays
        // readable; the others are shown in whole units.
        const bool pesado = is("BALANCA").trimmed().toUpper().startsWith(u'S');
        const QString numero = L(TFormatos::ZeroEsquerda(QString::number(itens.value(QStringLiteral("ITEM")).toInt()), 4), 4);
        const QString quantidade = pesado ? qtde.format(3) : inteiro(qtde);
        const QString unitario = Valor(itens.value(QStringLiteral("VLR_UNIT")).toMoney());
        const QString total = Valor(itens.value(QStringLiteral("VLR_TOTAL")).toMoney());
        if (estreito) {
            // Number, code and their blanks take 4 + 1 + 13 + 1 = 19 columns, which leaves 21 for
            // the description at 40 columns and 13 at 32. The cut to the width keeps a long
            // description from spilling onto a second line.
            l << (numero + u' ' + L(is("CODIGOBARRA").trimmed(), 13) + u' ' + is("DESCRICAO").trimmed()).left(W).trimmed()
              << R(quantidade + u' ' + is("UND").trimmed() + QStringLiteral(" x ") + unitario, W - valor) + R(total, valor);
            continue;
        }
        // The pieces add up to 65 columns with the closing blank, which the trim below removes to
        // leave 64. There is no blank between unit price and total: the total's 10 columns,
        // aligned right, provide the gap.
        const QString linha = numero + u' ' + L(is("CODIGOBARRA"), 13) + u' ' + L(is("DESCRICAO"), 16) + u' ' + L(is("UND"), 2)
                              + u' ' + R(quantidade, 5) + u' ' + R(unitario, 9) + R(total, 10) + u' ';
        l << Centralizar(linha.trimmed());
    }
    // The quantity and the amounts come from the sale row, not from adding up the items printed
    // above.
    l << tracos(W) << L(QStringLiteral(" QTDE. TOTAL DE ITENS:"), rotulo) + R(inteiro(m("QTDE_PRODUTOS")), valor)
      << L(QStringLiteral(" VALOR TOTAL R$:"), rotulo) + R(Valor(m("VALOR_PRODUTOS")), valor);
    if (m("VALORACRESCIMO") > Money())
        l << L(QStringLiteral(" ACRÉSCIMOS (") + s("NATUREZAACRESCIMO").left(40) + QStringLiteral("): "), rotulo)
                 + R(Valor(m("VALORACRESCIMO")), valor);
    if (m("VLR_DESCONTO") > Money()) l << L(QStringLiteral(" DESCONTOS:"), rotulo) + R(Valor(m("VLR_DESCONTO")), valor);
    l << L(QStringLiteral(" VALOR A PAGAR R$:"), rotulo) + R(Valor(m("TOTAL_NF")), valor);

    // The lines are collected first so that the heading appears only when at least one amount is
    // positive. A sale wholly on store credit therefore skips this block and goes on to the
    // instalments.
    QStringList pagamentos;
    const std::pair<const char*, const char*> formas[] = {{" Dinheiro", "VALORDINHEIRO"},
                                                          {" PIX", "VLR_PIX"},
                                                          {" Cartão Débito", "VALORCARTAODEBITO"},
                                                          {" Cartão Crédito", "VALORCARTAOCREDITO"},
                                                          {" Troco R$:", "TROCO"}};
    // The labels are narrow string literals with accents, so they are decoded as UTF-8 explicitly;
    // a Latin-1 reading would garble the card labels.
    for (const auto& [nomeForma, coluna] : formas)
        if (m(coluna) > Money()) pagamentos << L(QString::fromUtf8(nomeForma), rotulo) + R(Valor(m(coluna)), valor);
    if (!pagamentos.isEmpty())
        l << tracos(W)
          << (estreito ? L(QStringLiteral(" FORMA PAGAMENTO:"), W - 12) + R(QStringLiteral("VALOR PAGO:"), 12)
                       : L(QStringLiteral(" FORMA PAGAMENTO:"), 20) + R(QStringLiteral("VALOR PAGO:"), 43))
          << pagamentos;

    // Instalments: the sale's receivable rows; a kind paid with no rows yet keeps the amount
    // the sale row holds.
    auto parcelas = [&](const QString& especie) {
        zorv::db::Query q(
            c, QStringLiteral("SELECT DOCUMENTO, VENCIMENTO, VALOR FROM FIN_CTARECEBER WHERE EMPRESA = :E AND IDVENDA = :V "
                              "AND ESPECIE = :ESP AND %1 ORDER BY VENCIMENTO, PARCELA, CODIGO")
                   .arg(TMovimentosFinanceiros::SqlParcelaPropria()));
        // Runs once per kind of receivable and hands back the sum together with the formatted
        // rows. The caller needs both, because an empty list and a zero sum mean different things
        // to the fallback.
        q.bind({{QStringLiteral("E"), empresa}, {QStringLiteral("V"), aCodigoVenda}, {QStringLiteral("ESP"), especie}}).open();
        QStringList linhas;
        Money total;
        while (q.next()) {
            total = total + q.value(QStringLiteral("VALOR")).toMoney();
            const QString doc = L(q.value(QStringLiteral("DOCUMENTO")).toString(), 12);
            const QString venc = L(q.value(QStringLiteral("VENCIMENTO")).toDate().toString(QStringLiteral("dd/MM/yyyy")), 10);
            const QString parcela = Valor(q.value(QStringLiteral("VALOR")).toMoney());
            // The narrow row is 1 + 12 + 1 + 10 + 1 = 25 columns plus the amount, so the amount
            // gets 15 at 40 columns. The narrow headings repeat these widths and must change with
            // them.
            linhas << (estreito ? u' ' + doc + u' ' + venc + u' ' + R(parcela, W - 25)
                                : u' ' + doc + QString(4, u' ') + venc + QString(6, u' ') + R(parcela, 10));
        }
        return std::pair{total, linhas};
    };
    auto [crediario, linhasCrediario] = parcelas(QStringLiteral("CREDITOLOJA"));
    auto [cheques, linhasCheques] = parcelas(QStringLiteral("CHEQUE"));
    // The test is on the rows, not on the sum: rows that add up to zero keep zero. When the sale's
    // own amount is used, the total and the column heading are printed with no instalment line
    // under them.
    if (linhasCrediario.isEmpty()) crediario = m("VALORPRAZO");
    if (linhasCheques.isEmpty()) cheques = m("VALORCHEQUE");
    if (crediario > Money() || cheques > Money()) {
        QString forma;
        const int idForma = v.value(QStringLiteral("ID_FORMAPAGTO")).toInt();
        // The name of the payment form is looked up only when the sale has one. A missing form or
        // a blank name falls back to the fixed label below, so the store credit line always has
        // text. Cheques use their own fixed label.
        if (idForma > 0)
            forma =
                c.scalar(QStringLiteral("SELECT NOME FROM CAD_FORMAPAGTO WHERE CODIGO = :F"), {{QStringLiteral("F"), idForma}})
                    .toString()
                    .trimmed();
        if (forma.isEmpty()) forma = QStringLiteral("Crediário");
        // The signature rule is 50 columns on the wide roll and shrinks to the roll when that is
        // narrower, so at 40 columns it fills the line.
        const int assinatura = std::min(50, W);
        if (estreito) {
            // Uses the same column widths as the narrow instalment row, so the headings stand over
            // the document, the due date and the amount. Only the first heading differs between
            // store credit and cheques.
            const auto cabecalho = [&](const QString& primeira) {
                return (u' ' + L(primeira, 12) + u' ' + L(QStringLiteral("VENCIMENTO"), 10) + u' '
                        + R(QStringLiteral("VALOR:"), W - 25));
            };
            l << tracos(W) << L(QStringLiteral(" PARCELAMENTO:"), W - 15) + R(QStringLiteral("VALOR A PAGAR:"), 15);
            if (crediario > Money()) l << L(forma, W - 12) + R(Valor(crediario), 12);
            if (cheques > Money()) l << L(QStringLiteral("Cheque"), W - 12) + R(Valor(cheques), 12);
            if (crediario > Money()) l << tracos(W) << cabecalho(QStringLiteral("PARCELA:")) << linhasCrediario;
            if (cheques > Money()) l << QStringLiteral(" ") << cabecalho(QStringLiteral("Nº Cheque:")) << linhasCheques;
        } else {
            l << tracos() << L(QStringLiteral(" PARCELAMENTO:"), 23) + R(QStringLiteral("VALOR A PAGAR:"), 40);
            if (crediario > Money()) l << L(forma, 53) + R(Valor(crediario), 8) + QStringLiteral("  ");
            if (cheques > Money()) l << L(QStringLiteral("Cheque"), 53) + R(Valor(cheques), 8) + QStringLiteral("  ");
            if (crediario > Money())
                l << tracos() << L(QStringLiteral(" PARCELA:        VENCIMENTO:          VALOR:"), 64) << linhasCrediario;
            if (cheques > Money())
                l << QStringLiteral(" ") << L(QStringLiteral(" Nº Cheque:        VENCIMENTO:          VALOR:"), 64)
                  << linhasCheques;
        }
        // The signature block sits inside the credit condition: a sale paid entirely by other
        // means does not ask the customer to sign.
        l << QStringLiteral(" ") << QStringLiteral(" ") << QStringLiteral(" ") << tracos(assinatura)
          << L(QStringLiteral(" ASSINATURA DO CLIENTE:"), assinatura) << QStringLiteral(" ");
    }
    // The company number comes from the sale, while the register and the operator come from the
    // context given by the caller, so a reprint names whatever the caller passes.
    l << tracos(W)
      << quebrar(QStringLiteral(" LOJA: ") + TFormatos::ZeroEsquerda(QString::number(empresa), 3) + QStringLiteral(" - CAIXA: ")
                 + TFormatos::ZeroEsquerda(QString::number(ctx.IdCaixa), 3) + QStringLiteral(" - OPERADOR(A): ") + ctx.Operador)
      << iguais(W) << QStringLiteral("Zorv") << QStringLiteral("Zorv Tech Soluções") << iguais(W) << QStringLiteral(" ")
      << QStringLiteral(" ") << QStringLiteral(" ");
    return l;
}

// Summarises one register when aIdCaixa is positive, whatever the date; otherwise it covers the
// company's sales and movements of aData. A positive aIdUsuario narrows either view to that user.
// The returned lines run through sales totals, ICMS, supplies and bleeds, payments and the cash
// expected in the drawer.
QStringList TTextosPDV::ResumoCaixa(zorv::db::Connection& c, int aEmpresa, int aIdUsuario, int aIdCaixa, QDate aData,
                                    const QDateTime& aAgora)
{
    if (!aData.isValid()) aData = QDate::currentDate();
    // The filter text and its parameters grow together, so each placeholder gets its value. The
    // sales, cancellation and ICMS queries all append this text, which is why each must give
    // VENDAS the alias V.
    zorv::db::Params p{{QStringLiteral("EMPRESA"), aEmpresa}};
    QString filtro = QStringLiteral(" AND V.EMPRESA = :EMPRESA AND V.TIPO_NF IN ('NFCE', 'PDV')");
    if (aIdCaixa > 0) {
        filtro += QStringLiteral(" AND V.ID_CAIXA = :CAIXA");
        p.push_back({QStringLiteral("CAIXA"), aIdCaixa});
    } else {
        filtro += QStringLiteral(" AND V.EMISSAO = :DATA");
        p.push_back({QStringLiteral("DATA"), aData});
    }
    if (aIdUsuario > 0) {
        filtro += QStringLiteral(" AND V.ID_USUARIO = :USUARIO");
        p.push_back({QStringLiteral("USUARIO"), aIdUsuario});
    }
    const QString vendidas = QStringLiteral("V.OPERACAO = 'SAIDA' AND V.STATUS IN (%1)").arg(SituacoesConcluidasSql());
    // The equality works because a single situation is passed; a list of several would need IN, as
    // in the condition above.
    const QString canceladas =
        QStringLiteral("(V.OPERACAO = 'CANCELADO' OR V.STATUS = %1)").arg(SituacoesSql({TSituacaoVenda::Cancelado}));

    zorv::db::Query q(
        c, QStringLiteral("SELECT COALESCE(SUM(V.TOTAL_NF), 0) AS TOTAL, COALESCE(SUM(V.VLR_DESCONTO), 0) AS DESCONTO, "
                          "COALESCE(SUM(V.VALORDINHEIRO), 0) AS DINHEIRO, "
                          "COALESCE(SUM(V.VALORCARTAOCREDITO), 0) AS CREDITO, "
                          "COALESCE(SUM(V.VALORCARTAODEBITO), 0) AS DEBITO, COALESCE(SUM(V.VLR_PIX), 0) AS PIX, "
                          "COALESCE(SUM(V.VALORPRAZO), 0) AS PRAZO, COALESCE(SUM(V.VALORCHEQUE), 0) AS CHEQUE "
                          "FROM VENDAS V WHERE ")
               + vendidas + filtro);
    q.bind(p).open();
    // An aggregate without GROUP BY returns one row even when no sale matches, and COALESCE makes
    // its sums zero, so the result of the move is not tested.
    q.next();
    const auto valor = [&](const char* coluna) { return q.value(QLatin1String(coluna)).toMoney(); };
    const Money total = valor("TOTAL"), desconto = valor("DESCONTO");
    // The payment registers, each at the centavo as the sale stored it: cash kept (change
    // already out), the cards, PIX, store credit and cheques. What the sales took that none of
    // these names is "Outros", so the registers always add up to the net sales.
    const std::pair<QString, Money> formas[] = {
        {QStringLiteral("Dinheiro"), valor("DINHEIRO").rounded(2)},
        {QStringLiteral("TEFPos-Credito"), valor("CREDITO").rounded(2)},
        {QStringLiteral("TEFPos-Debito"), valor("DEBITO").rounded(2)},
        {QStringLiteral("PIX"), valor("PIX").rounded(2)},
        {QStringLiteral("Crediario"), valor("PRAZO").rounded(2)},
        {QStringLiteral("Cheque"), valor("CHEQUE").rounded(2)},
    };
    // The cash is taken by position, so Dinheiro must stay the first entry of the list; the drawer
    // total at the end depends on it.
    const Money dinheiro = formas[0].second;
    // Net sales of 100.00 with 60.00 in cash and 30.00 in PIX leave 10.00 here. The value is not
    // held at zero: if the registers exceed the sales it goes negative, which keeps the column
    // adding up to the total.
    Money outros = total.rounded(2);
    for (const auto& f : formas) outros = outros - f.second;
    // The amounts above are already copied out, and the reader lambda must not be used after this
    // point.
    q.close();
    const Money cancelado =
        c.scalar(QStringLiteral("SELECT COALESCE(SUM(V.TOTAL_NF), 0) FROM VENDAS V WHERE ") + canceladas + filtro, p).toMoney();

    QStringList l;
    // Gross sales are worked back from the net figure: 90.00 net, 10.00 of discounts and 20.00
    // cancelled give 120.00, and the two deductions lead back to 90.00. Each line is 50 + 1 + 10 =
    // 61 columns, the width the later blocks line up with.
    l << QStringLiteral("RESUMO FINANCEIRO")
      << QStringLiteral("MOVIMENTO DO DIA: ") + aAgora.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")) << QString()
      << Centralizar(QStringLiteral(" TOTALIZADORES "), u'-')
      << L(QStringLiteral("=Venda Bruta"), 50) + u' ' + R(Valor(total + cancelado + desconto), 10)
      << L(QStringLiteral("-Descontos"), 50) + u' ' + R(Valor(desconto), 10)
      << L(QStringLiteral("-Cancelamentos"), 50) + u' ' + R(Valor(cancelado), 10)
      << L(QStringLiteral("=Venda Liquida"), 50) + u' ' + R(Valor(total), 10) << QStringLiteral(" ");

    zorv::db::Query icms(
        c, QStringLiteral("SELECT I.ICMS, SUM(I.VLR_TOTAL) AS BASE, SUM(I.VLR_ICMS) AS IMPOSTO FROM VENDAS_ITENS I "
                          "JOIN VENDAS V ON V.CODIGO = I.CODIGO WHERE ")
               + vendidas + filtro
               + QStringLiteral(" AND COALESCE(I.STATUS, '') <> 'C' AND I.VLR_ICMS > 0 GROUP BY I.ICMS ORDER BY I.ICMS"));
    // Gives one row per ICMS rate, from items that carry tax and are not cancelled. The COALESCE
    // on the item status keeps items whose status is null, which a plain comparison would drop.
    icms.bind(p).open();
    QStringList aliquotas;
    Money totalImposto, totalBase;
    while (icms.next()) {
        const Money imposto = icms.value(QStringLiteral("IMPOSTO")).toMoney(),
                    base = icms.value(QStringLiteral("BASE")).toMoney();
        totalImposto = totalImposto + imposto;
        totalBase = totalBase + base;
        // The columns are 30 + 10 + 9 + 12 = 61. The rules and the total line below repeat these
        // widths.
        aliquotas << L(Valor(icms.value(QStringLiteral("ICMS")).toMoney()).left(6), 30) + R(Valor(imposto), 10) + QString(9, u' ')
                         + R(Valor(base), 12);
    }
    // Without taxed items the whole ICMS block is left out, heading included.
    if (!aliquotas.isEmpty()) {
        l << Centralizar(QStringLiteral(" I C M S "), u'-')
          << L(QStringLiteral("TOTALIZADOR"), 30) + L(QStringLiteral("   Imposto"), 15) + QString(5, u' ')
                 + L(QStringLiteral("Base Calculo"), 12)
          << aliquotas << QString(30, u' ') + tracos(10) + QString(9, u' ') + tracos(12)
          << L(QStringLiteral("TOTAL"), 30) + R(Valor(totalImposto), 10) + QString(9, u' ') + R(Valor(totalBase), 12)
          << QStringLiteral(" ");
    }

    // Supplies and bleeds of the register (of the user when given), reversed ones left out.
    QString filtroMov = QStringLiteral(" AND M.EMPRESA = :EMPRESA AND COALESCE(M.ESTORNADO, 'NAO') <> 'SIM'");
    // The movements need their own parameter list because their filter is written against another
    // table, with DATA in place of EMISSAO. Both filters must follow the same register, date and
    // user choices, or the drawer total would mix different scopes.
    zorv::db::Params pm{{QStringLiteral("EMPRESA"), aEmpresa}};
    if (aIdCaixa > 0) {
        filtroMov += QStringLiteral(" AND M.ID_CAIXA = :CAIXA");
        pm.push_back({QStringLiteral("CAIXA"), aIdCaixa});
    } else {
        filtroMov += QStringLiteral(" AND M.DATA = :DATA");
        pm.push_back({QStringLiteral("DATA"), aData});
    }
    if (aIdUsuario > 0) {
        filtroMov += QStringLiteral(" AND M.ID_USUARIO = :USUARIO");
        pm.push_back({QStringLiteral("USUARIO"), aIdUsuario});
    }
    // The movement type and the sum expression are written into the SQL text, since an expression
    // cannot be bound as a parameter. They must stay literals from this code, as in the two calls
    // below; the other values are bound.
    auto movimentos = [&](const char* tipo, const char* soma) {
        zorv::db::Query m(c, QStringLiteral("SELECT COUNT(*) AS QTDE, COALESCE(SUM(%1), 0) AS VALOR FROM CAIXA_MOVIMENTO M "
                                            "WHERE M.TIPO_MOVIMENTO = '%2'")
                                     .arg(QLatin1String(soma), QLatin1String(tipo))
                                 + filtroMov);
        m.bind(pm).open();
        m.next();
        return std::pair{m.value(QStringLiteral("QTDE")).toInt(), m.value(QStringLiteral("VALOR")).toMoney()};
    };
    // Supplies count as credit less debit and bleeds as their debit, so both normally read as
    // positive amounts and the bleed is subtracted later. Supplies of 50.00 and bleeds of 200.00
    // give a block total of -150.00.
    const auto [qtdReforco, reforco] = movimentos("SUPRIMENTO", "M.VLR_CREDITO - M.VLR_DEBITO");
    const auto [qtdSangria, sangria] = movimentos("SANGRIA", "M.VLR_DEBITO");
    l << Centralizar(QStringLiteral(" REGISTRADORES NAO FISCAIS "), u'-')
      << L(QStringLiteral("REFORCO"), 25) + R(TFormatos::ZeroEsquerda(QString::number(qtdReforco), 4), 11) + QString(15, u' ')
             + R(Valor(reforco), 10)
      << L(QStringLiteral("SANGRIA"), 25) + R(TFormatos::ZeroEsquerda(QString::number(qtdSangria), 4), 11) + QString(15, u' ')
             + R(Valor(sangria), 10)
      << R(tracos(12), 61) << L(QStringLiteral("TOTAL"), 51) + R(Valor(reforco - sangria), 10) << QStringLiteral(" ");

    // An opening balance belongs to one register, so the view by date uses zero and its drawer
    // total covers only the cash movement.
    const Money abertura = aIdCaixa > 0 ? c.scalar(QStringLiteral("SELECT VLR_ABRE_CAIXA FROM CAIXA WHERE ID = :CAIXA"),
                                                   {{QStringLiteral("CAIXA"), aIdCaixa}})
                                              .toMoney()
                                        : Money();
    const auto registrador = [](const QString& rotulo, Money v) { return L(rotulo, 50) + u' ' + R(Valor(v), 10); };
    l << Centralizar(QStringLiteral(" REGISTRADORES DE PAGAMENTO "), u'-');
    for (const auto& [rotulo, v] : formas) l << registrador(rotulo, v);
    // The printed total is the net sales figure itself, which the registers match through Outros.
    // The drawer counts cash alone: an opening of 100.00, cash sales of 250.00, supplies of 50.00
    // and bleeds of 200.00 leave 200.00. Cards, PIX, store credit and cheques do not enter it.
    l << registrador(QStringLiteral("Outros"), outros) << R(tracos(12), 61) << registrador(QStringLiteral("TOTAL"), total)
      << QStringLiteral(" ") << registrador(QStringLiteral("Saldo Inicial"), abertura)
      << registrador(QStringLiteral("TOTAL DA GAVETA"), abertura + dinheiro + reforco - sangria) << QStringLiteral(" ")
      << QStringLiteral(" ") << QStringLiteral("_________________________________________") << QStringLiteral("Assinatura")
      << QStringLiteral(" ");
    return l;
}
