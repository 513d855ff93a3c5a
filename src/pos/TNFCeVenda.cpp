/*
 * Turns a stored sale into the tree of its consumer invoice (model 65), ending with the access
 * key. The company, payments and items are read once into a snapshot, m_dados, which the checks
 * and the building both use, so they judge and write the same figures. GerarNFCe runs Verificar
 * first, and Verificar loads the snapshot if it is not there yet; combustivel and verificarItem
 * dereference it and count on that order. The writes to the database are few: the invoice number
 * and the numeric code of the key, both on the sale's row. A sale that cannot be issued comes back
 * from Verificar as a message and leaves GerarNFCe as an exception.
 */
#include "pos/TNFCeVenda.h"

#include "domain/TCompraItemFiscal.h"
#include "domain/TConsultas.h"
#include "domain/TDadosEmpresa.h"
#include "domain/TMovimentosFinanceiros.h"
#include "domain/TParteNFe.h"
#include "platform/core/Digits.h"
#include "platform/core/Version.h"
#include "platform/db/Query.h"
#include "platform/devices/ShopBarcode.h"
#include "platform/fiscal/AccessKey.h"
#include "platform/fiscal/DocumentGroups.h"
#include "platform/fiscal/FiscalFormat.h"
#include "platform/fiscal/FiscalTables.h"
#include "tax/TGrupoICMS.h"
#include "tax/TImpostoItem.h"
#include "tax/TVerificacaoFiscal.h"

#include <memory>
#include <stdexcept>

using namespace zorv;
using namespace zorv::fiscal;

namespace {

QString digitos(const QString& texto)
{
    return zorv::digitsOf(texto);
}

// Rounds before the conversion, so the amounts written in the document are the same cents that
// Item and Verificar work with.
Decimal dec2(Money v)
{
    return Decimal(v.rounded(2), 2);
}

} // namespace

// One item of the sale. Its NCM, CFOP, rates and tax values come from the sale's own row, as it
// was sold; the ICMS codes, origin, base reduction, barcode and scale indicator come from the
// product's registration as it stands when the sale is loaded.
struct TNFCeVenda::Item {
    int item = 0;
    int produto = 0;
    QString descricao, ncm, cest, und, codigoBarra, indEscala;
    int cfop = 0;
    Money quantidade, vlrUnit, vlrDesconto, outros;
    Money icms, baseIcms, vlrIcms, icmsSt, mvaSt, baseIcmsSt, vlrIcmsSt, redBc;
    Money basePis, pPis, vPis, baseCofins, pCofins, vCofins;
    Money ibptFederal, ibptEstadual;
    int origem = 0;
    // Optional, because 0 is a real code (ICMS CST 00) and must stay distinct from a product with
    // no code registered.
    std::optional<int> cst, csosn, cstPis, cstCofins;
    QString codigoFabricante;
    // The fuel group (ANP code and description) and the maker's CNPJ of a product not made at
    // relevant scale.
    QString anp, descricaoAnp, cnpjFabricante;
    // Tax reform, as the counter stored it on the item.
    Money aliqIbsUf, aliqIbsMun, aliqCbs, aliqIs, baseIbsCbs, vIbsUf, vIbsMun, vCbs, baseIs, vIs, predIbs, predCbs;
    // Kept as text: the leading zeros belong to these codes.
    QString cstIbsCbs, cClassTrib, cstIs, cClassTribIs;
    // One rate above zero is enough for the item to get the IBSCBS group; with all three at zero
    // GerarNFCe writes none.
    bool temIbsCbs() const { return aliqIbsUf > Money() || aliqIbsMun > Money() || aliqCbs > Money(); }
    bool temIs() const { return aliqIs > Money() && vIs > Money(); }
    // Retained ST: the unit values of the product's latest purchase.
    std::optional<TCompraItemFiscal::StRetido> compra;
    // The item's value in cents, rounded per item and not on the note's sum, since this is the
    // vProd the document shows: 0.335 x 12.99 = 4.35165 gives 4.35.
    Money bruto() const { return (quantidade * vlrUnit).rounded(2); }
    // The discount is for the whole item, not per unit: it is taken once from bruto().
    Money desconto() const { return vlrDesconto.rounded(2); }
    // The ICMS-ST charged on the item, when its group carries it (it counts in the note).
    Money st(bool simples) const
    {
        // The tax regime decides which of the two codes counts. An item without that code adds no
        // ST, and neither does one whose code has no ST group, even if the row holds a value in
        // VLR_ICMS_ST.
        const std::optional<int>& codigo = simples ? csosn : cst;
        return codigo && fiscal::carriesSt(simples, *codigo) ? vlrIcmsSt.rounded(2) : Money();
    }
    // What the item adds to the note: its value, other expenses and the ST it charges.
    Money total(bool simples) const { return bruto() - desconto() + outros.rounded(2) + st(simples); }
};

