#include "TImportacaoNFeEntrada.h"

#include "TCancelamentoCompra.h"
#include "TItensCompra.h"

#include "platform/core/Cnpj.h"
#include "platform/core/DataRoot.h"
#include "platform/core/Digits.h"
#include "platform/core/ExactDecimal.h"
#include "platform/core/FileNames.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "platform/fiscal/DocumentGroups.h"
#include "platform/fiscal/FiscalError.h"
#include "platform/fiscal/FiscalTables.h"
#include "platform/fiscal/NFeXml.h"
#include "platform/fiscal/SchemaValidator.h"
#include "platform/fiscal/XmlDoc.h"
#include "platform/fiscal/ws/WebServiceTable.h"

#include <QFileInfo>
#include <QHash>

#include <limits>

using zorv::Money;
using zorv::db::Connection;
using zorv::db::Query;
using zorv::db::TransactionGuard;
using zorv::db::Value;
using zorv::fiscal::Decimal;
using zorv::fiscal::SignatureCheck;
using Motivo = ECompraRecusada::Motivo;

namespace {

// Letters and digits only: how documents, IEs and keys are compared.
QString alfanumericos(const QString& texto)
{
    QString r;
    for (const QChar c : texto)
        if (c.isLetterOrNumber()) r += c.toUpper();
    return r;
}

// A value of the document in four decimals; an absent or unreadable one is zero.
Money valor(const Decimal& d)
{
    if (d.isNull() || !d.isValid()) return Money();
    return d.toMoney();
}

// The exact decimal of a document's text as units and scale (digits after the point).
bool decompor(const Decimal& d, __int128& unidades, int& escala)
{
    if (d.isNull() || !d.isValid()) return false;
    const QString t = d.text();
    const bool negativo = t.startsWith(u'-');
    unidades = 0;
    escala = 0;
    bool ponto = false;
    for (const QChar c : t) {
        if (c == u'.') {
            ponto = true;
            continue;
        }
        if (!c.isDigit()) continue;
        if (unidades > (__int128(1) << 100)) return false; // far beyond any column
        unidades = unidades * 10 + (c.unicode() - u'0');
        if (ponto) ++escala;
    }
    if (negativo) unidades = -unidades;
    return true;
}

// a x b, exact, rounded once by ABNT NBR 5891 (half to even) to four decimals. A unit price
// may have ten decimals: rounding it first would move the product. False when a factor is not
// a number or the result is beyond what Money (and a NUMERIC(18,4) column) holds.
bool produtoExato(const Decimal& a, const Decimal& b, Money& resultado)
{
    __int128 ua = 0, ub = 0;
    int ea = 0, eb = 0;
    resultado = Money();
    if (a.isNull() || b.isNull()) return true;
    if (!decompor(a, ua, ea) || !decompor(b, ub, eb)) return false;
    // Each factor fits 18 digits (the fiscal layer's decimals are at most 15 + 10), so the
    // product fits 128 bits; the range is checked before it is narrowed.
    constexpr __int128 limiteFator = __int128(1) << 62;
    if (ua > limiteFator || ua < -limiteFator || ub > limiteFator || ub < -limiteFator) return false;
    __int128 u = ua * ub;
    int escala = ea + eb;
    constexpr __int128 limite = std::numeric_limits<std::int64_t>::max();
    while (escala < Money::Decimals) {
        if (u > limite || u < -limite) return false;
        u *= 10;
        ++escala;
    }
    if (escala > Money::Decimals) {
        __int128 divisor = 1;
        for (int i = Money::Decimals; i < escala; ++i) divisor *= 10;
        const bool negativo = u < 0;
        const __int128 absoluto = negativo ? -u : u;
        __int128 q = absoluto / divisor;
        const __int128 resto = absoluto % divisor;
        if (resto * 2 > divisor || (resto * 2 == divisor && (q % 2) == 1)) ++q;
        u = negativo ? -q : q;
    }
    if (u > limite || u < -limite) return false;
    resultado = Money::fromScaled(std::int64_t(u));
    return true;
}

int numeroOu(const QString& texto, int padrao)
{
    bool ok = false;
    const int n = texto.trimmed().toInt(&ok);
    return ok ? n : padrao;
}

// "2018-09-25T00:00:00-03:00" as the time written (the emitter's local time), without its
// offset; a date alone gives midnight.
QDateTime dataHora(const QString& texto)
{
    const QString t = texto.trimmed();
    QDateTime d = QDateTime::fromString(t.left(19), Qt::ISODate);
    if (!d.isValid()) {
        const QDate dia = QDate::fromString(t.left(10), Qt::ISODate);
        if (dia.isValid()) d = QDateTime(dia, QTime(0, 0));
    }
    return d;
}

QDate data(const QString& texto)
{
    return QDate::fromString(texto.trimmed().left(10), Qt::ISODate);
}

// The moment the note says it was signed, for judging its certificate's validity.
QDateTime momentoAssinatura(const QString& dhEmi)
{
    QDateTime d = QDateTime::fromString(dhEmi.trimmed(), Qt::ISODateWithMs);
    if (!d.isValid()) d = QDateTime::fromString(dhEmi.trimmed(), Qt::ISODate);
    return d;
}

Value textoOuNulo(const QString& t)
{
    return t.trimmed().isEmpty() ? Value() : Value(t.trimmed());
}

Value dataOuNula(const QDate& d)
{
    return d.isValid() ? Value(d) : Value();
}

[[noreturn]] void recusar(Motivo m, const QString& texto)
{
    throw ECompraRecusada(m, texto);
}

// AResumo: the infNFe's digest when its signature verified over it ("" otherwise).
TAssinaturaNFe avaliarAssinatura(const zorv::fiscal::XmlDoc& xml, const TContextoCompra& contexto, const QString& dhEmi,
                                 QString& resumo)
{
    TAssinaturaNFe a;
    try {
        zorv::fiscal::ChainSources fontes;
        fontes.roots = contexto.Autoridades;
        fontes.fetch = contexto.BuscarAutoridades;
        const SignatureCheck c = zorv::fiscal::verifySignatures(xml, fontes, momentoAssinatura(dhEmi));
        a.Integra = c.intact;
        a.Cadeia = c.chain;
        a.Problemas = c.integrityFindings + c.chainFindings;
        a.ProblemasCadeia = c.chainFindings;
        a.Certificado = c.subjects.value(0);
        resumo = c.infNFeDigest;
    } catch (const std::exception& e) {
        a.Problemas << QStringLiteral("Não foi possível verificar a assinatura digital: %1").arg(zorv::messageOf(e));
    }
    return a;
}

// The addressee check of both import paths.
void conferirDestinatario(const zorv::fiscal::InfNFe& inf, const TContextoCompra& contexto)
{
    const QString cnpjXml = inf.dest ? (!inf.dest->CNPJ.isEmpty() ? inf.dest->CNPJ : inf.dest->CPF) : QString();
    if (cnpjXml.isEmpty() || alfanumericos(cnpjXml) != alfanumericos(contexto.CNPJ))
        recusar(Motivo::OutroDestinatario,
                QStringLiteral("CNPJ do destinatário no XML não corresponde ao CNPJ da empresa!\r\nCNPJ Empresa: ")
                    + contexto.CNPJ + QStringLiteral("\r\n") + QStringLiteral("CNPJ XML: ") + cnpjXml + QStringLiteral("\r\n")
                    + QStringLiteral("Processo cancelado."));
    const QString ieXml = inf.dest->IE.trimmed();
    if (!ieXml.isEmpty() && ieXml.toUpper() != QLatin1String("ISENTO")
        && alfanumericos(ieXml) != alfanumericos(contexto.InscricaoEstadual))
        recusar(Motivo::OutraInscricao,
                QStringLiteral("Inscrição Estadual do destinatário no XML não corresponde à IE da empresa!\r\nIE Empresa: ")
                    + contexto.InscricaoEstadual + QStringLiteral("\r\n") + QStringLiteral("IE XML: ") + ieXml
                    + QStringLiteral("\r\n") + QStringLiteral("Processo cancelado."));
}

// ---- the figures -----------------------------------------------------------------------------

const QString kNaoImportada = QStringLiteral("A NF-e não foi importada: nenhum dado foi gravado.");

// The largest figure a purchase holds: NUMERIC(18,4), the scaled 64-bit integer of Money.
QString limiteTexto()
{
    return Money::fromScaled(std::numeric_limits<std::int64_t>::max()).format(4);
}

// Refuses a figure that is not a number, is negative, or does not fit the columns; `onde`
// names the item ("Item 2 - Produto: CAFE") or the part of the note.
class ConferenciaValores {
public:
    void item(int n, const QString& xProd) { FOnde = QStringLiteral("Item %1 - Produto: %2").arg(n).arg(xProd.trimmed()); }
    void parte(const QString& onde) { FOnde = onde; }

    Money valor(const Decimal& d, const QString& campo)
    {
        if (d.isNull()) return Money();
        if (!d.isValid()) recusar(QStringLiteral("%1 não é um número (\"%2\")").arg(campo, d.text()));
        if (d.isNegative() && !d.isZero())
            recusar(QStringLiteral("%1 negativo (%2): uma NF-e não tem valores negativos").arg(campo, d.text()));
        const std::optional<Money> m = Money::tryParse(d.text(), true);
        if (!m) recusar(acima(campo, d.text()));
        return *m;
    }
    Money produto(const Decimal& a, const Decimal& b, const QString& campo)
    {
        Money r;
        if (!produtoExato(a, b, r)) recusar(acima(campo, QStringLiteral("%1 x %2").arg(a.text(), b.text())));
        return r;
    }
    Money somar(Money total, Money parcela, const QString& campo)
    {
        if (parcela > Money() && total > Money::fromScaled(std::numeric_limits<std::int64_t>::max()) - parcela)
            recusar(acima(campo, QStringLiteral("a soma dos itens")));
        return total + parcela;
    }

