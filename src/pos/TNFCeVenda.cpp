#include "pos/TNFCeVenda.h"

#include "platform/core/Digits.h"
#include "platform/core/Version.h"
#include "platform/db/Query.h"
#include "platform/devices/ShopBarcode.h"
#include "platform/fiscal/AccessKey.h"
#include "platform/fiscal/FiscalFormat.h"
#include "platform/fiscal/FiscalTables.h"
#include "domain/TTabelaClassificacaoTributaria.h"

#include <map>
#include <memory>
#include <stdexcept>

using namespace zorv;
using namespace zorv::fiscal;

namespace {

QString digitos(const QString& texto)
{
    QString d;
    for (QChar c : texto)
        if (c.isDigit()) d += c;
    return d;
}

QString doisDigitos(int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }

Decimal dec2(Money v) { return Decimal(v.rounded(2), 2); }

// The ICMS CSTs a sale item may carry, and the CSOSNs of the Simples Nacional.
bool cstConhecido(int cst)
{
    switch (cst) {
    case 0: case 10: case 20: case 30: case 40: case 41: case 50: case 51: case 60: case 70: case 90:
        return true;
    default:
        return false;
    }
}
bool csosnConhecido(int csosn)
{
    switch (csosn) {
    case 101: case 102: case 103: case 201: case 202: case 203: case 300: case 400: case 500: case 900:
        return true;
    default:
        return false;
    }
}
// PIS/COFINS CSTs of an outgoing document.
bool cstPisConhecido(int cst) { return (cst >= 1 && cst <= 9) || (cst >= 49 && cst <= 99); }

// Why an IBS/CBS CST cannot be written ("" when it can): three digits, one of the official
// CST list the program ships.
QString erroCstIbsCbs(const QString& cst)
{
    if (!isDigits(cst, 3)) return QStringLiteral("o CST deve ter 3 dígitos");
    try {
        for (const auto& c : TTabelaClassificacaoTributaria::Oficial().Csts())
            if (c.codigo == cst) return {};
    } catch (const std::exception& e) {
        return QString::fromStdString(e.what());
    }
    return QStringLiteral("o CST não consta da tabela oficial de CST do IBS/CBS");
}

} // namespace

struct TNFCeVenda::Item {
    int item = 0;
    int produto = 0;
    QString descricao, ncm, und, codigoBarra, indEscala;
    int cfop = 0;
    Money quantidade, vlrUnit, vlrDesconto;
    Money icms, baseIcms, vlrIcms, icmsSt, baseIcmsSt, vlrIcmsSt, redBc;
    Money basePis, pPis, vPis, baseCofins, pCofins, vCofins;
    Money ibptFederal, ibptEstadual;
    int origem = 0;
    std::optional<int> cst, csosn, cstPis, cstCofins;
    QString codigoFabricante;
    // Tax reform, as the counter stored it on the item.
    Money aliqIbsUf, aliqIbsMun, aliqCbs, aliqIs, baseIbsCbs, vIbsUf, vIbsMun, vCbs, baseIs, vIs, predIbs, predCbs;
    QString cstIbsCbs, cClassTrib, cstIs, cClassTribIs;
    bool temIbsCbs() const { return aliqIbsUf > Money() || aliqIbsMun > Money() || aliqCbs > Money(); }
    bool temIs() const { return aliqIs > Money() && vIs > Money(); }
    // Retained ST: the unit values of the product's latest purchase (base, ST retained, own ICMS).
    struct Compra {
        Money vBCST, vICMSSTRet, vICMS;
    };
    std::optional<Compra> compra;
    Money bruto() const { return (quantidade * vlrUnit).rounded(2); }
    Money desconto() const { return vlrDesconto.rounded(2); }
};

struct TNFCeVenda::Venda {
    // company
    QString cnpj, ie, im, cnae, razao, fantasia, fone, cep, endereco, numero, complemento, bairro, cidade, uf;
    int idCidade = 0, regime = 3, serie = 1;
    bool reforma = false;   // GERA_REFORMA_TRIBUTARIA: IBS, CBS and IS per item
    QString contador;       // the accountant's CPF/CNPJ digits, allowed to download the XML
    // sale
    QString documento;
    Money dinheiro, troco, pix, creditoLoja, cheque;
    struct Cartao {
        bool credito = false;
        QString cnpj, nsu;
        int bandeira = -1;
        Money total;
    };
    std::vector<Cartao> cartoes;
    std::vector<Item> itens;
    Money pago() const
    {
        Money t = dinheiro + pix + creditoLoja + cheque;
        for (const Cartao& c : cartoes) t += c.total;
        return t;
    }
    Money totalItens() const
    {
        Money t;
        for (const Item& i : itens) t += i.bruto() - i.desconto();
        return t;
    }
};