// What carregar read of the sale: the company that issues, the consumer, the payments and the
// items. The defaults for regime and series are overwritten by the company's row.
struct TNFCeVenda::Venda {
    // company
    QString cnpj, ie, im, cnae, razao, fantasia, fone, cep, endereco, numero, complemento, bairro, cidade, uf;
    int idCidade = 0, regime = 3, serie = 1;
    int cfop = 0; // the sale's
    bool reforma = false; // GERA_REFORMA_TRIBUTARIA: IBS, CBS and IS per item
    QString contador; // the accountant's CPF/CNPJ digits, allowed to download the XML
    // sale
    QString documento;
    // dinheiro is the cash that stayed in the till for this sale, with the change already taken
    // out: a sale of 47.30 paid with 50.00 has dinheiro 47.30 and troco 2.70.
    Money dinheiro, troco, pix, creditoLoja, cheque;
    struct Cartao {
        bool credito = false;
        QString cnpj, nsu;
        // -1 is a card row with no brand stored, kept apart from a brand numbered 0.
        int bandeira = -1;
        Money total;
        int parcelas = 1;
    };
    std::vector<Cartao> cartoes;
    std::vector<Item> itens;
    // What the payments cover of the sale. The change is not subtracted here, because dinheiro is
    // already net of it; taking it out again would make a sale with change fail in Verificar.
    Money pago() const
    {
        Money t = dinheiro + pix + creditoLoja + cheque;
        for (const Cartao& c : cartoes) t += c.total;
        return t;
    }
    // Adds values already rounded per item, so the sum is that of the lines printed in the
    // document and not the rounding of an exact total.
    Money totalItens() const
    {
        Money t;
        for (const Item& i : itens) t += i.total(crtTakesCsosn(regime));
        return t;
    }
};

// Reads nothing yet: the sale is loaded by the first Verificar, and CodigoNumerico works without
// that load.
TNFCeVenda::TNFCeVenda(db::Connection& aConexao, int aCodigoVenda) : m_conexao(aConexao), m_venda(aCodigoVenda) {}