    [[noreturn]] void recusar(const QString& motivo) const
    {
        throw ECompraRecusada(Motivo::ValorInvalido,
                              FOnde + QStringLiteral("\r\n") + motivo + QStringLiteral(".\r\n") + kNaoImportada);
    }

private:
    QString acima(const QString& campo, const QString& valor) const
    {
        return QStringLiteral("%1 (%2) acima do que o sistema guarda (até %3)").arg(campo, valor, limiteTexto());
    }
    QString FOnde;
};

QString dinheiro(Money m)
{
    return m.format(2);
}

// What an item's vProd may differ from qCom x vUnCom: the layout writes vProd with two
// decimals, so a product of a unit price of up to ten decimals is rounded (or cut) to the
// centavo.
const Money kToleranciaItem = Money::fromCents(1);
// What a total may differ from the sum it stands for: one centavo.
const Money kToleranciaTotal = Money::fromCents(1);

bool difere(Money a, Money b, Money tolerancia)
{
    return (a - b).abs() > tolerancia;
}

// The operation of an item: a CFOP that a supplier's note to this shop carries, an exit of the
// supplier (5xxx within the state, 6xxx between states). An exit abroad (7xxx) has no addressee
// here, and an entry (1xxx to 3xxx) is the emitter's own. A code of that form that the shipped
// CFOP table lacks is kept in AForaDaTabela (the table may be older than the code): whether the
// note may carry it is decided with its authorisation (conferirTabelas).
void conferirCFOP(const QString& texto, const ConferenciaValores& c, const QString& item, QStringList& foraDaTabela)
{
    const QString cfop = texto.trimmed();
    const int codigo = zorv::isDigits(cfop, 4) ? cfop.toInt() : 0;
    const QString descricao = codigo > 0 ? zorv::fiscal::FiscalTables::cfopDescription(codigo) : QString();
    const int digito = codigo / 1000;
    const bool saida = digito == 5 || digito == 6;
    if (descricao.isEmpty() && !saida) c.recusar(QStringLiteral("CFOP %1 não consta da tabela oficial de CFOP").arg(cfop));
    if (!saida)
        c.recusar(QStringLiteral("CFOP %1 (%2) não é uma operação que a nota de um fornecedor para esta loja traga: a venda "
                                 "ou remessa do fornecedor é uma saída (5xxx dentro do estado, 6xxx entre estados)")
                      .arg(cfop, descricao));
    if (descricao.isEmpty()) foraDaTabela << QStringLiteral("%1: CFOP %2").arg(item, cfop);
}

// The sums of the items' figures that the totals stand for.
struct SomasItens {
    Money vProd; // of the items that make up the total (indTot 1)
    Money vProdTodos;
    Money vProdMercadorias; // of the items of goods (no ISSQN) that make up the total
    Money vServ; // vProd of the items of service (ISSQN)
    int servicos = 0;
    Money vDesc, vFrete, vSeg, vOutro, vST, vFCPST, vII, vIPI, vIPIDevol, vIS;
};

// An item's tax value against its base and rate: the value the layout gives (base x rate / 100
// to the centavo) may differ by the centavo of the emitter's rounding.
const Money kToleranciaImposto = Money::fromCents(1);

// A tax the item charges on top of its price (and so in vNF and in the instalments): the
// IPI by its base and rate (or by its quantity and the value per unit), the ICMS-ST by its base
// and rate less the item's own ICMS (which the ST value deducts; where the group does not carry
// it, no more than the base at the rate), the FCP-ST by its base and rate.
void conferirImpostosItem(const zorv::fiscal::Det& det, ConferenciaValores& c)
{
    if (det.imposto.IPI) {
        const auto& t = det.imposto.IPI->tax;
        const Money vIPI = c.valor(t.vIPI, QStringLiteral("IPI (vIPI)"));
        if (!t.vBC.isNull() || !t.pIPI.isNull()) {
            const Money vBC = c.valor(t.vBC, QStringLiteral("IPI (vBC)"));
            const Money pIPI = c.valor(t.pIPI, QStringLiteral("IPI (pIPI)"));
            const Money esperado = vBC.percent(pIPI, 2);
            if (difere(vIPI, esperado, kToleranciaImposto))
                c.recusar(QStringLiteral("IPI (vIPI) %1 difere da base %2 à alíquota de %3% (%4)")
                              .arg(dinheiro(vIPI), dinheiro(vBC), t.pIPI.text(), dinheiro(esperado)));
        } else if (!t.qUnid.isNull() || !t.vUnid.isNull()) {
            const Money esperado = c.produto(t.qUnid, t.vUnid, QStringLiteral("IPI (qUnid x vUnid)")).rounded(2);
            if (difere(vIPI, esperado, kToleranciaImposto))
                c.recusar(QStringLiteral("IPI (vIPI) %1 difere da quantidade %2 ao valor por unidade %3 (%4)")
                              .arg(dinheiro(vIPI), t.qUnid.text(), t.vUnid.text(), dinheiro(esperado)));
        } else if (vIPI > Money()) {
            c.recusar(QStringLiteral("IPI (vIPI) %1 sem base de cálculo nem quantidade tributada").arg(dinheiro(vIPI)));
        }
    }
    if (!det.imposto.ICMS) return;
    const auto& i = *det.imposto.ICMS;
    const Money vICMSST = c.valor(i.vICMSST, QStringLiteral("ICMS (vICMSST)"));
    if (!i.vICMSST.isNull()) {
        const Money vBCST = c.valor(i.vBCST, QStringLiteral("ICMS (vBCST)"));
        const Money pICMSST = c.valor(i.pICMSST, QStringLiteral("ICMS (pICMSST)"));
        const Money cheio = vBCST.percent(pICMSST, 2);
        // The own ICMS the ST deducts, where the group carries it.
        const bool proprio = !i.vICMS.isNull() && !i.vBC.isNull();
        const Money esperado = proprio ? std::max(Money(), cheio - c.valor(i.vICMS, QStringLiteral("ICMS (vICMS)"))) : cheio;
        if (proprio ? difere(vICMSST, esperado, kToleranciaImposto) : vICMSST > esperado + kToleranciaImposto)
            c.recusar(QStringLiteral("ICMS-ST (vICMSST) %1 difere da base %2 à alíquota de %3%%4 (%5)")
                          .arg(dinheiro(vICMSST), dinheiro(vBCST), i.pICMSST.text(),
                               proprio ? QStringLiteral(" menos o ICMS próprio %1").arg(dinheiro(i.vICMS.toMoney())) : QString(),
                               proprio ? dinheiro(esperado) : QStringLiteral("até ") + dinheiro(esperado)));
    }
    const Money vFCPST = c.valor(i.vFCPST, QStringLiteral("ICMS (vFCPST)"));
    if (!i.vFCPST.isNull() && (!i.pFCPST.isNull() || vFCPST > Money())) {
        const bool temBase = !i.vBCFCPST.isNull();
        const Money base = c.valor(temBase ? i.vBCFCPST : i.vBCST, QStringLiteral("ICMS (vBCFCPST)"));
        const Money esperado = base.percent(c.valor(i.pFCPST, QStringLiteral("ICMS (pFCPST)")), 2);
        if (temBase ? difere(vFCPST, esperado, kToleranciaImposto) : vFCPST > esperado + kToleranciaImposto)
            c.recusar(QStringLiteral("FCP-ST (vFCPST) %1 difere da base %2 à alíquota de %3% (%4)")
                          .arg(dinheiro(vFCPST), dinheiro(base), i.pFCPST.text(), dinheiro(esperado)));
    }
}

// What the checks of the figures found that the rest of the import needs.
struct ConferidoValores {
    QStringList cfopsForaDaTabela; // "Item n - Produto: ...: CFOP nnnn", codes the shipped table lacks
};

// Every figure the import stores, and those it adds up, checked before anything is written:
// each a number the columns hold and not negative, each item's quantity above zero (a
// complementary note, finNFe 2, may complement a value or a tax with items of quantity zero)
// and its vProd the product of qCom and vUnCom, its IPI, ICMS-ST and FCP-ST what their bases
// and rates give, its operation one a supplier's note carries; each total the sum of the
// items' figures (freight, insurance, discount and other costs included: a figure only in the
// total is in no item's cost), the services of ISSQNtot only with items of service, vNF the
// sum of what makes it up (zorv::fiscal::noteValue, the rule of the notes this program issues:
// the selective tax IS in it), vNFTot (a note of the tax reform, whose IBS and CBS are charged
// on top of vNF) vNF plus the note's IBS and CBS, and the instalments no more than what the note
// charges (TImportacaoNFeEntrada::ValorAPagar). The refusal names the item or the part of the
// note, and the figure.
ConferidoValores conferirValores(const zorv::fiscal::InfNFe& inf)
{
    ConferenciaValores c;
    ConferidoValores r;
    SomasItens soma;
    const bool complementar = inf.ide.finNFe.trimmed() == u"2";
    for (std::size_t i = 0; i < inf.det.size(); ++i) {
        const auto& det = inf.det[i];
        const auto& p = det.prod;
        c.item(int(i) + 1, p.xProd);
        const Money q = c.valor(p.qCom, QStringLiteral("Quantidade (qCom)"));
        if (q < Money() || (q.isZero() && !complementar))
            c.recusar(QStringLiteral("Quantidade (qCom) %1: deve ser maior que zero").arg(p.qCom.text()));
        c.valor(p.vUnCom, QStringLiteral("Valor unitário (vUnCom)"));
        const Money vProd = c.valor(p.vProd, QStringLiteral("Valor do produto (vProd)"));
        const Money total = c.produto(p.vUnCom, p.qCom, QStringLiteral("Valor total (vUnCom x qCom)"));
        // A complement of value or tax (quantity zero) carries the value in vProd alone.
        if (!q.isZero() && difere(vProd, total, kToleranciaItem))
            c.recusar(QStringLiteral("Valor do produto (vProd) %1 difere de qCom x vUnCom (%2 x %3 = %4)")
                          .arg(dinheiro(vProd), p.qCom.text(), p.vUnCom.text(), total.format(4)));
        conferirCFOP(p.CFOP, c, QStringLiteral("Item %1 - Produto: %2").arg(i + 1).arg(p.xProd.trimmed()), r.cfopsForaDaTabela);
        const bool servico = det.imposto.ISSQN.has_value();
        soma.vProdTodos = c.somar(soma.vProdTodos, vProd, QStringLiteral("Soma dos valores dos produtos"));
        if (p.indTot.trimmed() != u"0") {
            soma.vProd = c.somar(soma.vProd, vProd, QStringLiteral("Soma dos valores dos produtos"));
            if (!servico) soma.vProdMercadorias += vProd;
        }
        if (servico) {
            ++soma.servicos;
            soma.vServ = c.somar(soma.vServ, vProd, QStringLiteral("Soma dos serviços"));
        }
        soma.vDesc =
            c.somar(soma.vDesc, c.valor(p.vDesc, QStringLiteral("Desconto (vDesc)")), QStringLiteral("Soma dos descontos"));
        soma.vFrete =
            c.somar(soma.vFrete, c.valor(p.vFrete, QStringLiteral("Frete (vFrete)")), QStringLiteral("Soma dos fretes"));
        soma.vSeg = c.somar(soma.vSeg, c.valor(p.vSeg, QStringLiteral("Seguro (vSeg)")), QStringLiteral("Soma dos seguros"));
        soma.vOutro = c.somar(soma.vOutro, c.valor(p.vOutro, QStringLiteral("Outras despesas (vOutro)")),
                              QStringLiteral("Soma das outras despesas"));
        for (const auto& l : p.rastro) c.valor(l.qLote, QStringLiteral("Quantidade do lote (qLote)"));
        conferirImpostosItem(det, c);
        if (det.imposto.ICMS) {
            const auto& t = *det.imposto.ICMS;
            soma.vST = c.somar(soma.vST, t.vICMSST.isNull() ? Money() : t.vICMSST.toMoney(), QStringLiteral("Soma do ICMS-ST"));
            soma.vFCPST =
                c.somar(soma.vFCPST, t.vFCPST.isNull() ? Money() : t.vFCPST.toMoney(), QStringLiteral("Soma do FCP-ST"));
            const std::pair<const Decimal*, const char*> icms[] = {{&t.vBC, "vBC"},
                                                                   {&t.pICMS, "pICMS"},
                                                                   {&t.vICMS, "vICMS"},
                                                                   {&t.pRedBCST, "pRedBCST"},
                                                                   {&t.vBCST, "vBCST"},
                                                                   {&t.pICMSST, "pICMSST"},
                                                                   {&t.pST, "pST"},
                                                                   {&t.vBCSTRet, "vBCSTRet"},
                                                                   {&t.vICMSSTRet, "vICMSSTRet"},
                                                                   {&t.vICMSSubstituto, "vICMSSubstituto"},
                                                                   {&t.pRedBCEfet, "pRedBCEfet"},
                                                                   {&t.vBCEfet, "vBCEfet"},
                                                                   {&t.pICMSEfet, "pICMSEfet"},
                                                                   {&t.vICMSEfet, "vICMSEfet"}};
            for (const auto& [v, nome] : icms) c.valor(*v, QStringLiteral("ICMS (%1)").arg(QLatin1String(nome)));
        }
        if (det.imposto.ii)
            soma.vII = c.somar(soma.vII, c.valor(det.imposto.ii->vII, QStringLiteral("Imposto de importação (vII)")),
                               QStringLiteral("Soma do imposto de importação"));
        if (det.impostoDevol)
            soma.vIPIDevol =
                c.somar(soma.vIPIDevol, c.valor(det.impostoDevol->IPI.vIPIDevol, QStringLiteral("IPI devolvido (vIPIDevol)")),
                        QStringLiteral("Soma do IPI devolvido"));
        if (det.imposto.IPI)
            soma.vIPI = c.somar(soma.vIPI, det.imposto.IPI->tax.vIPI.isNull() ? Money() : det.imposto.IPI->tax.vIPI.toMoney(),
                                QStringLiteral("Soma do IPI"));
        if (det.imposto.IS)
            soma.vIS = c.somar(soma.vIS, c.valor(det.imposto.IS->vIS, QStringLiteral("Imposto Seletivo (vIS)")),
                               QStringLiteral("Soma do Imposto Seletivo"));
    }

    c.parte(QStringLiteral("Totais da NF-e"));
    const auto& t = inf.total.ICMSTot;
    zorv::fiscal::NoteValueParts partes;
    partes.vProd = c.valor(t.vProd, QStringLiteral("Valor dos produtos (vProd)"));
    partes.vDesc = c.valor(t.vDesc, QStringLiteral("Desconto (vDesc)"));
    partes.vST = c.valor(t.vST, QStringLiteral("ICMS-ST (vST)"));
    partes.vFCPST = c.valor(t.vFCPST, QStringLiteral("FCP-ST (vFCPST)"));
    partes.vFrete = c.valor(t.vFrete, QStringLiteral("Frete (vFrete)"));
    partes.vSeg = c.valor(t.vSeg, QStringLiteral("Seguro (vSeg)"));
    partes.vOutro = c.valor(t.vOutro, QStringLiteral("Outras despesas (vOutro)"));
    partes.vII = c.valor(t.vII, QStringLiteral("Imposto de importação (vII)"));
    partes.vIPI = c.valor(t.vIPI, QStringLiteral("IPI (vIPI)"));
    partes.vIPIDevol = c.valor(t.vIPIDevol, QStringLiteral("IPI devolvido (vIPIDevol)"));
    const Money vICMSDeson = c.valor(t.vICMSDeson, QStringLiteral("ICMS desonerado (vICMSDeson)"));
    const Money vNF = c.valor(t.vNF, QStringLiteral("Valor total da NF-e (vNF)"));
    partes.vServ = inf.total.ISSQNtot ? c.valor(inf.total.ISSQNtot->vServ, QStringLiteral("Serviços (ISSQNtot/vServ)")) : Money();
    partes.vIS = inf.total.ISTot ? c.valor(inf.total.ISTot->vIS, QStringLiteral("Imposto Seletivo (ISTot/vIS)")) : Money();

    // Each total is the sum of the items' figures.
    const auto somaDosItens = [&](const char* campo, Money totalNota, Money somaItens,
                                  std::initializer_list<Money> alternativas = {}) {
        if (!difere(totalNota, somaItens, kToleranciaTotal)) return;
        for (const Money a : alternativas)
            if (!difere(totalNota, a, kToleranciaTotal)) return;
        c.recusar(QStringLiteral("%1 %2 difere da soma dos itens (%3)")
                      .arg(QLatin1String(campo), dinheiro(totalNota), dinheiro(somaItens)));
    };
    somaDosItens("Valor dos produtos (vProd)", partes.vProd, soma.vProd, {soma.vProdTodos, soma.vProdMercadorias});
    somaDosItens("Desconto (vDesc)", partes.vDesc, soma.vDesc);
    somaDosItens("Frete (vFrete)", partes.vFrete, soma.vFrete);
    somaDosItens("Seguro (vSeg)", partes.vSeg, soma.vSeg);
    somaDosItens("Outras despesas (vOutro)", partes.vOutro, soma.vOutro);
    somaDosItens("ICMS-ST (vST)", partes.vST, soma.vST);
    somaDosItens("FCP-ST (vFCPST)", partes.vFCPST, soma.vFCPST);
    somaDosItens("Imposto de importação (vII)", partes.vII, soma.vII);
    somaDosItens("IPI (vIPI)", partes.vIPI, soma.vIPI);
    somaDosItens("IPI devolvido (vIPIDevol)", partes.vIPIDevol, soma.vIPIDevol);
    somaDosItens("Imposto Seletivo (ISTot/vIS)", partes.vIS, soma.vIS);
    // The services of the note are its items of service (ISSQN): none, no services.
    if (partes.vServ > Money() && soma.servicos == 0)
        c.recusar(QStringLiteral("Serviços (ISSQNtot/vServ) %1 sem nenhum item de serviço (ISSQN) na nota")
                      .arg(dinheiro(partes.vServ)));
    if (partes.vServ > Money()) somaDosItens("Serviços (ISSQNtot/vServ)", partes.vServ, soma.vServ);

    // vNF: the products less the discounts, plus what the buyer pays besides them, by the rule
    // of the notes this program issues (less the ICMS relieved when the emitter deducts it).
    Money esperado = zorv::fiscal::noteValue(partes, zorv::fiscal::kSelectiveTaxInNF);
    partes.vICMSDeson = vICMSDeson;
    const Money semDesonerado = zorv::fiscal::noteValue(partes, zorv::fiscal::kSelectiveTaxInNF);
    if (difere(vNF, esperado, kToleranciaTotal) && difere(vNF, semDesonerado, kToleranciaTotal))
        c.recusar(QStringLiteral("Valor total da NF-e (vNF) %1 difere de vProd - vDesc + vST + vFCPST + vFrete + vSeg + vOutro + "
                                 "vII + vIPI + vIPIDevol%2 (%3)")
                      .arg(dinheiro(vNF),
                           QString(partes.vServ > Money() ? QStringLiteral(" + vServ") : QString())
                               + (partes.vIS > Money() ? QStringLiteral(" + vIS") : QString()),
                           dinheiro(esperado)));

    // vNFTot: vNF with the IBS and the CBS charged on top of it (their monophasic amounts, of
    // fuels, too, by either reading of the layout).
    const bool temTotalComTributos = !inf.total.vNFTot.isNull();
    const Money vNFTot =
        temTotalComTributos ? c.valor(inf.total.vNFTot, QStringLiteral("Valor total da NF-e com IBS e CBS (vNFTot)")) : vNF;
    if (temTotalComTributos) {
        Money tributos, monofasicos;
        if (const auto& r = inf.total.IBSCBSTot) {
            if (r->gIBS) tributos += c.valor(r->gIBS->vIBS, QStringLiteral("IBS (IBSCBSTot/vIBS)"));
            if (r->gCBS) tributos += c.valor(r->gCBS->vCBS, QStringLiteral("CBS (IBSCBSTot/vCBS)"));
            if (r->gMono)
                monofasicos = c.valor(r->gMono->vIBSMono, QStringLiteral("IBS monofásico (vIBSMono)"))
                              + c.valor(r->gMono->vCBSMono, QStringLiteral("CBS monofásica (vCBSMono)"));
        }
        const Money comTributos = vNF + tributos;
        if (difere(vNFTot, comTributos, kToleranciaTotal)
            && (monofasicos.isZero() || difere(vNFTot, comTributos + monofasicos, kToleranciaTotal)))
            c.recusar(QStringLiteral("Valor total da NF-e com IBS e CBS (vNFTot) %1 difere de vNF + IBS + CBS (%2)")
                          .arg(dinheiro(vNFTot), dinheiro(comTributos)));
    }

    if (inf.cobr) {
        Money parcelas;
        for (const auto& dup : inf.cobr->dup) {
            c.parte(QStringLiteral("Fatura %1").arg(dup.nDup.trimmed()));
            parcelas = c.somar(parcelas, c.valor(dup.vDup, QStringLiteral("Valor da parcela (vDup)")),
                               QStringLiteral("Soma das parcelas"));
        }
        c.parte(QStringLiteral("Faturas da NF-e (cobr/dup)"));
        if (parcelas > vNFTot)
            c.recusar((temTotalComTributos ? QStringLiteral("As parcelas somam %1, mais que o valor total da NF-e com IBS e CBS "
                                                            "(vNFTot) %2")
                                           : QStringLiteral("As parcelas somam %1, mais que o valor total da NF-e (vNF) %2"))
                          .arg(dinheiro(parcelas), dinheiro(vNFTot)));
    }
    return r;
}

// The date until which the shipped CFOP table was in force, as the user is told it.
QString dataTabelaCFOP()
{
    return zorv::fiscal::FiscalTables::cfopTableInForceUntil().toString(QStringLiteral("dd.MM.yyyy"));
}

// What the checks against the tables found that the import may go on with.
struct ConferidoTabelas {
    QStringList avisos;
};

// The checks that need the database or the note's authorisation, before the user is asked to
// trust the note and again before anything is written: each item's NCM is one of the NCM table
// (CAD_NCM) or "00", which the layout gives to an item that is not goods (a service, a credit
// transfer), the refusal saying what to do; a CFOP the shipped table lacks is taken only on a
// note whose authorisation was verified (the authority accepted it; the table may be older than
// the code), with a warning naming the table's date.
ConferidoTabelas conferirTabelas(Connection& conexao, const zorv::fiscal::InfNFe& inf, const QStringList& foraDaTabela,
                                 bool autorizada)
{
    ConferidoTabelas r;
    ConferenciaValores c;
    QHash<QString, bool> conhecidos; // each code asked once
    Query q(conexao, QStringLiteral("SELECT COUNT(*) FROM CAD_NCM WHERE CODIGO = :NCM"));
    for (std::size_t i = 0; i < inf.det.size(); ++i) {
        const QString ncm = inf.det[i].prod.NCM.trimmed();
        if (ncm == u"00") continue;
        auto it = conhecidos.find(ncm);
        if (it == conhecidos.end()) {
            bool existe = false;
            if (zorv::isDigits(ncm, 8)) {
                q.bind(QStringLiteral("NCM"), ncm).exec();
                existe = q.hasRow() && q.value(0).toInt() > 0;
            }
            it = conhecidos.insert(ncm, existe);
        }
        if (it.value()) continue;
        c.item(int(i) + 1, inf.det[i].prod.xProd);
        c.recusar(QStringLiteral("NCM %1 não consta da tabela NCM do sistema. Importe a tabela IBPT e atualize os NCM (\"F7 | "
                                 "Atualizar NCM\" no cadastro de NCM), ou cadastre o código %1 no cadastro de NCM, e importe "
                                 "a nota de novo")
                      .arg(ncm));
    }
    if (!foraDaTabela.isEmpty()) {
        const QString data = dataTabelaCFOP();
        if (!autorizada) {
            c.parte(foraDaTabela.first());
            c.recusar(QStringLiteral("O CFOP não consta da tabela de CFOP do sistema (a tabela em vigor até %1), e a "
                                     "autorização da NF-e pela SEFAZ não foi comprovada")
                          .arg(data));
        }
        for (const QString& item : foraDaTabela)
            r.avisos << QStringLiteral("%1 não consta da tabela de CFOP do sistema (a tabela em vigor até %2); aceito porque a "
                                       "autorização da NF-e pela SEFAZ foi comprovada.")
                            .arg(item, data);
    }
    return r;
}

// ---- the authorisation ------------------------------------------------------------------------

// The hosts of the authorities' web services (the shipped table), whose certificates sign
// their protocols; read once. Empty when the table cannot be read: then no protocol is
// verified.
const QStringList& servidoresSefaz()
{
    static const QStringList hosts = [] {
        try {
            return zorv::fiscal::ws::WebServiceTable::load(zorv::fiscal::ws::WebServiceTable::defaultDir()).hosts();
        } catch (const std::exception&) {
            return QStringList();
        }
    }();
    return hosts;
}

// The protocol the file carries: of the note's key, of its content (digVal against the digest
// recomputed from the document), signed by the authority, and of authorisation.
TAutorizacaoNFe avaliarProtocolo(const zorv::fiscal::XmlDoc& xml, const TNotaEntrada& nota, const TContextoCompra& contexto)
{
    TAutorizacaoNFe a;
    const zorv::fiscal::InfProt& p = nota.Documento.protNFe.infProt;
    if (p.cStat.trimmed().isEmpty() && p.chNFe.trimmed().isEmpty() && p.nProt.trimmed().isEmpty()) {
        a.Situacao = TSituacaoAutorizacao::SemProtocolo;
        a.Motivo = QStringLiteral("O arquivo não traz o protocolo de autorização da SEFAZ (protNFe).");
        return a;
    }
    const int cStat = p.cStat.trimmed().toInt();
    a.Protocolo = p.nProt.trimmed();
    a.Recebimento = p.dhRecbto.trimmed();
    a.Situacao = TSituacaoAutorizacao::ProtocoloInvalido;
    if (p.chNFe.trimmed() != nota.Chave) {
        a.Motivo = QStringLiteral("O protocolo de autorização é de outra chave (%1).").arg(p.chNFe.trimmed());
        return a;
    }
    if (nota.Digest.isEmpty() || p.digVal.trimmed() != nota.Digest) {
        a.Motivo = QStringLiteral("O protocolo de autorização não corresponde ao conteúdo da NF-e (o resumo digVal do "
                                  "protocolo não é o do documento).");
        return a;
    }
    // Who wrote it: only the authority's signature makes it a protocol.
    zorv::fiscal::ProtocolSignatureCheck assinatura;
    try {
        zorv::fiscal::ChainSources fontes;
        fontes.roots = contexto.Autoridades;
        fontes.fetch = contexto.BuscarAutoridades;
        assinatura = zorv::fiscal::verifyProtocolSignature(xml, fontes, servidoresSefaz(), momentoAssinatura(a.Recebimento));
    } catch (const std::exception& e) {
        assinatura.problem = QStringLiteral("Não foi possível verificar a assinatura do protocolo: %1").arg(zorv::messageOf(e));
    }
    if (!assinatura.verified) {
        a.Situacao = TSituacaoAutorizacao::NaoVerificada;
        a.Motivo = QStringLiteral("O protocolo de autorização (%1: %2) não pôde ser verificado: %3")
                       .arg(p.cStat.trimmed(), p.xMotivo.trimmed(), assinatura.problem);
        return a;
    }
    if (zorv::fiscal::ws::isAuthorisedStatus(cStat)) {
        a.Situacao = TSituacaoAutorizacao::Autorizada;
        a.Motivo = QStringLiteral("Autorizada pela SEFAZ: protocolo %1 de %2.").arg(a.Protocolo, a.Recebimento);
    } else if (zorv::fiscal::ws::isDeniedStatus(cStat)) {
        a.Situacao = TSituacaoAutorizacao::Denegada;
        a.Motivo = QStringLiteral("Uso denegado pela SEFAZ (%1: %2).").arg(cStat).arg(p.xMotivo.trimmed());
    } else
        a.Motivo = QStringLiteral("O protocolo não é de autorização (%1: %2).").arg(p.cStat.trimmed(), p.xMotivo.trimmed());
    return a;
}

// A note off the official schema (nfe_v4.00.xsd, or procNFe_v4.00.xsd for an nfeProc) is
// refused with the schema's first findings.
void conferirSchema(const zorv::fiscal::XmlDoc& doc, bool soNFe, const QString& invalido)
{
    const QString schema = soNFe ? QStringLiteral("nfe_v4.00.xsd") : QStringLiteral("procNFe_v4.00.xsd");
    const QList<zorv::fiscal::SchemaAlert> alertas = zorv::fiscal::SchemaValidator::validate(doc.get(), schema);
    if (alertas.isEmpty()) return;
    QStringList linhas;
    for (qsizetype i = 0; i < alertas.size() && i < 10; ++i) linhas << alertas[i].format();
    if (alertas.size() > 10) linhas << QStringLiteral("(e mais %1)").arg(alertas.size() - 10);
    recusar(Motivo::ArquivoInvalido, invalido
                                         + QStringLiteral("\r\nO XML não segue o schema oficial da NF-e (%1):\r\n").arg(schema)
                                         + linhas.join(QStringLiteral("\r\n")));
}

TNotaEntrada lerNota(const QByteArray& xml, const TContextoCompra& contexto, const QString& origem, const QString& invalido)
{
    TNotaEntrada nota;
    nota.Arquivo = origem;
    // Parsed once: read, and its signatures verified on the same tree.
    zorv::fiscal::XmlDoc doc;
    try {
        doc = zorv::fiscal::XmlDoc::parse(xml);
        const auto tipo = zorv::fiscal::NFeXml::kindOf(doc.root());
        if (tipo != zorv::fiscal::DocumentKind::NFe && tipo != zorv::fiscal::DocumentKind::NFeProc)
            recusar(Motivo::NaoENFe, QStringLiteral("Arquivo não é uma NF-e. Processo cancelado."));
        // The official schema first: nothing off it is read, nor has its signature checked.
        conferirSchema(doc, tipo == zorv::fiscal::DocumentKind::NFe, invalido);
        nota.Documento = zorv::fiscal::NFeXml::readNFeProc(doc.root());
    } catch (const ECompraRecusada&) {
        throw;
    } catch (const std::exception& e) {
        recusar(Motivo::ArquivoInvalido, invalido + QStringLiteral("\r\n") + zorv::messageOf(e));
    }
    const QString id = nota.Inf().Id.trimmed();
    if (id.left(3).toLower() != QLatin1String("nfe"))
        recusar(Motivo::NaoENFe, QStringLiteral("Arquivo não é uma NF-e. Processo cancelado."));
    nota.Chave = id.mid(3, 44);
    if (nota.Chave.size() != 44)
        recusar(Motivo::ArquivoInvalido,
                invalido + QStringLiteral("\r\nA chave de acesso do Id \"%1\" não tem 44 caracteres.").arg(id));
    conferirDestinatario(nota.Inf(), contexto);
    nota.CFOPsForaDaTabela = conferirValores(nota.Inf()).cfopsForaDaTabela;
    QString resumo;
    nota.Assinatura = avaliarAssinatura(doc, contexto, nota.Inf().ide.dhEmi, resumo);
    try {
        // The signature's verification recomputed it already when it held.
        nota.Digest = !resumo.isEmpty() ? resumo : zorv::fiscal::elementDigest(xml, id);
    } catch (const std::exception&) {
        nota.Digest.clear(); // no digest: no protocol matches
    }
    nota.Autorizacao = avaliarProtocolo(doc, nota, contexto);
    return nota;
}

QByteArray lerBytes(const QString& arquivo, const QString& invalido)
{
    try {
        return zorv::fiscal::XmlDoc::readFile(arquivo);
    } catch (const std::exception& e) {
        recusar(Motivo::ArquivoInvalido, invalido + QStringLiteral("\r\n") + zorv::messageOf(e));
    }
}

const QString kXmlInvalido = QStringLiteral("Arquivo XML Inválido");
const QString kNFeInvalida = QStringLiteral("Arquivo NF-e Inválido");

// ---- writing --------------------------------------------------------------------------------

int compraDaChave(Connection& c, const QString& chave)
{
    const Value v = c.scalar(QStringLiteral("SELECT FIRST 1 CODIGO FROM COMPRAS WHERE NULLIF(TRIM(CHAVE_NFE), '') = :CHAVE"),
                             {{QStringLiteral("CHAVE"), chave}});
    return v.isNull() ? 0 : v.toInt();
}

// The note is in the company's purchases already: the file import points at "Procurar", the
// key import (a note fetched from the authority) says only that.
QString jaImportada(const TNotaEntrada& nota)
{
    return nota.PorChave ? QStringLiteral("Nota Fiscal ja foi importada.")
                         : QStringLiteral("Nota Fiscal ja foi importada. Clique no botão \"Procurar\"");
}

// The register's row of a document (CAD_FORNECEDOR or CAD_TRANSPORTADORA) by its characters,
// whatever mask it was stored with; 0 when none.
int codigoPorDocumento(Connection& c, const QString& tabela, const QString& documento)
{
    const QString chars = alfanumericos(documento);
    if (chars.isEmpty()) return 0;
    const Value v = c.scalar(QStringLiteral("SELECT FIRST 1 CODIGO FROM %1 WHERE UPPER(REPLACE(REPLACE(REPLACE(REPLACE("
                                            "CPF_CNPJ, '.', ''), '/', ''), '-', ''), ' ', '')) = :DOC ORDER BY CODIGO")
                                 .arg(tabela),
                             {{QStringLiteral("DOC"), chars}});
    return v.isNull() ? 0 : v.toInt();
}

int inserirFornecedor(Connection& c, const TContextoCompra& contexto, const zorv::fiscal::InfNFe& inf, int transportadora)
{
    const auto& e = inf.emitente;
    const auto& end = e.enderEmit;
    const QString documento = !e.CNPJ.isEmpty() ? e.CNPJ : e.CPF;
    Query q(c, QStringLiteral(
                   "INSERT INTO CAD_FORNECEDOR (DATA_CADASTRO, CPF_CNPJ, RG_IE, TIPO, NOME, NOME_FANTASIA, FONE, END_ENDERECO, "
                   "END_NUMERO, END_COMPLEMENTO, END_BAIRRO, END_CEP, END_IDCIDADE, END_IDUF, END_CIDADE, END_UF, "
                   "IDTRANSPORTADORA) VALUES (:DATA, :CPF_CNPJ, :RG_IE, :TIPO, :NOME, :NOME_FANTASIA, :FONE, :ENDERECO, "
                   ":NUMERO, :COMPLEMENTO, :BAIRRO, :CEP, :IDCIDADE, :CODIGOUF, :NOMECIDADE, :UF, :TRANSPORTADORA) "
                   "RETURNING CODIGO"));
    q.bind(QStringLiteral("DATA"), contexto.DataEntrada())
        .bind(QStringLiteral("CPF_CNPJ"), TImportacaoNFeEntrada::FormatarDocumento(documento))
        .bind(QStringLiteral("RG_IE"), textoOuNulo(e.IE))
        .bind(QStringLiteral("TIPO"), e.CNPJ.isEmpty() && !e.CPF.isEmpty() ? QStringLiteral("F") : QStringLiteral("J"))
        .bind(QStringLiteral("NOME"), e.xNome.trimmed())
        .bind(QStringLiteral("NOME_FANTASIA"), QString())
        .bind(QStringLiteral("FONE"), textoOuNulo(end.fone))
        .bind(QStringLiteral("ENDERECO"), textoOuNulo(end.xLgr))
        .bind(QStringLiteral("NUMERO"), textoOuNulo(end.nro))
        .bind(QStringLiteral("COMPLEMENTO"), textoOuNulo(end.xCpl))
        .bind(QStringLiteral("BAIRRO"), textoOuNulo(end.xBairro))
        .bind(QStringLiteral("CEP"), textoOuNulo(end.CEP))
        .bind(QStringLiteral("IDCIDADE"), numeroOu(end.cMun, 0))
        .bind(QStringLiteral("CODIGOUF"), numeroOu(inf.ide.cUF, 0))
        .bind(QStringLiteral("NOMECIDADE"), textoOuNulo(end.xMun))
        .bind(QStringLiteral("UF"), textoOuNulo(end.UF))
        .bind(QStringLiteral("TRANSPORTADORA"), transportadora > 0 ? Value(transportadora) : Value());
    q.exec();
    return q.value(0).toInt();
}

// The product of the supplier that carries this supplier's code, in the company.
struct ProdutoDoFornecedor {
    int codigo = 0;
    QString referencia;
    Money margem;
    Money preco;
    Money fracao;
};

const QString kColunasItem = QStringLiteral(
    "CODIGO, FORNECEDOR, NOTAFISCAL, MODELO, SERIE, DATA, DATAENTRADA, IDPRODUTO, ASSOCIAR_AUTO, PRODUTO, CODPRODFOR, "
    "DESCRICAO, DESCPRODFOR, UND, QUANTIDADE, CEAN, VL_UNITARIO, DESCONTO_VLR, VL_TOTAL, PFRETE_VALOR, PFRETE, LOTE, "
    "LOTE_QTD, VALIDADE, LOT_FAB, ICMS_BASECALCULO, ICMS, ICMS_VALOR, IPI_BASECALCULO, IPI, IPI_VALOR, PICMS, VICMS, "
    "PREDBCST, VBCST, PICMSST, VICMSST, PST, VBCSTRET, VICMSSTRET, VICMSSUBSTITUTO, PREDBCEFET, VBCEFET, PICMSEFET, "
    "VICMSEFET, IDNCM, IDCEST, IDCSTORIGEM, IDCSTICMS, IDCSOSNICMS, IDANP, IDCSTIPI, IDCSTCOFINS, IDCSTPIS, INDESCALA, "
    "CFOP, CFOP_ENTRADA, MG_LUCRO, PRC_VENDA, QTDE_FRACIONADO, VLR_FRACIONADO, QTD_SALDO, CFOP_NOTA, MOVIMENTA_ESTOQUE");

QString marcadores(const QString& colunas)
{
    QStringList m;
    for (const QString& c : colunas.split(u',')) m << QLatin1Char(':') + c.trimmed();
    return m.join(QStringLiteral(", "));
}

} // namespace