TNFCeVenda::TNFCeVenda(db::Connection& aConexao, int aCodigoVenda)
    : m_conexao(aConexao), m_venda(aCodigoVenda)
{
}

void TNFCeVenda::carregar()
{
    if (m_dados) return;
    auto d = std::make_shared<Venda>();
    db::Query v(m_conexao, QStringLiteral(
        "SELECT v.CLIENTE_CPFCNPJ, v.VALORDINHEIRO, v.TROCO, v.VLR_PIX, e.CNPJ, e.INSC_ESTADUAL, e.INSC_MUNICIPAL, "
        "e.ATIVIDADE_CNAE, e.RAZAO_SOCIAL, e.NOME_FANTASIA, e.TELEFONE, e.END_CEP, e.END_ENDERECO, e.END_NUMERO, "
        "e.END_COMPLEMENTO, e.END_BAIRRO, e.END_CIDADE, e.END_UF, e.END_IDCIDADE, e.REGIME_TRIB, e.NFCE_SERIE, v.EMPRESA, e.GERA_REFORMA_TRIBUTARIA, k.CNPJ AS CONTADOR_CNPJ "
        "FROM VENDAS v JOIN CONFIG_EMPRESAS e ON e.EMPRESA = v.EMPRESA "
        "LEFT JOIN CONTADOR k ON k.CODIGO = e.FK_CONTADOR WHERE v.CODIGO = :V"));
    v.bind(QStringLiteral("V"), m_venda).open();
    if (!v.next()) throw std::runtime_error(QStringLiteral("Venda %1 não encontrada").arg(m_venda).toStdString());
    auto s = [&](const char* c) { return v.value(QString::fromLatin1(c)).toString().trimmed(); };
    auto m = [&](const char* c) { return v.value(QString::fromLatin1(c)).toMoney(); };
    d->documento = digitos(s("CLIENTE_CPFCNPJ"));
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
    const int empresa = v.value(QStringLiteral("EMPRESA")).toInt();
    v.close();

    // Store credit and cheques: the sums of their instalments.
    db::Query r(m_conexao, QStringLiteral(
        "SELECT ESPECIE, SUM(VALOR) AS TOTAL FROM FIN_CTARECEBER WHERE EMPRESA = :E AND IDVENDA = :V "
        "AND ESPECIE IN ('CREDITOLOJA', 'CHEQUE') GROUP BY ESPECIE"));
    r.bind(QStringLiteral("E"), empresa).bind(QStringLiteral("V"), m_venda).open();
    while (r.next())
        (r.value(QStringLiteral("ESPECIE")).toString().trimmed() == QLatin1String("CHEQUE") ? d->cheque : d->creditoLoja) =
            r.value(QStringLiteral("TOTAL")).toMoney();
    // Cards: one entry per kind, acquirer, authorisation and brand of the sale's card rows.
    db::Query c(m_conexao, QStringLiteral(
        "SELECT ESPECIE, CARTAO_CNPJ, CARTAO_NSU, CARTAO_BANDEIRA, SUM(VALOR) AS TOTAL FROM FIN_CARTAO "
        "WHERE EMPRESA = :E AND IDVENDA = :V AND ESPECIE IN ('CARTAO DEBITO', 'CARTAO CREDITO') "
        "AND COALESCE(QUITADO, '') <> 'SIM' GROUP BY ESPECIE, CARTAO_CNPJ, CARTAO_NSU, CARTAO_BANDEIRA "
        "ORDER BY ESPECIE DESC, CARTAO_NSU"));
    c.bind(QStringLiteral("E"), empresa).bind(QStringLiteral("V"), m_venda).open();
    while (c.next()) {
        Venda::Cartao k;
        k.credito = c.value(QStringLiteral("ESPECIE")).toString().trimmed() == QLatin1String("CARTAO CREDITO");
        k.cnpj = digitos(c.value(QStringLiteral("CARTAO_CNPJ")).toString());
        k.nsu = c.value(QStringLiteral("CARTAO_NSU")).toString().trimmed();
        const db::Value& b = c.value(QStringLiteral("CARTAO_BANDEIRA"));
        k.bandeira = b.isNull() ? -1 : b.toInt();
        k.total = c.value(QStringLiteral("TOTAL")).toMoney();
        if (k.total > Money(0)) d->cartoes.push_back(k);
    }

    db::Query q(m_conexao, QStringLiteral(
        "SELECT i.ITEM, i.ID_PRODUTO, i.DESCRICAO, i.NCM, i.UND, i.CFOP, i.QUANTIDADE, i.VLR_UNIT, i.VLR_DESCONTO, "
        "i.ICMS, i.BASE_ICMS, i.VLR_ICMS, i.ICMS_ST, i.BICMS_ST, i.VLR_ICMS_ST, i.PPIS, i.BASE_PIS_ICMS, i.VPIS, "
        "i.PCOFINS, i.BASE_COFINS_ICMS, i.VCOFINS, i.IDCSTPIS, i.IDCSTCOFINS, i.IN_VL_FEDERAL, i.IN_VL_ESTADUAL, "
        "p.CODIGO_BARRA, p.INDESCALA, p.ID_CST_ORIGEM, p.ID_CST_ICMS, p.ID_CSOSN_ICMS, p.REDBC_ICMS, "
        "p.ID_CST_PIS, p.ID_CST_COFINS, p.CODIGO_FABRICANTE, "
        "i.ALIQ_IBS_UF, i.ALIQ_IBS_MUN, i.ALIQ_CBS, i.ALIQ_IS, i.VLR_BASE_IBS_CBS, i.VLR_IBS_UF, i.VLR_IBS_MUN, "
        "i.VLR_CBS, i.VLR_BASE_IS, i.VLR_IS, i.CST_IBS_CBS, i.CCLASS_TRIB, i.CST_IS, i.CCLASS_TRIB_IS, "
        "t.PRED_IBS, t.PRED_CBS "
        "FROM VENDAS_ITENS i LEFT JOIN CAD_PRODUTOS p ON p.CODIGO = i.ID_PRODUTO "
        "LEFT JOIN CAD_CST_IBS_CBS t ON t.ID = i.ID_CST_IBS_CBS AND i.ID_CST_IBS_CBS > 0 "
        "WHERE i.CODIGO = :V AND COALESCE(i.STATUS, '') <> 'C' ORDER BY i.ITEM"));
    q.bind(QStringLiteral("V"), m_venda).open();
    while (q.next()) {
        auto s2 = [&](const char* c) { return q.value(QString::fromLatin1(c)).toString().trimmed(); };
        auto m2 = [&](const char* c) { return q.value(QString::fromLatin1(c)).toMoney(); };
        auto opt = [&](const char* c) -> std::optional<int> {
            const db::Value& x = q.value(QString::fromLatin1(c));
            return x.isNull() ? std::nullopt : std::optional<int>(x.toInt());
        };
        Item i;
        i.item = q.value(QStringLiteral("ITEM")).toInt();
        i.produto = q.value(QStringLiteral("ID_PRODUTO")).toInt();
        i.descricao = s2("DESCRICAO");
        i.ncm = digitos(s2("NCM"));
        i.und = s2("UND");
        i.cfop = q.value(QStringLiteral("CFOP")).toInt();
        i.quantidade = m2("QUANTIDADE");
        i.vlrUnit = m2("VLR_UNIT");
        i.vlrDesconto = m2("VLR_DESCONTO");
        i.icms = m2("ICMS");
        i.baseIcms = m2("BASE_ICMS");
        i.vlrIcms = m2("VLR_ICMS");
        i.icmsSt = m2("ICMS_ST");
        i.baseIcmsSt = m2("BICMS_ST");
        i.vlrIcmsSt = m2("VLR_ICMS_ST");
        i.redBc = m2("REDBC_ICMS");
        i.pPis = m2("PPIS");
        i.basePis = m2("BASE_PIS_ICMS");
        i.vPis = m2("VPIS");
        i.pCofins = m2("PCOFINS");
        i.baseCofins = m2("BASE_COFINS_ICMS");
        i.vCofins = m2("VCOFINS");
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
        d->itens.push_back(std::move(i));
    }
    q.close();

    // Retained ST (CST 60 outside the Simples Nacional): the values of the product's latest
    // purchase, by its maker code, read once per maker code (the statement prepared at the
    // first item that needs it).
    if (d->regime == 2 || d->regime == 3) {
        std::map<QString, std::optional<Item::Compra>> compras;
        std::unique_ptr<db::Query> ultimaCompra;
        for (Item& i : d->itens) {
            if (i.cst != 60 || i.codigoFabricante.isEmpty()) continue;
            auto it = compras.find(i.codigoFabricante);
            if (it == compras.end()) {
                if (!ultimaCompra)
                    ultimaCompra = std::make_unique<db::Query>(m_conexao, QStringLiteral(
                        "SELECT FIRST 1 CI.QUANTIDADE, CI.VBCST, CI.VICMSSTRET, CI.ICMS_VALOR FROM COMPRAS_ITENS CI "
                        "JOIN COMPRAS C ON C.CODIGO = CI.CODIGO WHERE CI.PRODUTO = :P AND C.EMPRESA = :E "
                        "ORDER BY CI.DATAENTRADA DESC NULLS LAST, CI.ID DESC"));
                db::Query& c = *ultimaCompra;
                c.close();
                c.bind(QStringLiteral("P"), i.codigoFabricante).bind(QStringLiteral("E"), empresa).open();
                std::optional<Item::Compra> compra;
                if (c.next()) {
                    const Money qtde = c.value(QStringLiteral("QUANTIDADE")).toMoney();
                    auto unidade = [&](const char* col) {
                        return qtde > Money() ? c.value(QString::fromLatin1(col)).toMoney() / qtde : Money();
                    };
                    compra = Item::Compra{unidade("VBCST"), unidade("VICMSSTRET"), unidade("ICMS_VALOR")};
                }
                it = compras.emplace(i.codigoFabricante, compra).first;
            }
            i.compra = it->second;
        }
    }
    m_dados = std::move(d);
}