// Fills a local Venda and hands it to m_dados only at the end. If a query throws halfway, m_dados
// stays empty and the next call reads everything again instead of using half a sale.
void TNFCeVenda::carregar()
{
    // The first load stands for the life of the object: payments or items changed afterwards are
    // seen only by a new TNFCeVenda.
    if (m_dados) return;
    auto d = std::make_shared<Venda>();
    db::Query v(
        m_conexao,
        QStringLiteral(
            "SELECT v.CLIENTE_CPFCNPJ, v.VALORDINHEIRO, v.TROCO, v.VLR_PIX, e.CNPJ, e.INSC_ESTADUAL, e.INSC_MUNICIPAL, "
            "e.ATIVIDADE_CNAE, e.RAZAO_SOCIAL, e.NOME_FANTASIA, e.TELEFONE, e.END_CEP, e.END_ENDERECO, e.END_NUMERO, "
            "e.END_COMPLEMENTO, e.END_BAIRRO, e.END_CIDADE, e.END_UF, e.END_IDCIDADE, e.REGIME_TRIB, e.NFCE_SERIE, v.EMPRESA, e.GERA_REFORMA_TRIBUTARIA, k.CNPJ AS CONTADOR_CNPJ, "
            "v.CFOP "
            "FROM VENDAS v JOIN CONFIG_EMPRESAS e ON e.EMPRESA = v.EMPRESA "
            "LEFT JOIN CONTADOR k ON k.CODIGO = e.FK_CONTADOR WHERE v.CODIGO = :V"));
    v.bind(QStringLiteral("V"), m_venda).open();
    if (!v.next()) throw std::runtime_error(QStringLiteral("Venda %1 não encontrada").arg(m_venda).toStdString());
    auto s = [&](const char* c) { return v.value(QString::fromLatin1(c)).toString().trimmed(); };
    auto m = [&](const char* c) { return v.value(QString::fromLatin1(c)).toMoney(); };
    d->documento = DocumentoSemMascara(s("CLIENTE_CPFCNPJ")); // the alphanumeric CNPJ keeps its letters
    d->dinheiro = m("VALORDINHEIRO");
    d->troco = m("TROCO");
    d->pix = m("VLR_PIX");
    d->cnpj = digitos(s("CNPJ"));
    d->ie = digitos(s("INSC_ESTADUAL"));
    d->im = s("INSC_MUNICIPAL");
    d->cnae = digitos(s("ATIVIDADE_CNAE"));
    d->razao = s("RAZAO_SOCIAL");
    d->fantasia = s("NOME_FANTASIA");
    d->fone = digitos(s("TELEFONE"));
    d->cep = digitos(s("END_CEP"));
    d->endereco = s("END_ENDERECO");
    d->numero = s("END_NUMERO");
    d->complemento = s("END_COMPLEMENTO");
    d->bairro = s("END_BAIRRO");
    d->cidade = s("END_CIDADE");
    d->uf = s("END_UF").toUpper();
    d->idCidade = v.value(QStringLiteral("END_IDCIDADE")).toInt();
    d->regime = v.value(QStringLiteral("REGIME_TRIB")).toInt();
    d->serie = s("NFCE_SERIE").toInt();
    d->reforma = s("GERA_REFORMA_TRIBUTARIA").toUpper() == QLatin1String("SIM");
    d->contador = digitos(s("CONTADOR_CNPJ"));
    d->cfop = v.value(QStringLiteral("CFOP")).toInt();
    const int empresa = v.value(QStringLiteral("EMPRESA")).toInt();
    v.close();

    // Store credit and cheques: what their instalments pay of the sale (a form's surcharge is
    // owed on them, not paid for the note).
    db::Query r(
        m_conexao,
        QStringLiteral(
            "SELECT ESPECIE, SUM(COALESCE(VALOR_VENDA, VALOR)) AS TOTAL FROM FIN_CTARECEBER WHERE EMPRESA = :E AND IDVENDA = :V "
            "AND ESPECIE IN ('CREDITOLOJA', 'CHEQUE') AND %1 GROUP BY ESPECIE")
            .arg(TMovimentosFinanceiros::SqlParcelaPropria()));
    // An instalment with no VALOR_VENDA counts by its VALOR. With a surcharge, one of 105.00 that
    // pays 100.00 of the sale counts as 100.00, which is what has to match the note's total.
    r.bind(QStringLiteral("E"), empresa).bind(QStringLiteral("V"), m_venda).open();
    // The query groups by kind, so each of the two fields is assigned at most once and nothing
    // needs adding up.
    while (r.next())
        (r.value(QStringLiteral("ESPECIE")).toString().trimmed() == QLatin1String("CHEQUE") ? d->cheque : d->creditoLoja) =
            r.value(QStringLiteral("TOTAL")).toMoney();
    // Cards: one entry per kind, acquirer, authorisation and brand of the sale's card rows,
    // with what they pay of the sale and in how many instalments.
    db::Query c(
        m_conexao,
        QStringLiteral("SELECT ESPECIE, CARTAO_CNPJ, CARTAO_NSU, CARTAO_BANDEIRA, SUM(COALESCE(VALOR_VENDA, VALOR)) AS TOTAL, "
                       "COUNT(*) AS PARCELAS FROM FIN_CARTAO "
                       "WHERE EMPRESA = :E AND IDVENDA = :V AND ESPECIE IN ('CARTAO DEBITO', 'CARTAO CREDITO') "
                       "AND COALESCE(QUITADO, '') <> 'SIM' GROUP BY ESPECIE, CARTAO_CNPJ, CARTAO_NSU, CARTAO_BANDEIRA "
                       "ORDER BY ESPECIE DESC, CARTAO_NSU"));
    // PARCELAS is the number of rows in the group: three rows of 40.00 with the same authorisation
    // and brand become one card of 120.00 in 3 instalments. Rows with QUITADO "SIM" are left out,
    // and a null there counts as not settled. The descending order puts debit before credit in the
    // document.
    c.bind(QStringLiteral("E"), empresa).bind(QStringLiteral("V"), m_venda).open();
    while (c.next()) {
        Venda::Cartao k;
        k.credito = c.value(QStringLiteral("ESPECIE")).toString().trimmed() == QLatin1String("CARTAO CREDITO");
        k.cnpj = digitos(c.value(QStringLiteral("CARTAO_CNPJ")).toString());
        k.nsu = c.value(QStringLiteral("CARTAO_NSU")).toString().trimmed();
        const db::Value& b = c.value(QStringLiteral("CARTAO_BANDEIRA"));
        k.bandeira = b.isNull() ? -1 : b.toInt();
        k.total = c.value(QStringLiteral("TOTAL")).toMoney();
        k.parcelas = c.value(QStringLiteral("PARCELAS")).toInt();
        // A group that pays nothing of the sale is dropped, so it gives no card payment of zero in
        // the document.
        if (k.total > Money(0)) d->cartoes.push_back(k);
    }

    db::Query q(
        m_conexao,
        QStringLiteral(
            "SELECT i.ITEM, i.ID_PRODUTO, i.DESCRICAO, i.NCM, i.CEST, i.UND, i.CFOP, i.QUANTIDADE, i.VLR_UNIT, i.VLR_DESCONTO, "
            "i.VLR_OUTROS, i.ICMS, i.BASE_ICMS, i.VLR_ICMS, i.ICMS_ST, i.MVA_ST, i.BICMS_ST, i.VLR_ICMS_ST, i.PPIS, "
            "i.BASE_PIS_ICMS, i.VPIS, "
            "i.PCOFINS, i.BASE_COFINS_ICMS, i.VCOFINS, i.IDCSTPIS, i.IDCSTCOFINS, i.IN_VL_FEDERAL, i.IN_VL_ESTADUAL, "
            "p.CODIGO_BARRA, p.INDESCALA, p.ID_CST_ORIGEM, p.ID_CST_ICMS, p.ID_CSOSN_ICMS, p.REDBC_ICMS, "
            "p.ID_CST_PIS, p.ID_CST_COFINS, p.CODIGO_FABRICANTE, "
            "i.ALIQ_IBS_UF, i.ALIQ_IBS_MUN, i.ALIQ_CBS, i.ALIQ_IS, i.VLR_BASE_IBS_CBS, i.VLR_IBS_UF, i.VLR_IBS_MUN, "
            "i.VLR_CBS, i.VLR_BASE_IS, i.VLR_IS, i.CST_IBS_CBS, i.CCLASS_TRIB, i.CST_IS, i.CCLASS_TRIB_IS, "
            "t.PRED_IBS, t.PRED_CBS, p.ID_ANP, anp.DESCRICAO AS ANP_DESCRICAO "
            "FROM VENDAS_ITENS i LEFT JOIN CAD_PRODUTOS p ON p.CODIGO = i.ID_PRODUTO "
            "LEFT JOIN CAD_ANP anp ON anp.CODIGO = p.ID_ANP "
            "LEFT JOIN CAD_CST_IBS_CBS t ON t.ID = i.ID_CST_IBS_CBS AND i.ID_CST_IBS_CBS > 0 "
            "WHERE i.CODIGO = :V AND COALESCE(i.STATUS, '') <> 'C' ORDER BY i.ITEM"));
    // Cancelled items (STATUS "C") stay out, and a null status counts as active. The product is a
    // left join: an item whose product is gone still comes, with its product columns null, so that
    // it reaches the checks instead of vanishing from the note and its total.
    q.bind(QStringLiteral("V"), m_venda).open();
    while (q.next()) {
        auto s2 = [&](const char* c) { return q.value(QString::fromLatin1(c)).toString().trimmed(); };
        auto m2 = [&](const char* c) { return q.value(QString::fromLatin1(c)).toMoney(); };
        // Keeps a null column as an empty optional; a plain toInt would not tell it from code 0.
        auto opt = [&](const char* c) -> std::optional<int> {
            const db::Value& x = q.value(QString::fromLatin1(c));
            return x.isNull() ? std::nullopt : std::optional<int>(x.toInt());
        };
        Item i;
        i.item = q.value(QStringLiteral("ITEM")).toInt();
        i.produto = q.value(QStringLiteral("ID_PRODUTO")).toInt();
        i.descricao = s2("DESCRICAO");
        i.ncm = digitos(s2("NCM"));
        i.cest = digitos(s2("CEST"));
        i.und = s2("UND");
        i.cfop = q.value(QStringLiteral("CFOP")).toInt();
        i.quantidade = m2("QUANTIDADE");
        i.vlrUnit = m2("VLR_UNIT");
        i.vlrDesconto = m2("VLR_DESCONTO");
        i.outros = m2("VLR_OUTROS");
        i.icms = m2("ICMS");
        i.baseIcms = m2("BASE_ICMS");
        i.vlrIcms = m2("VLR_ICMS");
        i.icmsSt = m2("ICMS_ST");
        i.mvaSt = m2("MVA_ST");
        i.baseIcmsSt = m2("BICMS_ST");
        i.vlrIcmsSt = m2("VLR_ICMS_ST");
        i.redBc = m2("REDBC_ICMS");
        i.pPis = m2("PPIS");
        i.basePis = m2("BASE_PIS_ICMS");
        i.vPis = m2("VPIS");
        i.pCofins = m2("PCOFINS");
        i.baseCofins = m2("BASE_COFINS_ICMS");
        i.vCofins = m2("VCOFINS");
        // Each share is rounded on its own, since vTotTrib is the sum of the two in cents.
        i.ibptFederal = m2("IN_VL_FEDERAL").rounded(2);
        i.ibptEstadual = m2("IN_VL_ESTADUAL").rounded(2);
        i.codigoBarra = s2("CODIGO_BARRA");
        i.indEscala = s2("INDESCALA").toUpper();
        i.origem = q.value(QStringLiteral("ID_CST_ORIGEM")).toInt();
        i.cst = opt("ID_CST_ICMS");
        i.csosn = opt("ID_CSOSN_ICMS");
        // The item keeps the PIS/COFINS CST it was sold with; the product's when it has none.
        i.cstPis = opt("IDCSTPIS");
        if (!i.cstPis) i.cstPis = opt("ID_CST_PIS");
        i.cstCofins = opt("IDCSTCOFINS");
        if (!i.cstCofins) i.cstCofins = opt("ID_CST_COFINS");
        i.codigoFabricante = s2("CODIGO_FABRICANTE");
        i.aliqIbsUf = m2("ALIQ_IBS_UF");
        i.aliqIbsMun = m2("ALIQ_IBS_MUN");
        i.aliqCbs = m2("ALIQ_CBS");
        i.aliqIs = m2("ALIQ_IS");
        i.baseIbsCbs = m2("VLR_BASE_IBS_CBS");
        i.vIbsUf = m2("VLR_IBS_UF");
        i.vIbsMun = m2("VLR_IBS_MUN");
        i.vCbs = m2("VLR_CBS");
        i.baseIs = m2("VLR_BASE_IS");
        i.vIs = m2("VLR_IS");
        i.cstIbsCbs = s2("CST_IBS_CBS");
        i.cClassTrib = s2("CCLASS_TRIB");
        i.cstIs = s2("CST_IS");
        i.cClassTribIs = s2("CCLASS_TRIB_IS");
        i.predIbs = m2("PRED_IBS");
        i.predCbs = m2("PRED_CBS");
        i.anp = s2("ID_ANP");
        i.descricaoAnp = s2("ANP_DESCRICAO");
        d->itens.push_back(std::move(i));
    }
    q.close();

    // The maker of a product not made at relevant scale, whose CNPJ goes with indEscala "N".
    TDadosEmpresa daVenda; // the products are the sale's company's
    daVenda.EMPRESA = empresa;
    const TConsultas consultas(m_conexao, daVenda);
    for (Item& i : d->itens)
        if (i.indEscala == u"N" || i.indEscala == u"NAO" || i.indEscala == u"NÃO")
            i.cnpjFabricante = consultas.GetCNPJFabricante(QString::number(i.produto));

    // Retained ST (CST 60 outside the Simples Nacional): the values of the product's latest
    // purchase, per unit sold, read once per product.
    if (!crtTakesCsosn(d->regime)) {
        TLeitorCompraItemFiscal compras(m_conexao, empresa);
        for (Item& i : d->itens) {
            // An empty cst also differs from 60, so an item without a code is skipped here and
            // left for verificarItem.
            if (i.cst != 60) continue;
            // A product with no purchase found leaves compra empty, and the ICMS group is then
            // built without retained values.
            if (const auto compra = compras.Ultima(i.produto)) i.compra = compra->Retido();
        }
    }
    m_dados = std::move(d);
}