// ---------------------------------------------------------------------------------------------

QString TAssinaturaNFe::Confianca() const
{
    if (Confiavel()) return QStringLiteral("CONFIAVEL");
    if (CadeiaNaoVerificada()) return QStringLiteral("CADEIA_NAO_VERIFICADA");
    return QStringLiteral("NAO_CONFIAVEL");
}

QString TAssinaturaNFe::Resumo() const
{
    QStringList partes;
    if (Confiavel())
        partes << QStringLiteral("Assinatura digital íntegra, do emitente.")
               << QStringLiteral("Cadeia do certificado verificada até a ICP-Brasil.");
    else if (CadeiaNaoVerificada())
        // The certificate names the emitter, but nobody vouched for it: the words say only
        // that the content holds with it.
        partes << QStringLiteral("Assinatura digital íntegra, porém %1; não se pode afirmar que seja do emitente:")
                      .arg(QString::fromUtf8(zorv::fiscal::ChainNotVerifiedText))
               << ProblemasCadeia.join(QLatin1Char(' '));
    else
        partes << QStringLiteral("Assinatura digital não confiável: %1").arg(Problemas.join(QLatin1Char(' ')));
    if (!Certificado.isEmpty()) partes << QStringLiteral("Certificado: %1").arg(Certificado);
    return partes.join(QLatin1Char(' '));
}