QString TNFCeVenda::verificarItem(const Item& i) const
{
    const QString cabecalho = QStringLiteral("Item %1 - Produto: %2\r\n\r\n").arg(i.item).arg(i.descricao);
    if (m_dados->regime == 1) {
        if (!i.csosn)
            return cabecalho + QStringLiteral("CSOSN do ICMS não configurado!\r\n"
                                              "Configure o CSOSN no cadastro do produto antes de emitir a NFC-e.");
        if (!csosnConhecido(*i.csosn))
            return cabecalho + QStringLiteral("CSOSN do ICMS inválido: \"%1\"\r\n"
                                              "Corrija no cadastro do produto antes de emitir a NFC-e.")
                                   .arg(*i.csosn);
    } else {
        if (!i.cst)
            return cabecalho + QStringLiteral("CST do ICMS não configurado!\r\n"
                                              "Configure o CST do ICMS no cadastro do produto antes de emitir a NFC-e.");
        if (!cstConhecido(*i.cst))
            return cabecalho + QStringLiteral("CST do ICMS inválido: \"%1\"\r\n"
                                              "Corrija no cadastro do produto antes de emitir a NFC-e.")
                                   .arg(*i.cst);
    }
    if (!i.cstPis || !cstPisConhecido(*i.cstPis))
        return cabecalho + QStringLiteral("CST do PIS não configurado ou inválido!\r\n"
                                          "Corrija no cadastro do produto antes de emitir a NFC-e.");
    if (!i.cstCofins || !cstPisConhecido(*i.cstCofins))
        return cabecalho + QStringLiteral("CST da COFINS não configurado ou inválido!\r\n"
                                          "Corrija no cadastro do produto antes de emitir a NFC-e.");
    if (i.ncm.size() != 8 && i.ncm != QLatin1String("00"))
        return cabecalho + QStringLiteral("NCM inválido: \"%1\"\r\n"
                                          "Corrija no cadastro do produto antes de emitir a NFC-e.")
                               .arg(i.ncm);
    if (i.quantidade <= Money(0) || i.vlrUnit <= Money(0))
        return cabecalho + QStringLiteral("Quantidade e valor unitário devem ser maiores que zero.");
    if (i.desconto() >= i.bruto())
        return cabecalho + QStringLiteral("O desconto não pode alcançar o valor do item.");
    if (m_dados->reforma) {
        if (i.temIbsCbs()) {
            if (i.cstIbsCbs.isEmpty())
                return cabecalho + QStringLiteral("CST IBS/CBS não configurado!\r\n"
                                                  "Configure o CST IBS/CBS no cadastro do produto antes de emitir a NFe.");
            if (i.cClassTrib.isEmpty())
                return cabecalho + QStringLiteral("Classificação Tributária (cClassTrib) não configurada!\r\n"
                                                  "Configure no cadastro do produto antes de emitir a NFe.");
            const QString erro = erroCstIbsCbs(i.cstIbsCbs);
            if (!erro.isEmpty())
                return cabecalho + QStringLiteral("CST IBS/CBS inválido: \"%1\"\r\n"
                                                  "Corrija no cadastro do produto antes de emitir a NFe.\r\n\r\nErro: %2")
                                       .arg(i.cstIbsCbs, erro);
            if (!isDigits(i.cClassTrib, 6))
                return cabecalho + QStringLiteral("Classificação Tributária (cClassTrib) inválida: \"%1\"\r\n"
                                                  "Corrija no cadastro do produto antes de emitir a NFe.")
                                       .arg(i.cClassTrib);
        }
        if (i.temIs()) {
            if (i.cstIs.isEmpty())
                return cabecalho + QStringLiteral("CST IS (Imposto Seletivo) não configurado!\r\n"
                                                  "Configure no cadastro do produto antes de emitir a NFe.");
            if (i.cClassTribIs.isEmpty())
                return cabecalho + QStringLiteral("Classificação Tributária IS não configurada!\r\n"
                                                  "Configure no cadastro do produto antes de emitir a NFe.");
            if (!isDigits(i.cstIs, 3))
                return cabecalho + QStringLiteral("CST IS inválido: \"%1\"\r\n"
                                                  "Corrija no cadastro do produto antes de emitir a NFe.\r\n\r\n"
                                                  "Erro: o CST deve ter 3 dígitos")
                                       .arg(i.cstIs);
            if (!isDigits(i.cClassTribIs, 6))
                return cabecalho + QStringLiteral("Classificação Tributária IS inválida: \"%1\"\r\n"
                                                  "Corrija no cadastro do produto antes de emitir a NFe.")
                                       .arg(i.cClassTribIs);
        }
    }
    return {};
}