// Fuel by the item's own CFOP, or by the sale's: with 5656 or 6656 on the sale, every item is
// treated as fuel and must pass the ANP check. Needs the sale loaded.
bool TNFCeVenda::combustivel(const Item& i) const
{
    return isFuelCfop(i.cfop) || m_dados->cfop == 5656 || m_dados->cfop == 6656;
}

// Gives the first problem of the item, headed by its number and description, or an empty text when
// it passes. The codes are checked first; the later checks assume nothing about them.
QString TNFCeVenda::verificarItem(const Item& i) const
{
    const QString cabecalho = QStringLiteral("Item %1 - Produto: %2\r\n\r\n").arg(i.item).arg(i.descricao);
    // GerarNFCe dereferences the CST or CSOSN and the PIS and COFINS codes without testing them,
    // so an item lacking one has to be stopped at this point.
    QString erro = TVerificacaoFiscal::CodigosItem(crtTakesCsosn(m_dados->regime), i.cst, i.csosn, i.cstPis, i.cstCofins, i.ncm,
                                                   QStringLiteral("NFC-e"));
    if (!erro.isEmpty()) return cabecalho + erro;
    if (i.quantidade <= Money(0) || i.vlrUnit <= Money(0))
        return cabecalho + QStringLiteral("Quantidade e valor unitário devem ser maiores que zero.");
    // Compared in cents, so something must be left to charge: on 10.00 a discount of 9.99 passes
    // and 10.00 does not. It also stops an item whose value rounds to nothing, such as 0.001 x
    // 4.00, because 0.00 is not below 0.00.
    if (i.desconto() >= i.bruto()) return cabecalho + QStringLiteral("O desconto não pode alcançar o valor do item.");
    if (combustivel(i)) {
        erro = TVerificacaoFiscal::Combustivel(i.anp, i.cfop, QStringLiteral("NFC-e"));
        if (!erro.isEmpty()) return cabecalho + erro;
    }
    // The reform's codes matter only when the company issues its groups; otherwise GerarNFCe
    // leaves them out and an item without them is accepted.
    if (m_dados->reforma) {
        erro = TVerificacaoFiscal::Reforma(i.temIbsCbs(), i.cstIbsCbs, i.cClassTrib, i.temIs(), i.cstIs, i.cClassTribIs);
        if (!erro.isEmpty()) return cabecalho + erro;
    }
    return {};
}