QString TAutorizacaoNFe::Resumo() const
{
    QStringList partes;
    switch (Situacao) {
    case TSituacaoAutorizacao::Autorizada: partes << QStringLiteral("NF-e autorizada."); break;
    case TSituacaoAutorizacao::SemProtocolo: partes << QStringLiteral("NF-e sem protocolo de autorização."); break;
    case TSituacaoAutorizacao::ProtocoloInvalido: partes << QStringLiteral("Protocolo de autorização inválido."); break;
    case TSituacaoAutorizacao::NaoVerificada: partes << QStringLiteral("Protocolo de autorização não verificado."); break;
    case TSituacaoAutorizacao::Denegada: partes << QStringLiteral("NF-e denegada."); break;
    case TSituacaoAutorizacao::Cancelada: partes << QStringLiteral("NF-e cancelada."); break;
    case TSituacaoAutorizacao::Desconhecida: partes << QStringLiteral("NF-e não encontrada na SEFAZ."); break;
    }
    if (!Motivo.isEmpty()) partes << Motivo;
    if (!Consulta.isEmpty()) partes << Consulta;
    return partes.join(QLatin1Char(' '));
}

QStringList TNotaEntrada::Avisos() const
{
    QStringList avisos;
    if (Assinatura.CadeiaNaoVerificada())
        avisos << QStringLiteral("Assinatura digital %1:").arg(QString::fromUtf8(zorv::fiscal::ChainNotVerifiedText))
               << Assinatura.ProblemasCadeia;
    else if (!Assinatura.Confiavel())
        avisos << QStringLiteral("A assinatura digital desta NF-e não é confiável:") << Assinatura.Problemas;
    if (!Autorizacao.Autorizada()) {
        avisos << QStringLiteral("A autorização desta NF-e pela SEFAZ não foi comprovada:");
        // What the authority answered, when it did, says more than the file.
        const bool pelaConsulta =
            Autorizacao.Consultada
            && (Autorizacao.Situacao == TSituacaoAutorizacao::Cancelada || Autorizacao.Situacao == TSituacaoAutorizacao::Denegada
                || Autorizacao.Situacao == TSituacaoAutorizacao::Desconhecida);
        if (!pelaConsulta && !Autorizacao.Motivo.isEmpty()) avisos << Autorizacao.Motivo;
        if (!Autorizacao.Consulta.isEmpty()) avisos << Autorizacao.Consulta;
    }
    return avisos;
}