QString TNFCeVenda::Verificar()
{
    carregar();
    const Venda& d = *m_dados;
    if (d.itens.empty()) return QStringLiteral("A venda não tem itens para emitir a NFC-e.");
    if (FiscalTables::ufCode(d.uf) == 0)
        return QStringLiteral("UF da empresa inválida: \"%1\"\r\nCorrija a configuração da empresa.").arg(d.uf);
    for (const Item& i : d.itens) {
        const QString erro = verificarItem(i);
        if (!erro.isEmpty()) return erro;
    }
    if (!d.documento.isEmpty() && d.documento.size() != 11 && d.documento.size() != 14)
        return QStringLiteral("CPF/CNPJ do consumidor inválido: \"%1\"").arg(d.documento);
    // What was paid, less the change, is the note's value: the authority refuses any other sum.
    const Money total = d.totalItens();
    const Money pago = d.pago();
    if (pago != total)
        return QStringLiteral("O valor pago (R$ %1) difere do total da NFC-e (R$ %2).\r\n"
                              "Refaça o pagamento antes de emitir a NFC-e.")
            .arg(pago.format(2), total.format(2));
    return {};
}

QString TNFCeVenda::CodigoNumerico(int aNumero)
{
    db::Query q(m_conexao, QStringLiteral("SELECT NFCE_CNF, NFCE_CNF_NUMERO FROM VENDAS WHERE CODIGO = :V"));
    q.bind(QStringLiteral("V"), m_venda).open();
    if (q.next()) {
        const QString codigo = q.value(QStringLiteral("NFCE_CNF")).toString().trimmed();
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

NFe TNFCeVenda::GerarNFCe(int aNumero, bool aContingencia, const QDateTime& aAgora, int aAmbiente)
{
    const QString erro = Verificar();
    if (!erro.isEmpty()) throw std::runtime_error(erro.toStdString());
    const Venda& d = *m_dados;
    m_conexao.execute(QStringLiteral("UPDATE VENDAS SET NUMERO_NOTAFISCAL = :N WHERE CODIGO = :V"),
                      {{QStringLiteral("N"), aNumero}, {QStringLiteral("V"), m_venda}});

    NFe n;
    InfNFe& inf = n.infNFe;
    Ide& ide = inf.ide;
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
    if (!e.IM.isEmpty()) e.CNAE = d.cnae;
    e.CRT = d.regime == 1 ? QStringLiteral("1") : d.regime == 2 ? QStringLiteral("2") : QStringLiteral("3");

    // A consumer is named only by a document; without one there is no recipient at all.
    if (!d.documento.isEmpty()) {
        Dest& dest = inf.dest.emplace();
        if (d.documento.size() == 11)
            dest.CPF = d.documento;
        else
            dest.CNPJ = d.documento;
        dest.indIEDest = QStringLiteral("9");
    }
    // The company's accountant may download the document.
    if (d.contador.size() == 14 || d.contador.size() == 11) {
        AutXML& aut = inf.autXML.emplace_back();
        (d.contador.size() == 14 ? aut.CNPJ : aut.CPF) = d.contador;
    }

    Money vBC, vICMS, vBCST, vST, vProd, vDesc, vPIS, vCOFINS, vTotTrib;
    Money vBCIBSCBS, vIBSUF, vIBSMun, vCBS, vIS;
    bool temIbsCbs = false;
    for (const Item& i : d.itens) {
        Det& det = inf.det.emplace_back();
        det.nItem = QString::number(i.item);
        Prod& p = det.prod;
        p.cProd = QString::number(i.produto);
        const bool gtin = !i.codigoBarra.isEmpty() && devices::gtinValido(i.codigoBarra);
        p.cEAN = p.cEANTrib = gtin ? i.codigoBarra : QStringLiteral("SEM GTIN");
        p.xProd = i.descricao;
        p.NCM = i.ncm;
        if (i.indEscala == QLatin1String("S") || i.indEscala == QLatin1String("SIM")) p.indEscala = QStringLiteral("S");
        p.CFOP = QString::number(i.cfop);
        p.uCom = p.uTrib = i.und.isEmpty() ? QStringLiteral("UN") : i.und;
        p.qCom = p.qTrib = Decimal(i.quantidade, 4);
        p.vUnCom = p.vUnTrib = Decimal(i.vlrUnit, 4);
        p.vProd = dec2(i.bruto());
        if (i.desconto() > Money(0)) p.vDesc = dec2(i.desconto());
        p.indTot = QStringLiteral("1");

        Imposto& t = det.imposto;
        const Money trib = i.ibptFederal + i.ibptEstadual;
        t.vTotTrib = dec2(trib);
        Icms& icms = t.ICMS.emplace();
        icms.orig = QString::number(i.origem);
        const Money zero;
        auto proprio = [&](bool reducao) {
            icms.modBC = QStringLiteral("3");
            if (reducao) icms.pRedBC = Decimal(i.redBc.rounded(2), 2);
            icms.vBC = dec2(i.baseIcms);
            icms.pICMS = Decimal(i.icms.rounded(2), 2);
            icms.vICMS = dec2(i.vlrIcms);
            vBC += i.baseIcms.rounded(2);
            vICMS += i.vlrIcms.rounded(2);
        };
        auto st = [&]() {
            icms.modBCST = QStringLiteral("4");
            icms.vBCST = dec2(i.baseIcmsSt);
            icms.pICMSST = Decimal(i.icmsSt.rounded(2), 2);
            icms.vICMSST = dec2(i.vlrIcmsSt);
            vBCST += i.baseIcmsSt.rounded(2);
            vST += i.vlrIcmsSt.rounded(2);
        };
        if (d.regime == 1) {
            const int c = *i.csosn;
            icms.CSOSN = QString::number(c);
            switch (c) {
            case 101: icms.group = QStringLiteral("ICMSSN101"); break;
            case 102: case 103: case 300: case 400: icms.group = QStringLiteral("ICMSSN102"); break;
            case 201: icms.group = QStringLiteral("ICMSSN201"); break;
            case 202: case 203: icms.group = QStringLiteral("ICMSSN202"); break;
            case 500: icms.group = QStringLiteral("ICMSSN500"); break;
            default: icms.group = QStringLiteral("ICMSSN900"); break;
            }
            if (c == 101 || c == 201) {
                icms.pCredSN = Decimal(zero, 2);
                icms.vCredICMSSN = Decimal(zero, 2);
            }
            if (c == 201 || c == 202 || c == 203) st();
        } else {
            const int c = *i.cst;
            icms.CST = doisDigitos(c);
            switch (c) {
            case 0: icms.group = QStringLiteral("ICMS00"); proprio(false); break;
            case 10: icms.group = QStringLiteral("ICMS10"); proprio(false); st(); break;
            case 20: icms.group = QStringLiteral("ICMS20"); proprio(true); break;
            case 30: icms.group = QStringLiteral("ICMS30"); st(); break;
            case 40: case 41: case 50: icms.group = QStringLiteral("ICMS40"); break;
            case 51: icms.group = QStringLiteral("ICMS51"); proprio(false); break;
            case 60:
                icms.group = QStringLiteral("ICMS60");
                // The ST retained earlier in the chain, in proportion to the quantity sold.
                if (i.compra) {
                    icms.vBCSTRet = dec2(i.compra->vBCST * i.quantidade);
                    icms.pST = Decimal(i.icms.rounded(2), 2);
                    icms.vICMSSubstituto = dec2(i.compra->vICMS * i.quantidade);
                    icms.vICMSSTRet = dec2(i.compra->vICMSSTRet * i.quantidade);
                }
                break;
            case 70: icms.group = QStringLiteral("ICMS70"); proprio(true); st(); break;
            default: icms.group = QStringLiteral("ICMS90"); proprio(false); break;
            }
        }

        Pis& pis = t.PIS.emplace();
        pis.CST = doisDigitos(*i.cstPis);
        Cofins& cofins = t.COFINS.emplace();
        cofins.CST = doisDigitos(*i.cstCofins);
        if (*i.cstPis <= 2 || *i.cstPis >= 49) {
            pis.group = *i.cstPis <= 2 ? QStringLiteral("PISAliq") : QStringLiteral("PISOutr");
            pis.vBC = dec2(i.vPis > zero ? i.basePis : zero);
            pis.pPIS = Decimal(i.vPis > zero ? i.pPis.rounded(4) : zero, 4);
            pis.vPIS = dec2(i.vPis);
            vPIS += i.vPis.rounded(2);
        } else {
            pis.group = *i.cstPis == 3 ? QStringLiteral("PISQtde") : QStringLiteral("PISNT");
            if (*i.cstPis == 3) { // by quantity: the item holds no rate per unit, so none is due
                pis.qBCProd = Decimal(i.quantidade, 4);
                pis.vAliqProd = Decimal(zero, 4);
                pis.vPIS = dec2(zero);
            }
        }
        if (*i.cstCofins <= 2 || *i.cstCofins >= 49) {
            cofins.group = *i.cstCofins <= 2 ? QStringLiteral("COFINSAliq") : QStringLiteral("COFINSOutr");
            cofins.vBC = dec2(i.vCofins > zero ? i.baseCofins : zero);
            cofins.pCOFINS = Decimal(i.vCofins > zero ? i.pCofins.rounded(4) : zero, 4);
            cofins.vCOFINS = dec2(i.vCofins);
            vCOFINS += i.vCofins.rounded(2);
        } else {
            cofins.group = *i.cstCofins == 3 ? QStringLiteral("COFINSQtde") : QStringLiteral("COFINSNT");
            if (*i.cstCofins == 3) {
                cofins.qBCProd = Decimal(i.quantidade, 4);
                cofins.vAliqProd = Decimal(zero, 4);
                cofins.vCOFINS = dec2(zero);
            }
        }

        if (d.reforma && i.temIs()) {
            Is& is = t.IS.emplace();
            is.CSTIS = i.cstIs;
            is.cClassTribIS = i.cClassTribIs;
            is.vBCIS = dec2(i.baseIs);
            is.pIS = Decimal(i.aliqIs.rounded(4), 4);
            is.uTrib = p.uTrib;
            is.qTrib = p.qTrib;
            is.vIS = dec2(i.vIs);
            vIS += i.vIs.rounded(2);
        }
        if (d.reforma && i.temIbsCbs()) {
            IbsCbs& ibs = t.IBSCBS.emplace();
            ibs.CST = i.cstIbsCbs;
            ibs.cClassTrib = i.cClassTrib;
            GIbsCbs& g = ibs.gIBSCBS.emplace();
            // A reduction of the official table: the rate reduced by it is the effective rate.
            auto reducao = [](Money aliquota, Money red) -> std::optional<GRed> {
                if (red <= Money()) return std::nullopt;
                GRed r;
                r.pRedAliq = Decimal(red.rounded(4), 4);
                r.pAliqEfet = Decimal((aliquota * (Money(100) - red) / Money(100)).rounded(4), 4);
                return r;
            };
            g.vBC = dec2(i.baseIbsCbs);
            g.gIBSUF.pIBSUF = Decimal(i.aliqIbsUf.rounded(4), 4);
            g.gIBSUF.gRed = reducao(i.aliqIbsUf, i.predIbs);
            g.gIBSUF.vIBSUF = dec2(i.vIbsUf);
            g.gIBSMun.pIBSMun = Decimal(i.aliqIbsMun.rounded(4), 4);
            g.gIBSMun.gRed = reducao(i.aliqIbsMun, i.predIbs);
            g.gIBSMun.vIBSMun = dec2(i.vIbsMun);
            g.vIBS = dec2(i.vIbsUf.rounded(2) + i.vIbsMun.rounded(2));
            g.gCBS.pCBS = Decimal(i.aliqCbs.rounded(4), 4);
            g.gCBS.gRed = reducao(i.aliqCbs, i.predCbs);
            g.gCBS.vCBS = dec2(i.vCbs);
            vBCIBSCBS += i.baseIbsCbs.rounded(2);
            vIBSUF += i.vIbsUf.rounded(2);
            vIBSMun += i.vIbsMun.rounded(2);
            vCBS += i.vCbs.rounded(2);
            temIbsCbs = true;
        }

        vProd += i.bruto();
        vDesc += i.desconto();
        vTotTrib += trib;
    }

    IcmsTot& tot = inf.total.ICMSTot;
    tot.vBC = dec2(vBC);
    tot.vICMS = dec2(vICMS);
    tot.vBCST = dec2(vBCST);
    tot.vST = dec2(vST);
    tot.vProd = dec2(vProd);
    tot.vDesc = dec2(vDesc);
    tot.vPIS = dec2(vPIS);
    tot.vCOFINS = dec2(vCOFINS);
    // The ST an NFC-e item carries is charged in its price: the note is what the customer paid.
    tot.vNF = dec2(vProd - vDesc);
    tot.vTotTrib = dec2(vTotTrib);
    if (d.reforma) {
        Total& total = inf.total;
        const Money z;
        if (vIS > z) total.ISTot.emplace().vIS = dec2(vIS);
        if (temIbsCbs) {
            IbsCbsTot& r = total.IBSCBSTot.emplace();
            r.vBCIBSCBS = dec2(vBCIBSCBS);
            GIbsTot& gi = r.gIBS.emplace();
            gi.gIBSUF = GIbsUfTot{dec2(z), dec2(z), dec2(vIBSUF), {}};
            gi.gIBSMun = GIbsMunTot{dec2(z), dec2(z), dec2(vIBSMun), {}};
            gi.vIBS = dec2(vIBSUF + vIBSMun);
            gi.vCredPres = dec2(z);
            gi.vCredPresCondSus = dec2(z);
            GCbsTot& gc = r.gCBS.emplace();
            gc.vDif = dec2(z);
            gc.vDevTrib = dec2(z);
            gc.vCBS = dec2(vCBS);
            gc.vCredPres = dec2(z);
            gc.vCredPresCondSus = dec2(z);
        }
        if (vIS > z || temIbsCbs) total.vNFTot = dec2(vProd - vDesc + vIS);
    }

    inf.transp.modFrete = QStringLiteral("9");

    const Money zero;
    const Money troco = d.troco.rounded(2);
    if (d.dinheiro > zero) {
        DetPag& pag = inf.pag.detPag.emplace_back();
        pag.indPag = QStringLiteral("0");
        pag.tPag = QStringLiteral("01");
        pag.vPag = dec2(d.dinheiro + (troco > zero ? troco : zero));
    }
    if (d.pix > zero) {
        DetPag& pag = inf.pag.detPag.emplace_back();
        pag.indPag = QStringLiteral("0");
        pag.tPag = QStringLiteral("20");
        pag.vPag = dec2(d.pix);
    }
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
        pag.indPag = QStringLiteral("0");
        pag.tPag = k.credito ? QStringLiteral("03") : QStringLiteral("04");
        pag.vPag = dec2(k.total);
        Card& card = pag.card.emplace();
        card.tpIntegra = QStringLiteral("2");
        if (k.cnpj.size() == 14) card.CNPJ = k.cnpj;
        // The brands in the layout's order (TBandeiraCartao): Visa 01 ... Cabal 09, others 99.
        if (k.bandeira >= 0) card.tBand = k.bandeira <= 8 ? doisDigitos(k.bandeira + 1) : QStringLiteral("99");
        card.cAut = k.nsu;
    }
    if (troco > zero) inf.pag.vTroco = dec2(troco);

    AccessKey::apply(n);
    return n;
}