// Says why the sale cannot be issued, stopping at the first reason, or returns an empty text. It
// writes nothing, so it can run before a number is spent. A sale that does not exist is not a
// message here: carregar throws.
QString TNFCeVenda::Verificar()
{
    carregar();
    const Venda& d = *m_dados;
    if (d.itens.empty()) return QStringLiteral("A venda não tem itens para emitir a NFC-e.");
    // ufCode gives 0 for a state it does not know. The code goes into cUF and from there into the
    // access key, so no document can be built without it.
    if (FiscalTables::ufCode(d.uf) == 0)
        return QStringLiteral("UF da empresa inválida: \"%1\"\r\nCorrija a configuração da empresa.").arg(d.uf);
    for (const Item& i : d.itens) {
        const QString erro = verificarItem(i);
        if (!erro.isEmpty()) return erro;
    }
    // The same two lengths by which GerarNFCe chooses between CPF (11) and CNPJ (14). Empty is
    // valid: a consumer who gave no document.
    if (!d.documento.isEmpty() && d.documento.size() != 11 && d.documento.size() != 14)
        return QStringLiteral("CPF/CNPJ do consumidor inválido: \"%1\"").arg(d.documento);
    // What was paid, less the change, is the note's value: the authority refuses any other sum.
    const Money total = d.totalItens();
    const Money pago = d.pago();
    // An exact comparison, without tolerance: items worth 15.00 pass with 10.00 in cash and 5.00
    // in Pix, and are refused if the payments add up to 14.99.
    if (pago != total)
        return QStringLiteral("O valor pago (R$ %1) difere do total da NFC-e (R$ %2).\r\n"
                              "Refaça o pagamento antes de emitir a NFC-e.")
            .arg(pago.format(2), total.format(2));
    return {};
}