TNotaEntrada TImportacaoNFeEntrada::LerArquivo(const QString& AArquivo, const TContextoCompra& AContexto)
{
    return lerNota(lerBytes(AArquivo, kXmlInvalido), AContexto, AArquivo, kXmlInvalido);
}

TNotaEntrada TImportacaoNFeEntrada::LerXml(const QByteArray& AXml, const TContextoCompra& AContexto, const QString& AOrigem)
{
    return lerNota(AXml, AContexto, AOrigem, kXmlInvalido);
}

QStringList TImportacaoNFeEntrada::ConferirTabelas(Connection& AConexao, const TNotaEntrada& ANota)
{
    return conferirTabelas(AConexao, ANota.Inf(), ANota.CFOPsForaDaTabela, ANota.Autorizacao.Autorizada()).avisos;
}

Money TImportacaoNFeEntrada::ValorAPagar(const zorv::fiscal::InfNFe& ANota)
{
    return ANota.total.vNFTot.isNull() ? valor(ANota.total.ICMSTot.vNF) : valor(ANota.total.vNFTot);
}

Money TImportacaoNFeEntrada::FreteATransportadora(const zorv::fiscal::InfNFe& ANota)
{
    const Money frete = valor(ANota.total.ICMSTot.vFrete);
    if (frete <= Money() || ANota.transp.modFrete.trimmed() != u"1" || !ANota.cobr || ANota.cobr->dup.empty()) return {};
    Money parcelas;
    for (const auto& dup : ANota.cobr->dup) parcelas += valor(dup.vDup);
    return difere(parcelas, ValorAPagar(ANota) - frete, kToleranciaTotal) ? Money() : frete;
}