// The numeric code that goes into the access key for this number. The stored one is returned while
// it belongs to aNumero; otherwise a new one is drawn and stored together with the number. Drawing
// again on a retry would give the same invoice number a second key.
QString TNFCeVenda::CodigoNumerico(int aNumero)
{
    db::Query q(m_conexao, QStringLiteral("SELECT NFCE_CNF, NFCE_CNF_NUMERO FROM VENDAS WHERE CODIGO = :V"));
    q.bind(QStringLiteral("V"), m_venda).open();
    if (q.next()) {
        const QString codigo = q.value(QStringLiteral("NFCE_CNF")).toString().trimmed();
        // The code is tied to the number it was drawn for: one stored for 120 is not used for 121.
        // One that is not 8 characters long, or that the layout forbids for this number, is
        // replaced too.
        if (q.value(QStringLiteral("NFCE_CNF_NUMERO")).toInt() == aNumero && codigo.size() == 8
            && !AccessKey::isForbiddenCode(codigo, aNumero)) {
            q.close();
            return codigo;
        }
    }
    q.close();
    const QString codigo = AccessKey::randomCode(aNumero);
    m_conexao.execute(QStringLiteral("UPDATE VENDAS SET NFCE_CNF = :C, NFCE_CNF_NUMERO = :N WHERE CODIGO = :V"),
                      {{QStringLiteral("C"), codigo}, {QStringLiteral("N"), aNumero}, {QStringLiteral("V"), m_venda}});
    return codigo;
}

// Builds the document for aNumero, normal or in contingency. Calling it again for the same number
// keeps cNF, but contingency changes tpEmis, which is part of the key, so the two forms have
// different keys. Throws with Verificar's message when the sale cannot be issued.
NFe TNFCeVenda::GerarNFCe(int aNumero, bool aContingencia, const QDateTime& aAgora, int aAmbiente)
{
    // Comes before any write: a refused sale keeps its row as it was, with no number stored.
    const QString erro = Verificar();
    if (!erro.isEmpty()) throw std::runtime_error(erro.toStdString());
    const Venda& d = *m_dados;
    // Stored before the document is built, so that a failure further on leaves the number in the
    // sale for the next try.
    m_conexao.execute(QStringLiteral("UPDATE VENDAS SET NUMERO_NOTAFISCAL = :N WHERE CODIGO = :V"),
                      {{QStringLiteral("N"), aNumero}, {QStringLiteral("V"), m_venda}});

    NFe n;
    InfNFe& inf = n.infNFe;
    Ide& ide = inf.ide;
    // One text for both dhEmi and dhCont, so that in contingency the two times are equal.
    const QString agora = formatDateTime(aAgora);
    ide.cUF = QString::number(FiscalTables::ufCode(d.uf));
    ide.cNF = CodigoNumerico(aNumero);
    ide.natOp = QStringLiteral("VENDA CONSUMIDOR");
    ide.mod = QStringLiteral("65");
    ide.serie = QString::number(d.serie);
    ide.nNF = QString::number(aNumero);
    ide.dhEmi = agora;
    ide.tpNF = QStringLiteral("1");
    ide.idDest = QStringLiteral("1");
    ide.cMunFG = QString::number(d.idCidade);
    ide.tpImp = QStringLiteral("4");
    ide.tpEmis = aContingencia ? QStringLiteral("9") : QStringLiteral("1");
    ide.tpAmb = QString::number(aAmbiente);
    ide.finNFe = QStringLiteral("1");
    ide.indFinal = QStringLiteral("1");
    ide.indPres = QStringLiteral("1");
    ide.procEmi = QStringLiteral("0");
    ide.verProc = QStringLiteral("Zorv ") + QString::fromLatin1(zorv::VersaoPrograma);
    // These two fields go only with tpEmis 9. The layout wants a justification of at least 15
    // characters; this one has 22.
    if (aContingencia) {
        ide.dhCont = agora;
        ide.xJust = QStringLiteral("ERRO ACESSO WEBSERVICE");
    }

    Emit& e = inf.emitente;
    if (d.cnpj.size() == 11)
        e.CPF = d.cnpj;
    else
        e.CNPJ = d.cnpj;
    e.xNome = d.razao;
    e.xFant = d.fantasia;
    Endereco& a = e.enderEmit;
    a.xLgr = d.endereco;
    a.nro = d.numero.isEmpty() ? QStringLiteral("S/N") : d.numero;
    a.xCpl = d.complemento;
    a.xBairro = d.bairro;
    a.cMun = QString::number(d.idCidade);
    a.xMun = d.cidade;
    a.UF = d.uf;
    a.CEP = d.cep;
    a.cPais = QStringLiteral("1058");
    a.xPais = QStringLiteral("BRASIL");
    a.fone = d.fone;
    e.IE = d.ie;
    e.IM = d.im;
    // In the layout CNAE belongs to the group opened by the municipal registration and cannot
    // appear without it.
    if (!e.IM.isEmpty()) e.CNAE = d.cnae;
    // A regime outside 1 to 4, such as 0 in a company never configured, is written as 3, the
    // normal regime.
    e.CRT = d.regime >= 1 && d.regime <= 4 ? QString::number(d.regime) : QStringLiteral("3");

    // A consumer is named only by a document; without one there is no recipient at all.
    if (!d.documento.isEmpty()) {
        Dest& dest = inf.dest.emplace();
        if (d.documento.size() == 11)
            dest.CPF = d.documento;
        else
            dest.CNPJ = d.documento;
        // 9 is a recipient who is not an ICMS taxpayer, which is why no state registration is
        // written.
        dest.indIEDest = QStringLiteral("9");
    }
    // The company's accountant may download the document.
    if (d.contador.size() == 14 || d.contador.size() == 11) {
        // Added only for a complete CPF or CNPJ: an accountant's document of any other length
        // gives no autXML at all.
        AutXML& aut = inf.autXML.emplace_back();
        (d.contador.size() == 14 ? aut.CNPJ : aut.CPF) = d.contador;
    }

    const bool simples = crtTakesCsosn(d.regime);
    for (const Item& i : d.itens) {
        Det& det = inf.det.emplace_back();
        det.nItem = QString::number(i.item);
        Prod& p = det.prod;
        p.cProd = QString::number(i.produto);
        // A barcode that is no valid GTIN, such as a shop's internal code, is written as "SEM
        // GTIN": the authority checks the digit of what comes in cEAN.
        const bool gtin = !i.codigoBarra.isEmpty() && devices::gtinValido(i.codigoBarra);
        p.cEAN = p.cEANTrib = gtin ? i.codigoBarra : QStringLiteral("SEM GTIN");
        p.xProd = i.descricao;
        p.NCM = i.ncm;
        // The CEST the item was sold with, which the scale indicator follows in the layout.
        if (i.cest.size() == 7) p.CEST = i.cest;
        setScale(p, i.indEscala, i.cnpjFabricante);
        p.CFOP = QString::number(i.cfop);
        // The commercial and the taxable unit are the same, which is what lets quantity and unit
        // price be shared in the two lines that follow.
        p.uCom = p.uTrib = i.und.isEmpty() ? QStringLiteral("UN") : i.und;
        p.qCom = p.qTrib = Decimal(i.quantidade, 4);
        p.vUnCom = p.vUnTrib = Decimal(i.vlrUnit, 4);
        p.vProd = dec2(i.bruto());
        // Optional fields: at zero they are left out rather than written as 0.00.
        if (i.desconto() > Money(0)) p.vDesc = dec2(i.desconto());
        if (i.outros.rounded(2) > Money(0)) p.vOutro = dec2(i.outros);
        p.indTot = QStringLiteral("1");
        // A fuel: its ANP code and the state where it is consumed, the shop's (a sale at the counter).
        if (combustivel(i)) p.comb = fuelGroup({i.anp, i.descricaoAnp, i.descricao, d.uf});

        Imposto& t = det.imposto;
        t.vTotTrib = dec2(i.ibptFederal + i.ibptEstadual);
        TICMSDocumento icms;
        icms.Simples = simples;
        // Dereferenced without a test: Verificar, run at the top, is what stands between an item
        // without a code and this line.
        icms.Codigo = simples ? *i.csosn : *i.cst;
        icms.Origem = i.origem;
        icms.RedBC = i.redBc;
        icms.Base = i.baseIcms;
        icms.Aliquota = i.icms;
        icms.Valor = i.vlrIcms;
        icms.MVAST = i.mvaSt;
        icms.BaseST = i.baseIcmsSt;
        icms.AliquotaST = i.icmsSt;
        icms.ValorST = i.vlrIcmsSt;
        icms.Quantidade = i.quantidade;
        icms.Retido = i.compra;
        t.ICMS = TGrupoICMS::Grupo(icms);
        t.PIS = pisGroup({*i.cstPis, i.basePis, i.pPis, i.vPis, i.quantidade});
        t.COFINS = cofinsGroup({*i.cstCofins, i.baseCofins, i.pCofins, i.vCofins, i.quantidade});

        // Uses the taxable unit and quantity set on p above, so it has to stay after them.
        if (d.reforma && i.temIs()) t.IS = isGroup({i.cstIs, i.cClassTribIs, i.baseIs, i.aliqIs, i.vIs, p.uTrib, p.qTrib});
        if (d.reforma && i.temIbsCbs())
            // The whole base and the values the item was valued with, as stored: a
            // classification whose reductions changed since then changes no sale already valued.
            t.IBSCBS =
                ibsCbsGroup({i.cstIbsCbs, i.cClassTrib, i.baseIbsCbs, i.aliqIbsUf, i.aliqIbsMun, i.aliqCbs, i.predIbs, i.predCbs},
                            IbsCbsStored{i.vIbsUf, i.vIbsMun, i.vCbs});
    }
    // Has to wait until the last item is in inf.det with its taxes, or the totals would miss it.
    computeTotals(inf);

    inf.transp.modFrete = QStringLiteral("9");

    const Money zero;
    const Money troco = d.troco.rounded(2);
    if (d.dinheiro > zero) {
        DetPag& pag = inf.pag.detPag.emplace_back();
        pag.indPag = QStringLiteral("0");
        pag.tPag = QStringLiteral("01");
        // Cash is declared as handed over, change included, since vTroco is declared apart: 47.30
        // + 2.70 gives vPag 50.00, and 50.00 less vTroco 2.70 is again the 47.30 of the note.
        pag.vPag = dec2(d.dinheiro + (troco > zero ? troco : zero));
    }
    if (d.pix > zero) {
        DetPag& pag = inf.pag.detPag.emplace_back();
        pag.indPag = QStringLiteral("0");
        pag.tPag = QStringLiteral("20");
        pag.vPag = dec2(d.pix);
    }
    // A payment in terms (indPag 1). A kind the sale did not use is worth zero and adds no entry.
    auto aPrazo = [&](const char* tPag, Money valor) {
        if (valor <= zero) return;
        DetPag& pag = inf.pag.detPag.emplace_back();
        pag.indPag = QStringLiteral("1");
        pag.tPag = QString::fromLatin1(tPag);
        pag.vPag = dec2(valor);
    };
    aPrazo("05", d.creditoLoja);
    aPrazo("02", d.cheque);
    for (const Venda::Cartao& k : d.cartoes) {
        DetPag& pag = inf.pag.detPag.emplace_back();
        // A card paid in instalments is a payment in terms.
        pag.indPag = k.parcelas > 1 ? QStringLiteral("1") : QStringLiteral("0");
        pag.tPag = k.credito ? QStringLiteral("03") : QStringLiteral("04");
        pag.vPag = dec2(k.total);
        Card& card = pag.card.emplace();
        // 2 is a card terminal not integrated with the sales system. The acquirer's CNPJ below is
        // written only when complete, with 14 digits.
        card.tpIntegra = QStringLiteral("2");
        if (k.cnpj.size() == 14) card.CNPJ = k.cnpj;
        // The brands in the layout's order (TBandeiraCartao): Visa 01 ... Cabal 09, others 99.
        card.tBand = cardBrandCode(k.bandeira);
        card.cAut = k.nsu;
    }
    if (troco > zero) inf.pag.vTroco = dec2(troco);

    // Last, because the key is composed from fields set above (state, issue date, the issuer's
    // CNPJ or CPF, model, series, number, tpEmis and cNF). Changing one of them after this line
    // would leave the document with a key that does not match it.
    AccessKey::apply(n);
    return n;
}