std::vector<Money> TImportacaoNFeEntrada::RatearFrete(Money AFrete, const std::vector<Money>& ATotais)
{
    std::vector<Money> partes(ATotais.size());
    if (ATotais.empty() || AFrete.isZero()) return partes;
    Money soma;
    for (const Money& t : ATotais) soma += t;
    Money distribuido;
    for (std::size_t i = 0; i + 1 < ATotais.size(); ++i) {
        partes[i] = soma.isZero() ? zorv::ExactDecimal::quotient(AFrete, Money(int(ATotais.size())), 2)
                                  : Money::mulDiv(AFrete, ATotais[i], soma).rounded(2);
        distribuido += partes[i];
    }
    partes.back() = AFrete - distribuido;
    return partes;
}

QString TImportacaoNFeEntrada::FormatarDocumento(const QString& ADocumento)
{
    const QString chars = alfanumericos(ADocumento);
    if (chars.size() == 14) return zorv::cnpj::format(chars);
    if (chars.size() == 11 && chars.toULongLong() > 0)
        return QStringLiteral("%1.%2.%3-%4").arg(chars.mid(0, 3), chars.mid(3, 3), chars.mid(6, 3), chars.mid(9, 2));
    return ADocumento;
}

QString TImportacaoNFeEntrada::ArquivoDaChave(const QString& ANomeArquivo)
{
    const QString nome = ANomeArquivo.trimmed();
    // The name comes from an answer of the authority: a key of 44 digits, one plain file name.
    if (nome.size() < 44 || !zorv::isDigits(nome.left(44), 44) || !zorv::isPlainFileName(nome)) return {};
    const QString chave = nome.left(44);
    const QString pasta = zorv::DataRoot::path(QStringLiteral("ENTRADA"));
    const QString porEmitente =
        QStringLiteral("%1/%2/20%3/%4/%5").arg(pasta, chave.mid(6, 14), chave.mid(2, 2), chave.mid(4, 2), nome);
    if (QFileInfo(porEmitente).isFile()) return porEmitente;
    const QString direto = pasta + QLatin1Char('/') + nome;
    if (QFileInfo(direto).isFile()) return direto;
    return {};
}

TNotaEntrada TImportacaoNFeEntrada::LerXMLChave(const QString& ANomeArquivo, const TContextoCompra& AContexto)
{
    const QString arquivo = ArquivoDaChave(ANomeArquivo);
    if (arquivo.isEmpty()) recusar(Motivo::ArquivoNaoEncontrado, QStringLiteral("Arquivo XML não encontrado: ") + ANomeArquivo);
    TNotaEntrada nota = lerNota(lerBytes(arquivo, kNFeInvalida), AContexto, arquivo, kNFeInvalida);
    nota.PorChave = true;
    return nota;
}

TResultadoImportacao TImportacaoNFeEntrada::ImportarXMLChave(Connection& AConexao, const TContextoCompra& AContexto,
                                                             const QString& ANomeArquivo,
                                                             const std::function<bool(const TNotaEntrada&)>& AConfirmar)
{
    const TNotaEntrada nota = LerXMLChave(ANomeArquivo, AContexto);
    bool confirmado = !nota.PrecisaConfirmacao();
    if (!confirmado && AConfirmar) confirmado = AConfirmar(nota);
    return Importar(AConexao, AContexto, nota, confirmado);
}

void TImportacaoNFeEntrada::ConferirConsulta(TNotaEntrada& ANota, const zorv::fiscal::ws::QueryResult& AConsulta)
{
    TAutorizacaoNFe& a = ANota.Autorizacao;
    if (!AConsulta.answered()) {
        a.Consultada = false;
        a.Consulta = QStringLiteral("A SEFAZ não pôde ser consultada: %1").arg(AConsulta.error);
        return;
    }
    a.Consultada = true;
    const QString resposta = QStringLiteral("%1 - %2").arg(AConsulta.cStat).arg(AConsulta.xMotivo.trimmed());
    // The content the authority authorised is this document's when its digVal is the digest
    // recomputed from the document (not merely the DigestValue the file carries).
    const QString& digest = ANota.Digest;
    if (AConsulta.cancelled()) {
        a.Situacao = TSituacaoAutorizacao::Cancelada;
        a.Consulta = QStringLiteral("A SEFAZ informa que a NF-e foi cancelada (%1).").arg(resposta);
    } else if (zorv::fiscal::ws::isDeniedStatus(AConsulta.cStat) || zorv::fiscal::ws::isDeniedStatus(AConsulta.protocol.cStat)) {
        a.Situacao = TSituacaoAutorizacao::Denegada;
        a.Consulta = QStringLiteral("A SEFAZ informa que o uso da NF-e foi denegado (%1).").arg(resposta);
    } else if (AConsulta.cStat == 217 || AConsulta.cStat == 562 || AConsulta.cStat == 613) {
        a.Situacao = TSituacaoAutorizacao::Desconhecida;
        a.Consulta = QStringLiteral("A SEFAZ não reconhece a NF-e desta chave (%1).").arg(resposta);
    } else if (zorv::fiscal::ws::isAuthorisedStatus(AConsulta.cStat)) {
        // Authorised at the authority: this content, when its digest is the one authorised.
        const bool mesmoConteudo = !digest.isEmpty() && AConsulta.protocol.digVal.trimmed() == digest;
        if (mesmoConteudo) {
            if (!a.Autorizada()) {
                a.Situacao = TSituacaoAutorizacao::Autorizada;
                a.Protocolo = AConsulta.protocol.nProt.trimmed();
                a.Recebimento = AConsulta.protocol.dhRecbto.trimmed();
                a.Motivo = QStringLiteral("Autorizada pela SEFAZ: protocolo %1 de %2 (o arquivo não trazia o protocolo "
                                          "válido).")
                               .arg(a.Protocolo, a.Recebimento);
            }
            a.Consulta = QStringLiteral("Consulta à SEFAZ: autorizada (%1).").arg(resposta);
        } else {
            a.Situacao = TSituacaoAutorizacao::ProtocoloInvalido;
            a.Consulta = QStringLiteral("A NF-e autorizada na SEFAZ com esta chave não é este arquivo (o resumo digVal é "
                                        "outro).");
        }
    } else {
        a.Consulta = QStringLiteral("Consulta à SEFAZ: %1.").arg(resposta);
    }
}

void TImportacaoNFeEntrada::ConferirDistribuicao(TNotaEntrada& ANota)
{
    TAutorizacaoNFe& a = ANota.Autorizacao;
    if (a.Situacao != TSituacaoAutorizacao::NaoVerificada) return;
    const zorv::fiscal::InfProt& p = ANota.Documento.protNFe.infProt;
    const int cStat = p.cStat.trimmed().toInt();
    const QString origem = QStringLiteral("entregue pela distribuição DF-e da SEFAZ");
    if (zorv::fiscal::ws::isAuthorisedStatus(cStat)) {
        a.Situacao = TSituacaoAutorizacao::Autorizada;
        a.Motivo = QStringLiteral("Autorizada pela SEFAZ: protocolo %1 de %2 (%3).").arg(a.Protocolo, a.Recebimento, origem);
    } else if (zorv::fiscal::ws::isDeniedStatus(cStat)) {
        a.Situacao = TSituacaoAutorizacao::Denegada;
        a.Motivo = QStringLiteral("Uso denegado pela SEFAZ (%1: %2; %3).").arg(cStat).arg(p.xMotivo.trimmed(), origem);
    } else {
        a.Situacao = TSituacaoAutorizacao::ProtocoloInvalido;
        a.Motivo = QStringLiteral("O protocolo não é de autorização (%1: %2).").arg(p.cStat.trimmed(), p.xMotivo.trimmed());
    }
}

// ---------------------------------------------------------------------------------------------

namespace {

TResultadoImportacao gravar(Connection& c, const TContextoCompra& contexto, const TNotaEntrada& nota)
{
    const zorv::fiscal::InfNFe& inf = nota.Inf();
    TResultadoImportacao r;
    const ConferidoValores valores = conferirValores(inf);
    r.Avisos = conferirTabelas(c, inf, valores.cfopsForaDaTabela, nota.Autorizacao.Autorizada()).avisos;
    if (compraDaChave(c, nota.Chave) > 0) recusar(Motivo::JaImportada, jaImportada(nota));
    // A note its issuer cancelled (the distribution told it, before the note came, or the
    // authority answered so to a query of the key) is imported cancelled: no payables, and it
    // does not enter stock.
    const std::optional<TCancelamentoNFe> cancelamentoRecebido =
        TCancelamentoCompra::Cancelamento(c, contexto.Empresa, nota.Chave);
    std::optional<TCancelamentoNFe> cancelamento = cancelamentoRecebido;
    if (!cancelamento && nota.Autorizacao.Situacao == TSituacaoAutorizacao::Cancelada)
        cancelamento = TCancelamentoNFe{nota.Chave, {}, {}, TCancelamentoCompra::MotivoPadrao(), {}};
    r.Cancelada = cancelamento.has_value();

    // The carrier is the registered one of the note's CNPJ or CPF, or none.
    if (inf.transp.transporta) {
        const auto& t = *inf.transp.transporta;
        r.Transportadora = codigoPorDocumento(c, QStringLiteral("CAD_TRANSPORTADORA"), !t.CNPJ.isEmpty() ? t.CNPJ : t.CPF);
    }

    // The supplier: the registered emitter, or a new row.
    const QString documentoEmitente = !inf.emitente.CNPJ.isEmpty() ? inf.emitente.CNPJ : inf.emitente.CPF;
    r.Fornecedor = codigoPorDocumento(c, QStringLiteral("CAD_FORNECEDOR"), documentoEmitente);
    if (r.Fornecedor <= 0) {
        r.Fornecedor = inserirFornecedor(c, contexto, inf, r.Transportadora);
        r.FornecedorNovo = true;
    }

    const QString numero = inf.ide.nNF.trimmed();
    const QString serie = inf.ide.serie.trimmed();
    if (!r.FornecedorNovo) {
        const Value mesma = c.scalar(QStringLiteral("SELECT COUNT(NOTAFISCAL) FROM COMPRAS WHERE EMPRESA = :EMPRESA "
                                                    "AND FORNECEDOR = :FORNECEDOR AND NOTAFISCAL = :NOTA AND SERIE = :SERIE"),
                                     {{QStringLiteral("EMPRESA"), contexto.Empresa},
                                      {QStringLiteral("FORNECEDOR"), r.Fornecedor},
                                      {QStringLiteral("NOTA"), numero},
                                      {QStringLiteral("SERIE"), serie}});
        if (mesma.toInt() > 0) recusar(Motivo::JaImportada, jaImportada(nota));
    }

    // The note's own figures: each item is worth its vProd (which may differ from qCom x
    // vUnCom by the centavo of the emitter's rounding), the header's products, discounts and
    // total are the note's (ICMSTot's vProd and vDesc, and what the note charges), so that what
    // the shop owes, what is stored and what is shown agree.
    std::vector<Money> totais;
    totais.reserve(inf.det.size());
    Money quantidade;
    // A complementary note complements a value or a tax of goods that came with another note:
    // it moves no stock, and an item of quantity zero is worth its vProd.
    const bool complementar = inf.ide.finNFe.trimmed() == u"2";
    for (const auto& d : inf.det) {
        totais.push_back(valor(d.prod.vProd));
        quantidade += valor(d.prod.qCom);
    }
    const Money produtos = valor(inf.total.ICMSTot.vProd);
    const Money desconto = valor(inf.total.ICMSTot.vDesc);
    const Money frete = valor(inf.total.ICMSTot.vFrete);
    // Each item's freight as the emitter shared it; shared here by the items' totals only when
    // the note gives the freight just in its total.
    bool fretePorItem = false;
    for (const auto& d : inf.det) fretePorItem = fretePorItem || !d.prod.vFrete.isNull();
    std::vector<Money> fretes;
    if (fretePorItem)
        for (const auto& d : inf.det) fretes.push_back(valor(d.prod.vFrete));
    else
        fretes = TImportacaoNFeEntrada::RatearFrete(frete, totais);
    const QDateTime emissao = dataHora(inf.ide.dhEmi);
    const QDate entrada = contexto.DataEntrada();

    Query cab(c,
              QStringLiteral(
                  "INSERT INTO COMPRAS (EMPRESA, FORNECEDOR, NOTAFISCAL, MODELO, SERIE, CHAVE_NFE, DATA, DATAENTRADA, CFOP, "
                  "TRANSPORTADORA, FRETE_VALOR, ID_PLANO_CONTAS, QTDE_PRODUTOS, VALOR_PRODUTOS, VLR_DESCONTO, TOTAL_NF, "
                  "ORIGEM, ATUALIZADO, NFE_ASSINADA, NFE_CADEIA_ICP, NFE_ASSINATURA, NFE_CONFIANCA, NFE_PROTOCOLO, "
                  "NFE_AUTORIZADA, NFE_AUTORIZACAO, NFE_CANCELADA, NFE_CANCELAMENTO) VALUES (:EMPRESA, :FORNECEDOR, :NOTA, "
                  ":MODELO, :SERIE, :CHAVE, :DATA, :ENTRADA, 1102, :TRANSPORTADORA, :FRETE, :PLANO, :QTDE, :PRODUTOS, :DESCONTO, "
                  ":TOTAL, :ORIGEM, :ATUALIZADO, :ASSINADA, :CADEIA, :ASSINATURA, :CONFIANCA, :PROTOCOLO, :AUTORIZADA, "
                  ":AUTORIZACAO, :CANCELADA, :CANCELAMENTO) RETURNING CODIGO"));
    cab.bind(QStringLiteral("EMPRESA"), contexto.Empresa)
        .bind(QStringLiteral("FORNECEDOR"), r.Fornecedor)
        .bind(QStringLiteral("NOTA"), numero)
        .bind(QStringLiteral("MODELO"), inf.ide.mod.trimmed())
        .bind(QStringLiteral("SERIE"), serie)
        .bind(QStringLiteral("CHAVE"), nota.Chave)
        .bind(QStringLiteral("DATA"), emissao)
        .bind(QStringLiteral("ENTRADA"), entrada)
        .bind(QStringLiteral("TRANSPORTADORA"), r.Transportadora > 0 ? Value(r.Transportadora) : Value())
        .bind(QStringLiteral("FRETE"), frete)
        .bind(QStringLiteral("PLANO"), contexto.PlanoContasFornecedor > 0 ? Value(contexto.PlanoContasFornecedor) : Value())
        .bind(QStringLiteral("QTDE"), quantidade)
        .bind(QStringLiteral("PRODUTOS"), produtos)
        .bind(QStringLiteral("DESCONTO"), desconto)
        .bind(QStringLiteral("TOTAL"), TImportacaoNFeEntrada::ValorAPagar(inf))
        .bind(QStringLiteral("ORIGEM"), compra::OrigemXml)
        .bind(QStringLiteral("ATUALIZADO"), compra::Nao)
        .bind(QStringLiteral("ASSINADA"), nota.Assinatura.Confiavel() ? compra::Sim : compra::Nao)
        .bind(QStringLiteral("CADEIA"), nota.Assinatura.CadeiaVerificada() ? compra::Sim : compra::Nao)
        .bind(QStringLiteral("ASSINATURA"), nota.Assinatura.Resumo().left(1000))
        .bind(QStringLiteral("CONFIANCA"), nota.Assinatura.Confianca())
        .bind(QStringLiteral("PROTOCOLO"), textoOuNulo(nota.Autorizacao.Protocolo.left(20)))
        .bind(QStringLiteral("AUTORIZADA"), nota.Autorizacao.Autorizada() && !cancelamento ? compra::Sim : compra::Nao)
        .bind(QStringLiteral("AUTORIZACAO"),
              ((cancelamentoRecebido ? TCancelamentoCompra::Descricao(*cancelamentoRecebido) + QLatin1Char(' ') : QString())
               + nota.Autorizacao.Resumo())
                  .left(1000))
        .bind(QStringLiteral("CANCELADA"), cancelamento ? compra::Sim : compra::Nao)
        .bind(QStringLiteral("CANCELAMENTO"), cancelamento ? Value(cancelamento->Motivo.left(500)) : Value());
    cab.exec();
    r.Compra = cab.value(0).toInt();
    if (cancelamentoRecebido) TCancelamentoCompra::VincularCompra(c, contexto.Empresa, nota.Chave, r.Compra);
    if (cancelamento)
        r.Avisos << QStringLiteral("A NF-e %1 (série %2) foi cancelada pelo emitente: %3.\r\nA compra %4 foi registrada como "
                                   "cancelada, sem contas a pagar, e não poderá ser lançada no estoque.")
                        .arg(numero, serie, cancelamento->Motivo)
                        .arg(r.Compra);

    // The items, in the note's order; each linked at once when the supplier's code is a
    // product of this supplier in the company. "CODIGO + 0": the few rows of the supplier's
    // index are sorted, instead of the whole register walked in key order to the first of them.
    Query busca(c, QStringLiteral("SELECT FIRST 1 CODIGO, REFERENCIA, MG_LUCRO, PRC_VENDA, QTD_FRACAO FROM CAD_PRODUTOS "
                                  "WHERE FORNECEDOR = :FORNECEDOR AND CODIGO_FABRICANTE = :CODIGO "
                                  "AND COALESCE(EMPRESA, 1) = :EMPRESA ORDER BY CODIGO + 0"));
    Query item(c, QStringLiteral("INSERT INTO COMPRAS_ITENS (%1) VALUES (%2)").arg(kColunasItem, marcadores(kColunasItem)));
    for (std::size_t i = 0; i < inf.det.size(); ++i) {
        const auto& det = inf.det[i];
        const auto& p = det.prod;
        const QString codigoFornecedor = p.cProd.trimmed();
        // A failure here names the item; the whole import is rolled back.
        try {
            ProdutoDoFornecedor achado;
            busca.bind(QStringLiteral("FORNECEDOR"), r.Fornecedor)
                .bind(QStringLiteral("CODIGO"), codigoFornecedor)
                .bind(QStringLiteral("EMPRESA"), contexto.Empresa)
                .open();
            if (busca.next()) {
                achado.codigo = busca.value(0).toInt();
                achado.referencia = busca.value(1).toString().trimmed();
                achado.margem = busca.value(2).toMoney();
                achado.preco = busca.value(3).toMoney();
                achado.fracao = busca.value(4).toMoney();
            }
            busca.close();
            const bool vinculado = achado.codigo > 0 && !achado.referencia.isEmpty();

            TPrecosItem precos;
            precos.VlUnitario = valor(p.vUnCom);
            precos.Quantidade = valor(p.qCom);
            precos.DescontoVlr = valor(p.vDesc);
            if (vinculado) {
                precos.MgLucro = achado.margem;
                precos.PrcVenda = achado.preco;
                if (achado.fracao > Money()) precos.QtdeFracionado = achado.fracao;
            }
            precos.VlrFracionado = TItensCompra::CustoFracao(precos);

            const zorv::fiscal::Icms icms = det.imposto.ICMS.value_or(zorv::fiscal::Icms{});
            const zorv::fiscal::IpiTax ipi = det.imposto.IPI ? det.imposto.IPI->tax : zorv::fiscal::IpiTax{};
            const auto conversao = TImportacaoNFeEntrada::ConverterCFOP(p.CFOP);
            const zorv::fiscal::Rastro* lote = p.rastro.empty() ? nullptr : &p.rastro.front();
            const Money totalItem = totais[i];

            item.clearParams();
            item.bind(QStringLiteral("CODIGO"), r.Compra)
                .bind(QStringLiteral("FORNECEDOR"), r.Fornecedor)
                .bind(QStringLiteral("NOTAFISCAL"), numero)
                .bind(QStringLiteral("MODELO"), inf.ide.mod.trimmed())
                .bind(QStringLiteral("SERIE"), serie)
                .bind(QStringLiteral("DATA"), emissao)
                .bind(QStringLiteral("DATAENTRADA"), entrada)
                .bind(QStringLiteral("IDPRODUTO"), vinculado ? Value(achado.codigo) : Value())
                .bind(QStringLiteral("ASSOCIAR_AUTO"), vinculado ? compra::Sim : compra::Nao)
                .bind(QStringLiteral("PRODUTO"), vinculado ? achado.referencia : codigoFornecedor)
                .bind(QStringLiteral("CODPRODFOR"), codigoFornecedor)
                .bind(QStringLiteral("DESCRICAO"), p.xProd.trimmed())
                .bind(QStringLiteral("DESCPRODFOR"), p.xProd.trimmed())
                .bind(QStringLiteral("UND"), p.uCom.trimmed())
                .bind(QStringLiteral("QUANTIDADE"), precos.Quantidade)
                .bind(QStringLiteral("CEAN"), textoOuNulo(p.cEAN))
                .bind(QStringLiteral("VL_UNITARIO"), precos.VlUnitario)
                .bind(QStringLiteral("DESCONTO_VLR"), precos.DescontoVlr)
                .bind(QStringLiteral("VL_TOTAL"), totalItem)
                .bind(QStringLiteral("PFRETE_VALOR"), fretes[i])
                .bind(QStringLiteral("PFRETE"),
                      totalItem > Money() ? zorv::ExactDecimal::quotient(fretes[i] * 100, totalItem, 4) : Money())
                .bind(QStringLiteral("LOTE"), lote ? textoOuNulo(lote->nLote) : Value())
                .bind(QStringLiteral("LOTE_QTD"), lote && !lote->qLote.isNull() ? Value(valor(lote->qLote)) : Value())
                .bind(QStringLiteral("VALIDADE"), lote ? dataOuNula(data(lote->dVal)) : Value())
                .bind(QStringLiteral("LOT_FAB"), lote ? dataOuNula(data(lote->dFab)) : Value())
                .bind(QStringLiteral("ICMS_BASECALCULO"), valor(icms.vBC))
                .bind(QStringLiteral("ICMS"), valor(icms.pICMS))
                .bind(QStringLiteral("ICMS_VALOR"), valor(icms.vICMS))
                .bind(QStringLiteral("IPI_BASECALCULO"), valor(ipi.vBC))
                .bind(QStringLiteral("IPI"), valor(ipi.pIPI))
                .bind(QStringLiteral("IPI_VALOR"), valor(ipi.vIPI))
                .bind(QStringLiteral("PICMS"), valor(icms.pICMS))
                .bind(QStringLiteral("VICMS"), valor(icms.vICMS))
                .bind(QStringLiteral("PREDBCST"), valor(icms.pRedBCST))
                .bind(QStringLiteral("VBCST"), valor(icms.vBCST))
                .bind(QStringLiteral("PICMSST"), valor(icms.pICMSST))
                .bind(QStringLiteral("VICMSST"), valor(icms.vICMSST))
                .bind(QStringLiteral("PST"), valor(icms.pST))
                .bind(QStringLiteral("VBCSTRET"), valor(icms.vBCSTRet))
                .bind(QStringLiteral("VICMSSTRET"), valor(icms.vICMSSTRet))
                .bind(QStringLiteral("VICMSSUBSTITUTO"), valor(icms.vICMSSubstituto))
                .bind(QStringLiteral("PREDBCEFET"), valor(icms.pRedBCEfet))
                .bind(QStringLiteral("VBCEFET"), valor(icms.vBCEfet))
                .bind(QStringLiteral("PICMSEFET"), valor(icms.pICMSEfet))
                .bind(QStringLiteral("VICMSEFET"), valor(icms.vICMSEfet))
                .bind(QStringLiteral("IDNCM"), textoOuNulo(p.NCM))
                .bind(QStringLiteral("IDCEST"), textoOuNulo(p.CEST))
                .bind(QStringLiteral("IDCSTORIGEM"), numeroOu(icms.orig, -1))
                .bind(QStringLiteral("IDCSTICMS"), numeroOu(icms.CST, -1))
                .bind(QStringLiteral("IDCSOSNICMS"), conversao.CSOSN)
                .bind(QStringLiteral("IDANP"), p.comb ? textoOuNulo(p.comb->cProdANP) : Value())
                .bind(QStringLiteral("IDCSTIPI"), numeroOu(ipi.CST, -1))
                .bind(QStringLiteral("IDCSTCOFINS"), numeroOu(det.imposto.COFINS ? det.imposto.COFINS->CST : QString(), -1))
                .bind(QStringLiteral("IDCSTPIS"), numeroOu(det.imposto.PIS ? det.imposto.PIS->CST : QString(), 0))
                .bind(QStringLiteral("INDESCALA"), textoOuNulo(p.indEscala))
                .bind(QStringLiteral("CFOP"), conversao.CFOP)
                .bind(QStringLiteral("CFOP_ENTRADA"), conversao.CFOPEntrada)
                .bind(QStringLiteral("MG_LUCRO"), precos.MgLucro)
                .bind(QStringLiteral("PRC_VENDA"), precos.PrcVenda)
                .bind(QStringLiteral("QTDE_FRACIONADO"), precos.QtdeFracionado)
                .bind(QStringLiteral("VLR_FRACIONADO"), precos.VlrFracionado)
                .bind(QStringLiteral("QTD_SALDO"), Money())
                .bind(QStringLiteral("CFOP_NOTA"), conversao.CFOPNota > 0 ? Value(conversao.CFOPNota) : Value())
                .bind(QStringLiteral("MOVIMENTA_ESTOQUE"),
                      conversao.MovimentaEstoque && !complementar ? compra::Sim : compra::Nao);
            item.exec();
            ++r.Itens;
            if (vinculado) ++r.ItensVinculados;
        } catch (const ECompraRecusada&) {
            throw;
        } catch (const std::exception& e) {
            recusar(Motivo::Falha, QStringLiteral("Erro geral na importação Produto: ") + p.xProd.trimmed()
                                       + QStringLiteral(" (item %1) ").arg(i + 1) + zorv::messageOf(e) + QStringLiteral("\r\n")
                                       + kNaoImportada);
        }
    }

    // One payable per instalment of the note.
    const QString historico = QStringLiteral("(NOTA FISCAL DE COMPRA: %1)").arg(numero);
    const QDateTime agora = QDateTime::currentDateTime();
    if (inf.cobr && !cancelamento) {
        Query parcela(
            c, QStringLiteral("INSERT INTO FIN_CTAPAGAR (EMPRESA, IDCOMPRA, FORNECEDOR, NOTAFISCAL, SERIENF, DATA, VENCIMENTO, "
                              "DOCUMENTO, TIPO, VALOR, VALOR_SALDO, QUITADO, HISTORICO, ORIGEM, USUARIO_CRIACAO, DATA_CRIACAO, "
                              "DATA_ATUALIZACAO) VALUES (:EMPRESA, :COMPRA, :FORNECEDOR, :NOTA, :SERIE, :DATA, :VENCIMENTO, "
                              ":DOCUMENTO, 'PAGAR', :VALOR, :VALOR, 'NAO', :HISTORICO, 'COMPRA', :USUARIO, :AGORA, :AGORA)"));
        for (const auto& dup : inf.cobr->dup) {
            try {
                const QDate vencimento = data(dup.dVenc);
                parcela.bind(QStringLiteral("EMPRESA"), contexto.Empresa)
                    .bind(QStringLiteral("COMPRA"), r.Compra)
                    .bind(QStringLiteral("FORNECEDOR"), r.Fornecedor)
                    .bind(QStringLiteral("NOTA"), numero)
                    .bind(QStringLiteral("SERIE"), serie)
                    .bind(QStringLiteral("DATA"), emissao.date())
                    .bind(QStringLiteral("VENCIMENTO"), vencimento.isValid() ? vencimento : emissao.date())
                    .bind(QStringLiteral("DOCUMENTO"), dup.nDup.trimmed())
                    .bind(QStringLiteral("VALOR"), valor(dup.vDup))
                    .bind(QStringLiteral("HISTORICO"), historico)
                    .bind(QStringLiteral("USUARIO"), contexto.Usuario)
                    .bind(QStringLiteral("AGORA"), agora);
                parcela.exec();
                ++r.Parcelas;
            } catch (const std::exception& e) {
                recusar(Motivo::Falha, QStringLiteral("Erro ao grava os dados da Fatura: ") + dup.nDup.trimmed()
                                           + QStringLiteral(" ") + zorv::messageOf(e) + QStringLiteral("\r\n") + kNaoImportada);
            }
        }
    }

    // The freight payable, to the registered carrier of the note, only when the shop owes it
    // the freight apart (FreteATransportadora).
    const Money freteTransportadora = TImportacaoNFeEntrada::FreteATransportadora(inf);
    if (r.Transportadora > 0 && freteTransportadora > Money() && !cancelamento) {
        try {
            c.execute(
                QStringLiteral("INSERT INTO FIN_CTAPAGAR (EMPRESA, IDCOMPRA, FORNECEDOR, NOTAFISCAL, SERIENF, DATA, VENCIMENTO, "
                               "DOCUMENTO, TIPO, VALOR, VALOR_SALDO, QUITADO, HISTORICO, ORIGEM, USUARIO_CRIACAO, "
                               "DATA_CADASTRO, DATA_ALTERACAO) VALUES (:EMPRESA, :COMPRA, :TRANSPORTADORA, :NOTA, :SERIE, "
                               ":DATA, :HOJE, :DOCUMENTO, 'PAGAR', :VALOR, :VALOR, 'NAO', :HISTORICO, 'FRETE', :USUARIO, "
                               ":AGORA, :AGORA)"),
                {{QStringLiteral("EMPRESA"), contexto.Empresa},
                 {QStringLiteral("COMPRA"), r.Compra},
                 {QStringLiteral("TRANSPORTADORA"), r.Transportadora},
                 {QStringLiteral("NOTA"), numero},
                 {QStringLiteral("SERIE"), serie},
                 {QStringLiteral("DATA"), emissao.date()},
                 {QStringLiteral("HOJE"), entrada},
                 {QStringLiteral("DOCUMENTO"), QStringLiteral("FRETE-") + numero},
                 {QStringLiteral("VALOR"), freteTransportadora},
                 {QStringLiteral("HISTORICO"), QStringLiteral("FRETE/DESPESA ") + historico},
                 {QStringLiteral("USUARIO"), contexto.Usuario},
                 {QStringLiteral("AGORA"), agora}});
        } catch (const std::exception& e) {
            recusar(Motivo::Falha, QStringLiteral("Erro ao grava os dados do Frete: ") + zorv::messageOf(e)
                                       + QStringLiteral("\r\n") + kNaoImportada);
        }
        r.FretePagar = true;
    }
    return r;
}

} // namespace

TResultadoImportacao TImportacaoNFeEntrada::Importar(Connection& AConexao, const TContextoCompra& AContexto,
                                                     const TNotaEntrada& ANota, bool AConfirmado)
{
    if (!ANota.Assinatura.Confiavel() && !AConfirmado)
        recusar(Motivo::AssinaturaNaoConfirmada,
                QStringLiteral("A assinatura digital da NF-e não é confiável e a importação não foi confirmada."));
    if (!ANota.Autorizacao.Autorizada() && !AConfirmado)
        recusar(Motivo::AutorizacaoNaoConfirmada,
                QStringLiteral("A autorização da NF-e pela SEFAZ não foi comprovada e a importação não foi confirmada.\r\n")
                    + ANota.Autorizacao.Motivo);
    try {
        TransactionGuard lancamento(AConexao);
        const TResultadoImportacao r = gravar(AConexao, AContexto, ANota);
        lancamento.commit();
        return r;
    } catch (const ECompraRecusada&) {
        throw;
    } catch (const std::exception& e) {
        // Another terminal may have imported the same note meanwhile: the unique key refused
        // this one, and the other's purchase is there now.
        const auto* erro = dynamic_cast<const zorv::db::Error*>(&e);
        if (erro && (erro->isUniqueViolation() || erro->isLockConflict())) {
            bool existe = false;
            try {
                existe = compraDaChave(AConexao, ANota.Chave) > 0;
            } catch (const std::exception& consulta) {
                // Whether the other terminal's purchase is there could not be read: both failures
                // are told, and nothing was imported.
                recusar(Motivo::Falha, QStringLiteral("Erro ao importar XML: %1\r\nA procura da compra desta nota também "
                                                      "falhou: %2")
                                           .arg(zorv::messageOf(e), zorv::messageOf(consulta)));
            }
            if (existe) recusar(Motivo::JaImportada, jaImportada(ANota));
        }
        recusar(Motivo::Falha, QStringLiteral("Erro ao importar XML: ") + zorv::messageOf(e));
    }
}
