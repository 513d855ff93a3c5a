/*
 * Turns a stored sale into the model 55 NF-e document held in memory, refusing it with a message
 * for the user at the first rule it breaks. One load gathers the header, items and instalments,
 * and one builder checks them and fills the document group by group, each group relying on values
 * settled earlier. The dry check and the real generation share that builder, so they apply the
 * same rules; only generation adds the access key. The header data read last stays in m_lido after
 * a build, even a refused one. Signing and sending are not done here.
 */
#include "invoices/TGeradorNFe.h"

#include "domain/TCompraItemFiscal.h"
#include "domain/TConsultas.h"
#include "domain/TConversaoCFOP.h"
#include "domain/TDadosEmpresa.h"
#include "domain/TDinheiroNFe.h"
#include "domain/TMovimentosFinanceiros.h"
#include "invoices/TImpostoNFe.h"
#include "platform/core/Digits.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Version.h"
#include "platform/db/Query.h"
#include "platform/fiscal/AccessKey.h"
#include "platform/fiscal/DocumentGroups.h"
#include "platform/fiscal/FiscalError.h"
#include "platform/fiscal/FiscalFormat.h"
#include "platform/fiscal/FiscalTables.h"
#include "tax/TVerificacaoFiscal.h"

#include <QTimeZone>

using zorv::Money;
using zorv::db::Value;
using namespace zorv::fiscal;

namespace {

QString digitos(const QString& texto)
{
    // Masks go, digits stay, so stored documents, postal codes and phones can be tested by length:
    // "12.345-678" becomes "12345678", and a text with no digit becomes empty.
    return zorv::digitsOf(texto);
}

// Amounts written through here have exactly two decimals. The instalment sum in montar rounds the
// same way, so what is compared is what is printed.
Decimal dec2(Money v)
{
    return Decimal(v.rounded(2), 2);
}

// A phone as the layout takes it (6 to 14 digits), else none.
QString fone(const QString& texto)
{
    // An optional field is better left out than sent malformed: "(11) 4000-1234" gives the 10
    // digits 1140001234, while "123" gives an empty string.
    const QString d = digitos(texto);
    return d.size() >= 6 && d.size() <= 14 ? d : QString();
}

// An integer of a text column ("1", " 2 "), or aPadrao when it is not one.
int inteiroTexto(const Value& v, int aPadrao)
{
    // An empty text also fails toInt, so a blank column gets aPadrao just as a word does. Callers
    // that must tell the two apart test for blank themselves.
    bool ok = false;
    const int n = v.toString().trimmed().toInt(&ok);
    return ok ? n : aPadrao;
}

// The item carries the fuel group: its CFOP is a fuel operation, or the note's is 5656 or 6656.
bool combustivel(int aCfopItem, int aCfopNota)
{
    // montar asks this twice, once to validate the ANP code and once to attach the fuel group.
    // Keep the single condition, or an item could get the group without having passed the check.
    return zorv::fiscal::isFuelCfop(aCfopItem) || aCfopNota == 5656 || aCfopNota == 6656;
}

constexpr const char* TextoHomologacao = "NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL";

} // namespace

// Everything one document reads, read once.
struct TGeradorNFe::Dados {
    // One row of the header query; the value at position k belongs to the name at position k in
    // colunas. Both are filled from the same query result and must stay in step.
    std::vector<Value> cabecalho;
    QStringList colunas;
    const Value& v(const char* nome) const
    {
        // Columns are found by the name or alias in carregar's SELECT. A new field needs adding
        // there first: a name that was not selected throws instead of reading as null, which
        // separates a coding slip from an empty column.
        const int i = int(colunas.indexOf(QString::fromLatin1(nome)));
        if (i < 0) throw zorv::ArgumentError(QStringLiteral("Coluna %1 não lida").arg(QLatin1String(nome)));
        return cabecalho[size_t(i)];
    }
    QString s(const char* nome) const { return v(nome).toString().trimmed(); }
    Money m(const char* nome) const { return v(nome).toMoney(); }
    // montar works on these rows in place, completing some of them with data from other tables
    // before copying them out.
    std::vector<TLinhaNFe> itens;
    struct Parcela {
        int parcela = 0;
        QDate vencimento;
        Money valor;
    };
    std::vector<Parcela> parcelas; // the sale's receivables
    // Kept apart from the receivables because the direction of the money, known only once the
    // items are read, decides which of the two lists becomes the note's duplicates.
    std::vector<Parcela> parcelasPagar; // an entry note's payables
};

TGeradorNFe::TGeradorNFe(zorv::db::Connection& aConexao, int aEmpresa) : m_conexao(aConexao), m_empresa(aEmpresa) {}

TGeradorNFe::~TGeradorNFe() = default;

// The stored setting is not the layout's code. "0" is production, which the layout calls 1; "1"
// and "2" are both homologation, 2 in the layout. Anything else, blank included, gives no value,
// so a note is never issued in an environment nobody chose.
std::optional<int> TGeradorNFe::Ambiente(const QString& aNfeAmbiente)
{
    const QString a = aNfeAmbiente.trimmed();
    if (a == u"0") return 1;
    if (a == u"1" || a == u"2") return 2;
    return std::nullopt;
}

QString TGeradorNFe::ErroAmbiente(const QString& aNfeAmbiente)
{
    return QStringLiteral("Ambiente da NF-e não configurado ou inválido: \"%1\".\r\n"
                          "Escolha Produção ou Homologação em Configurações da Empresa (Configurações NFe).")
        .arg(aNfeAmbiente.trimmed());
}

// Reads all the builder needs from the sale in three steps: header row, items, instalments.
// Returns null when the sale does not exist for this company; the callers turn that into their own
// message.
std::unique_ptr<TGeradorNFe::Dados> TGeradorNFe::carregar(int aVenda)
{
    auto d = std::make_unique<Dados>();
    // The company is an inner join, so a sale without its configuration row is not found at all.
    // Customer, carrier, CFOP, payment form and accountant are left joins: when absent their
    // columns come back null and montar decides whether that is a refusal.
    zorv::db::Query q(
        m_conexao,
        QStringLiteral(
            "SELECT V.CODIGO, V.NUMERO_NOTAFISCAL, V.ID_CLIENTE, V.ID_TRANSPORTADORA, V.CFOP, V.EMISSAO, "
            "V.DATA_ENTRADASAIDA, V.FINALIDADE, V.STATUS, V.FRETE, V.FRETE_QUANTIDADE, V.FRETE_ESPECIE, V.FRETE_MARCA, "
            "V.FRETE_NUMERO, V.FRETE_PBRUTO, V.FRETE_PLIQUIDO, V.CHAVE_NFE_REFERENCIADA, V.ID_FORMAPAGTO, V.CARTAO_CNPJ, "
            "V.CARTAO_NUMERO_AUTORIZACAO, V.CARTAO_TPBANDEIRA, V.OBS1, V.OBS2, V.VLR_FRETE, V.VLR_SEGURO, "
            "E.CNPJ AS E_CNPJ, E.INSC_ESTADUAL AS E_IE, E.INSC_MUNICIPAL AS E_IM, E.ATIVIDADE_CNAE AS E_CNAE, "
            "E.RAZAO_SOCIAL AS E_RAZAO, E.NOME_FANTASIA AS E_FANTASIA, E.TELEFONE AS E_FONE, E.REGIME_TRIB, "
            "E.END_ENDERECO AS E_LGR, E.END_NUMERO AS E_NRO, E.END_COMPLEMENTO AS E_CPL, E.END_BAIRRO AS E_BAIRRO, "
            "E.END_IDCIDADE AS E_CMUN, E.END_CIDADE AS E_MUN, E.END_UF AS E_UF, E.END_CEP AS E_CEP, "
            "E.END_IDPAIS AS E_CPAIS, E.END_NOMEPAIS AS E_PAIS, E.NFE_MODELO, E.NFE_SERIE, E.NFE_AMBIENTE, "
            "E.GERA_REFORMA_TRIBUTARIA, K.CNPJ AS K_CNPJ, "
            "C.CODIGO AS C_CODIGO, C.CONTRIBUINTE_ICMS, C.CPF_CNPJ AS C_DOC, C.INSC_ESTADUAL AS C_IE, C.NOME AS C_NOME, "
            "C.FONE AS C_FONE, C.END_CEP AS C_CEP, C.END_ENDERECO AS C_LGR, C.END_NUMERO AS C_NRO, "
            "C.END_COMPLEMENTO AS C_CPL, C.END_BAIRRO AS C_BAIRRO, C.END_IDCIDADE AS C_CMUN, C.END_CIDADE AS C_MUN, "
            "C.END_UF AS C_UF, "
            "T.CODIGO AS T_CODIGO, T.CPF_CNPJ AS T_DOC, T.RG_IE AS T_IE, T.NOME AS T_NOME, T.END_ENDERECO AS T_ENDER, "
            "T.END_CIDADE AS T_MUN, T.END_UF AS T_UF, "
            "F.DESCRICAO AS CFOP_DESCRICAO, FP.TIPO_PAGAMENTO "
            "FROM VENDAS V JOIN CONFIG_EMPRESAS E ON E.EMPRESA = V.EMPRESA "
            "LEFT JOIN CONTADOR K ON K.CODIGO = E.FK_CONTADOR AND E.FK_CONTADOR > 0 "
            "LEFT JOIN CAD_CLIENTES C ON C.CODIGO = V.ID_CLIENTE "
            "LEFT JOIN CAD_TRANSPORTADORA T ON T.CODIGO = V.ID_TRANSPORTADORA AND V.ID_TRANSPORTADORA > 0 "
            "LEFT JOIN CAD_CFOP F ON F.CODIGO = V.CFOP "
            "LEFT JOIN CAD_FORMAPAGTO FP ON FP.CODIGO = V.ID_FORMAPAGTO AND V.ID_FORMAPAGTO > 0 "
            "WHERE V.CODIGO = :CODIGO AND V.EMPRESA = :EMPRESA"));
    q.bind(QStringLiteral("CODIGO"), aVenda).bind(QStringLiteral("EMPRESA"), m_empresa).open();
    if (!q.next()) return nullptr;
    for (const auto& f : q.fields()) d->colunas << f.name;
    d->cabecalho = q.row();
    q.close();

    d->itens = TNotaNFe::LerItens(m_conexao, aVenda);

    // The order of this query is the order of the duplicates in the note, since montar copies the
    // rows as they come.
    zorv::db::Query p(
        m_conexao,
        QStringLiteral(
            "SELECT PARCELA, VENCIMENTO, VALOR_ORIGINAL FROM VIEW_FATURAS WHERE EMPRESA = :EMPRESA AND ID_VENDA = :VENDA "
            "ORDER BY DATA_EMISSAO, VENCIMENTO, DOCUMENTO"));
    p.bind(QStringLiteral("EMPRESA"), m_empresa).bind(QStringLiteral("VENDA"), aVenda).open();
    while (p.next())
        d->parcelas.push_back({p.value(0).isNull() ? 0 : p.value(0).toInt(), p.value(1).toDate(), p.value(2).toMoney()});
    p.close();
    // Payables are read for every sale, not just entries, because the direction of the money is
    // not known yet. An ordinary sale simply leaves this list unused.
    zorv::db::Query pagar(m_conexao,
                          QStringLiteral("SELECT PARCELA, VENCIMENTO, VALOR FROM FIN_CTAPAGAR WHERE EMPRESA = :EMPRESA "
                                         "AND ID_VENDA = :VENDA AND TRIM(COALESCE(QUITADO, 'NAO')) <> 'CENCELADO' AND %1 "
                                         "ORDER BY PARCELA, VENCIMENTO, CODIGO")
                              .arg(TMovimentosFinanceiros::SqlParcelaPropria()));
    pagar.bind(QStringLiteral("EMPRESA"), m_empresa).bind(QStringLiteral("VENDA"), aVenda).open();
    while (pagar.next())
        d->parcelasPagar.push_back(
            {pagar.value(0).isNull() ? 0 : pagar.value(0).toInt(), pagar.value(1).toDate(), pagar.value(2).toMoney()});
    return d;
}

// Returns an empty text when n is complete, or the message of the first rule broken, in which case
// n is partly filled and must be discarded. aNumeroPrevisto stands in for a number the sale does
// not have yet. FiscalError may also come out of the fiscal helpers; Verificar turns it into a
// message.
QString TGeradorNFe::montar(Dados& d, const QString& aTipoOperacao, const QDateTime& aAgora, NFe& n, int aNumeroPrevisto,
                            const TContingenciaNFe& aContingencia)
{
    InfNFe& inf = n.infNFe;
    Ide& ide = inf.ide;

    // ---- the sale and the company
    Cabecalho& c = m_lido;
    // Cleared first so that nothing from the previously built sale survives in m_lido when this
    // one stops early.
    c = Cabecalho{};
    c.CodCFOPVenda = d.v("CFOP").isNull() ? 0 : d.v("CFOP").toInt();
    // Missing dates fall back in a chain: issue to today, exit to the issue date. Both take
    // aAgora's time, so a sale dated the 10th and built on the 11th at 14:30 is issued as the
    // 10th, 14:30.
    const QDate emissao = d.v("EMISSAO").isNull() ? aAgora.date() : d.v("EMISSAO").toDate();
    const QDate saida = d.v("DATA_ENTRADASAIDA").isNull() ? emissao : d.v("DATA_ENTRADASAIDA").toDate();
    c.DataEmissao = QDateTime(emissao, aAgora.time(), aAgora.timeZone());
    c.DataSaida = QDateTime(saida, aAgora.time(), aAgora.timeZone());
    c.FinalidadeNFe = inteiroTexto(d.v("FINALIDADE"), 0);
    c.UsarContingencia = d.s("STATUS").toUpper() == u"CONTIGENCIA";

    const QString operacao = aTipoOperacao.trimmed().toUpper();
    if (operacao.isEmpty()) return QStringLiteral("Tipo de operação não informado! Use \"ENTRADA\" ou \"SAIDA\".");
    if (operacao != u"SAIDA" && operacao != u"ENTRADA")
        return QStringLiteral("Tipo de operação inválido: \"%1\". Use \"ENTRADA\" ou \"SAIDA\".").arg(aTipoOperacao);

    const std::optional<int> tpAmb = Ambiente(d.s("NFE_AMBIENTE"));
    if (!tpAmb) return ErroAmbiente(d.s("NFE_AMBIENTE"));
    const int regime = d.v("REGIME_TRIB").isNull() ? 0 : d.v("REGIME_TRIB").toInt();
    // A null regime was read as 0 and is caught here. Past this point the regime decides whether
    // the items are judged by CSOSN or by CST.
    if (regime < 1 || regime > 4) return QStringLiteral("Código do regime tributário \"%1\" desconhecido.").arg(regime);
    const bool simples = crtTakesCsosn(regime);
    const bool reforma = d.s("GERA_REFORMA_TRIBUTARIA").toUpper() == u"SIM";
    const QString uf = d.s("E_UF").toUpper();
    const int cUF = FiscalTables::ufCode(uf);
    if (cUF == 0) return QStringLiteral("UF da empresa inválida: \"%1\"\r\nCorrija a configuração da empresa.").arg(uf);
    if (d.v("NFE_MODELO").isNull() || d.v("NFE_MODELO").toInt() != 55)
        return QStringLiteral("Modelo da NF-e deve ser 55 na configuração da empresa.");
    if (d.v("NFE_SERIE").isNull()) return QStringLiteral("Série da NF-e não configurada na empresa.");
    // The sale's own number wins. The expected one is used only by the dry check; generation
    // passes 0, so a sale that was never numbered is refused there.
    int numero = d.v("NUMERO_NOTAFISCAL").isNull() ? 0 : d.v("NUMERO_NOTAFISCAL").toInt();
    if (numero <= 0) numero = aNumeroPrevisto;
    if (numero <= 0) return QStringLiteral("Número da NF-e não informado.");
    // The layout takes at most 60 characters, and the second trim removes a blank the cut may
    // leave at the end. An unknown CFOP has no description through the left join, so it ends in
    // the message below.
    const QString natOp = d.s("CFOP_DESCRICAO").toUpper().left(60).trimmed();
    if (natOp.isEmpty()) return QStringLiteral("CFOP %1 não cadastrado.").arg(c.CodCFOPVenda);
    const QString cnpj = digitos(d.s("E_CNPJ"));
    if (cnpj.size() != 14 && cnpj.size() != 11) return QStringLiteral("CNPJ da empresa inválido: \"%1\"").arg(d.s("E_CNPJ"));
    const QString ieEmpresa = d.s("E_IE").toUpper() == u"ISENTO" ? QStringLiteral("ISENTO") : digitos(d.s("E_IE"));
    if (ieEmpresa.isEmpty()) return QStringLiteral("Inscrição Estadual da empresa não informada.");
    if (d.itens.empty()) return QStringLiteral("Nenhum item encontrado para a venda informada!");

    // ---- the customer
    if (d.v("C_CODIGO").isNull()) return QStringLiteral("Cliente não informado ou não encontrado.");
    const QString documento = digitos(d.s("C_DOC"));
    if (documento.size() != 11 && documento.size() != 14)
        return QStringLiteral("CPF/CNPJ do cliente inválido: \"%1\"").arg(d.s("C_DOC"));
    // Blank and unreadable differ: an empty column counts as a contributor (1), a text that is not
    // a number as a non-contributor (9). "2" stays 2.
    const int contribuinte = inteiroTexto(d.v("CONTRIBUINTE_ICMS"), d.s("CONTRIBUINTE_ICMS").isEmpty() ? 1 : 9);
    const QString ieTexto = d.s("C_IE").toUpper();
    const QString ieCliente = digitos(ieTexto);
    // The layout's indicator: 1 contributor with a registration, 2 exempt, 9 non-contributor. A
    // contributor whose registration reads ISENTO becomes 2, one with no digits at all is refused,
    // and codes other than 1 and 2 remain 9.
    int indIEDest = 9;
    if (contribuinte == 1 && ieTexto == u"ISENTO")
        indIEDest = 2;
    else if (contribuinte == 1 && ieCliente.isEmpty())
        return QStringLiteral("Cliente contribuinte do ICMS sem Inscrição Estadual.\r\n"
                              "Informe a inscrição, \"ISENTO\", ou marque o cliente como não contribuinte.");
    else if (contribuinte == 1)
        indIEDest = 1;
    else if (contribuinte == 2)
        indIEDest = 2;
    // Compared with the company's state before the customer's is validated, so a blank state
    // counts as interstate until the address check below refuses it.
    const bool interestadual = d.s("C_UF").toUpper() != uf;
    const bool consumidorFinal = indIEDest == 9;
    // Only exits are blocked: an entry from a non-contributor in another state goes on.
    if (interestadual && consumidorFinal && operacao == u"SAIDA")
        return QStringLiteral("Venda interestadual a consumidor final não contribuinte exige a partilha do ICMS "
                              "(DIFAL), que o sistema não calcula.\r\nEmita a nota para um contribuinte ou do estado.");
    if (d.s("C_LGR").isEmpty() || d.s("C_BAIRRO").isEmpty() || d.v("C_CMUN").isNull() || d.s("C_MUN").isEmpty()
        || FiscalTables::ufCode(d.s("C_UF")) == 0)
        return QStringLiteral("Endereço do cliente incompleto: logradouro, bairro, município e UF são obrigatórios.");

    // ---- the items
    const int tpNF = operacao == u"SAIDA" ? 1 : 0;
    // The first digit of a CFOP tells direction and reach: 5 and 6 are exits, 1 and 2 entries, the
    // higher of each pair being interstate. A sale from SP to MG therefore needs items such as
    // 6102, and 5102 is refused.
    const QString digitoCfop = tpNF == 1 ? (interestadual ? QStringLiteral("6") : QStringLiteral("5"))
                                         : (interestadual ? QStringLiteral("2") : QStringLiteral("1"));
    std::vector<TItemNFe> itens;
    itens.reserve(d.itens.size());
    TLeitorCompraItemFiscal compras(m_conexao, m_empresa);
    TDadosEmpresa daNota; // the products are the invoice's company's
    daNota.EMPRESA = m_empresa;
    for (TLinhaNFe& l : d.itens) {
        // A reference into the loaded rows, not a copy. The manufacturer's CNPJ and the withheld
        // tax are written through it, so both must be set before the push_back that copies the
        // item.
        TItemNFe& i = l.item;
        const QString cabecalho = QStringLiteral("Item %1 - Produto: %2\r\n\r\n").arg(i.ITEM).arg(i.DESCRICAO);
        const std::optional<int> cst =
            i.imposto.CST_ICMS.isEmpty() ? std::nullopt : std::optional<int>(i.imposto.CST_ICMS.toInt());
        // Codes of zero or below mean no CST was registered and are passed as absent, so they are
        // not judged as a real code.
        const std::optional<int> cstPis = i.imposto.IDCSTPIS > 0 ? std::optional<int>(i.imposto.IDCSTPIS) : std::nullopt;
        const std::optional<int> cstCofins = i.imposto.IDCSTCOFINS > 0 ? std::optional<int>(i.imposto.IDCSTCOFINS) : std::nullopt;
        QString erro = TVerificacaoFiscal::CodigosItem(simples, l.produto ? cst : std::nullopt, i.IDCSTCSOSN, cstPis, cstCofins,
                                                       digitos(i.NCM), QStringLiteral("NF-e"));
        if (!erro.isEmpty()) return cabecalho + erro;
        const QString cfop = QString::number(i.CFOP);
        // The length test matters as well as the digit: a CFOP of 510 starts with 5 but is not a
        // complete code.
        if (cfop.size() != 4 || !cfop.startsWith(digitoCfop))
            return cabecalho
                   + QStringLiteral("CFOP %1 não corresponde a uma operação %2 de %3.\r\n"
                                    "Corrija o CFOP do item.")
                         .arg(cfop, interestadual ? QStringLiteral("interestadual") : QStringLiteral("interna"),
                              tpNF == 1 ? QStringLiteral("saída") : QStringLiteral("entrada"));
        if (combustivel(i.CFOP, c.CodCFOPVenda)) {
            erro = TVerificacaoFiscal::Combustivel(i.ID_ANP, i.CFOP, QStringLiteral("NF-e"));
            if (!erro.isEmpty()) return cabecalho + erro;
        }
        // An item not produced in relevant scale must name its manufacturer in the layout, so the
        // CNPJ is looked up only for these.
        const QString escala = i.INDESCALA.trimmed().toUpper();
        if (escala == u"N" || escala == u"NAO" || escala == u"NÃO")
            i.CNPJ_FABRICANTE = TConsultas(m_conexao, daNota).GetCNPJFabricante(QString::number(i.ID_PRODUTO));
        const Money bruto = TCalculoNFe::ValorProdutos(i);
        if (i.imposto.QUANTIDADE <= Money() || i.imposto.VLR_UNIT <= Money())
            return cabecalho + QStringLiteral("Quantidade e valor unitário devem ser maiores que zero.");
        // Compared after rounding to cents, as it will be printed: on an item of 10.00, a discount
        // of 9.996 becomes 10.00 and is refused.
        if (i.imposto.VLR_DESCONTO.rounded(2) >= bruto)
            return cabecalho + QStringLiteral("O desconto não pode alcançar o valor do item.");
        // CSTs 01 to 05 and 51 to 55 are the untaxed ones for entries and exits, so an IPI amount
        // contradicts them. An item without an IPI CST becomes 0 and falls outside both ranges.
        const int ipi = i.IDCSTIPI.value_or(0);
        if (i.imposto.VLR_IPI > Money() && ((ipi >= 1 && ipi <= 5) || (ipi >= 51 && ipi <= 55)))
            return cabecalho
                   + QStringLiteral("IPI calculado para um CST de IPI não tributado (%1).\r\n"
                                    "Corrija a alíquota ou o CST do IPI no cadastro do produto.")
                         .arg(ipi, 2, 10, QLatin1Char('0'));
        // The reform's codes are checked only for companies that generate its groups. The
        // selective tax counts as present only when both its rate and its amount are above zero.
        if (reforma) {
            const TImpostoItem& t = i.imposto;
            erro = TVerificacaoFiscal::Reforma(t.ALIQ_IBS_UF > Money() || t.ALIQ_IBS_MUN > Money() || t.ALIQ_CBS > Money(),
                                               i.CST_IBS_CBS, i.CCLASS_TRIB, t.ALIQ_IS > Money() && t.VLR_IS > Money(), i.CST_IS,
                                               i.CCLASS_TRIB_IS);
            if (!erro.isEmpty()) return cabecalho + erro;
        }
        // CST 60 means the ICMS was withheld earlier in the chain, so the figures come from the
        // product's latest purchase. Without one, the item keeps what it had.
        if (!simples && cst == 60 && i.ID_PRODUTO > 0)
            if (const auto compra = compras.Ultima(i.ID_PRODUTO)) i.Retido = compra->Retido();
        itens.push_back(i);
    }
    // What the note's money is, by its purpose, direction, items' operations and payment form: a
    // note mixing operations that are paid with operations that are not is issued apart.
    const int finNFe = TDinheiroNFe::FinNFe(c.FinalidadeNFe);
    const bool comForma = !d.v("ID_FORMAPAGTO").isNull() && d.v("ID_FORMAPAGTO").toInt() > 0;
    std::vector<int> cfops;
    for (const TItemNFe& i : itens) cfops.push_back(i.CFOP);
    // The authority refuses a return of goods that carries no return (327) and a return on a
    // note of another purpose (328).
    if (const QString finalidade = TTabelaCFOP::RecusaFinalidade(finNFe, cfops); !finalidade.isEmpty()) return finalidade;
    if (const QString mistura = TDinheiroNFe::Mistura(finNFe, tpNF, cfops, comForma); !mistura.isEmpty()) return mistura;
    // Decided from the purpose, the direction, all the items' CFOPs and whether there is a payment
    // form. The result governs the whole billing part below: no money, receivables or payables.
    const TSentidoDinheiroNFe sentido = TDinheiroNFe::DosItens(finNFe, tpNF, cfops, comForma);
    if (saida < emissao) return QStringLiteral("Data de saída anterior à data de emissão.");

    // ---- ide
    ide.cUF = QString::number(cUF);
    // Eight digits derived from the number alone: note 123 gets 00000133. Building the same note
    // again repeats the code, which is part of the access key.
    ide.cNF = QStringLiteral("%1").arg(numero + 10, 8, 10, QLatin1Char('0'));
    ide.natOp = natOp;
    ide.mod = QStringLiteral("55");
    ide.serie = QString::number(d.v("NFE_SERIE").toInt());
    ide.nNF = QString::number(numero);
    ide.dhEmi = formatDateTime(c.DataEmissao);
    ide.dhSaiEnt = formatDateTime(c.DataSaida);
    ide.tpNF = QString::number(tpNF);
    ide.idDest = interestadual ? QStringLiteral("2") : QStringLiteral("1");
    ide.cMunFG = QString::number(d.v("E_CMUN").toInt());
    ide.tpImp = QStringLiteral("1");
    // Type 2 comes from the sale's own status. The contingency passed by the caller is applied
    // further down and overrides it.
    ide.tpEmis = c.UsarContingencia ? QStringLiteral("2") : QStringLiteral("1");
    ide.tpAmb = QString::number(*tpAmb);
    ide.finNFe = QString::number(TDinheiroNFe::FinNFe(c.FinalidadeNFe));
    ide.indFinal = consumidorFinal ? QStringLiteral("1") : QStringLiteral("0");
    ide.indPres = QStringLiteral("1");
    ide.procEmi = QStringLiteral("0");
    ide.verProc = QStringLiteral("Zorv ") + QString::fromLatin1(zorv::VersaoPrograma);
    if (c.UsarContingencia) {
        ide.dhCont = formatDateTime(aAgora);
        ide.xJust = QStringLiteral("Problema técnico com a internet.");
    }
    // Types 6 and 7 are the SEFAZ virtual contingencies; any other value leaves the fields set
    // above untouched. They replace type, start and reason together, since the layout wants all
    // three to agree.
    if (aContingencia.TipoEmissao == 6 || aContingencia.TipoEmissao == 7) {
        // Blanks are folded before counting, so padding does not help a short reason reach 15
        // characters.
        const QString justificativa = aContingencia.Justificativa.simplified();
        if (justificativa.size() < 15 || justificativa.size() > 256)
            return QStringLiteral("A justificativa da contingência deve ter de 15 a 256 caracteres.");
        ide.tpEmis = QString::number(aContingencia.TipoEmissao);
        ide.dhCont = formatDateTime(aContingencia.Inicio.isValid() ? aContingencia.Inicio : aAgora);
        ide.xJust = justificativa;
    }
    const QString chaveReferenciada = digitos(d.s("CHAVE_NFE_REFERENCIADA"));
    const bool devolucao = ide.finNFe == u"4";
    // A return must point to the original note, so a bad key stops it. For the other purposes the
    // key is optional, and an invalid one is just left out.
    if (devolucao && !AccessKey::isValid(chaveReferenciada))
        return QStringLiteral("Chave da NF-e referenciada inválida: \"%1\"").arg(d.s("CHAVE_NFE_REFERENCIADA"));
    // An ordinary note (purpose 1) never carries the reference, even when the sale has a key
    // filled in.
    if (ide.finNFe != u"1" && AccessKey::isValid(chaveReferenciada)) ide.NFref.emplace_back().refNFe = chaveReferenciada;

    // ---- emit, autXML
    Emit& e = inf.emitente;
    (cnpj.size() == 14 ? e.CNPJ : e.CPF) = cnpj;
    e.xNome = d.s("E_RAZAO");
    e.xFant = d.s("E_FANTASIA");
    Endereco& a = e.enderEmit;
    a.xLgr = d.s("E_LGR");
    a.nro = d.s("E_NRO").isEmpty() ? QStringLiteral("S/N") : d.s("E_NRO");
    a.xCpl = d.s("E_CPL");
    a.xBairro = d.s("E_BAIRRO");
    a.cMun = QString::number(d.v("E_CMUN").toInt());
    a.xMun = d.s("E_MUN");
    a.UF = uf;
    a.CEP = digitos(d.s("E_CEP"));
    a.cPais = d.v("E_CPAIS").isNull() ? QStringLiteral("1058") : QString::number(d.v("E_CPAIS").toInt());
    a.xPais = d.s("E_PAIS").isEmpty() ? QStringLiteral("BRASIL") : d.s("E_PAIS");
    a.fone = fone(d.s("E_FONE"));
    e.IE = ieEmpresa;
    e.IM = d.s("E_IM");
    // The layout ties the CNAE to the municipal registration: it is sent only together with it.
    if (!e.IM.isEmpty()) e.CNAE = digitos(d.s("E_CNAE"));
    e.CRT = QString::number(regime);
    const QString contador = digitos(d.s("K_CNPJ"));
    // Grants the accountant access to the document's XML. A company without one, or with a
    // document of another length, gets no authorisation group instead of an error.
    if (contador.size() == 14 || contador.size() == 11) {
        AutXML& aut = inf.autXML.emplace_back();
        (contador.size() == 14 ? aut.CNPJ : aut.CPF) = contador;
    }

    // ---- dest
    Dest& dest = inf.dest.emplace();
    (documento.size() == 14 ? dest.CNPJ : dest.CPF) = documento;
    // In homologation the authority requires this fixed text in place of the recipient's name; the
    // rest of the customer's data stays real.
    dest.xNome = *tpAmb == 2 ? QString::fromLatin1(TextoHomologacao) : d.s("C_NOME").left(60).trimmed();
    Endereco& ed = dest.enderDest.emplace();
    ed.xLgr = d.s("C_LGR");
    ed.nro = d.s("C_NRO").isEmpty() ? QStringLiteral("S/N") : d.s("C_NRO");
    ed.xCpl = d.s("C_CPL");
    ed.xBairro = d.s("C_BAIRRO");
    ed.cMun = QString::number(d.v("C_CMUN").toInt());
    ed.xMun = d.s("C_MUN");
    ed.UF = d.s("C_UF").toUpper();
    ed.CEP = digitos(d.s("C_CEP"));
    ed.cPais = QStringLiteral("1058");
    ed.xPais = QStringLiteral("BRASIL");
    ed.fone = fone(d.s("C_FONE"));
    dest.indIEDest = QString::number(indIEDest);
    // The registration is sent for indicator 1 alone; an exempt or non-contributing customer goes
    // without it.
    if (indIEDest == 1) dest.IE = ieCliente;

    // ---- items and totals
    inf.det = TCalculoNFe::Dets(itens, regime, reforma, d.m("VLR_FRETE"), d.m("VLR_SEGURO"));
    // A fuel: its ANP code and the state where it is consumed, the recipient's on an exit.
    for (size_t k = 0; k < itens.size(); ++k)
        if (combustivel(itens[k].CFOP, c.CodCFOPVenda))
            inf.det[k].prod.comb =
                fuelGroup({itens[k].ID_ANP, itens[k].DESCRICAO_ANP, itens[k].DESCRICAO, tpNF == 1 ? d.s("C_UF").toUpper() : uf});
    // Runs once the items are complete, as it adds them up. The same constant goes to
    // totalsFindings at the end: if the two differed, the selective tax would be counted one way
    // and checked another.
    computeTotals(inf, kSelectiveTaxInNF);
    // The note's value is taken from the computed totals, not from a column of the sale; billing,
    // duplicates and payment all measure against it.
    const Money vNF = inf.total.ICMSTot.vNF.toMoney();

    // ---- transport
    const int modFrete = inteiroTexto(d.v("FRETE"), 9);
    // The layout knows 0 to 4 and 9, which means no transport. Blank, unreadable and out-of-range
    // values all become 9.
    inf.transp.modFrete = QString::number(modFrete >= 0 && modFrete <= 4 ? modFrete : 9);
    // Volumes and weights are inside this block too, so a sale without a registered carrier sends
    // none of them.
    if (!d.v("T_CODIGO").isNull()) {
        Transporta& t = inf.transp.transporta.emplace();
        const QString doc = digitos(d.s("T_DOC"));
        if (doc.size() == 14)
            t.CNPJ = doc;
        else if (doc.size() == 11)
            t.CPF = doc;
        t.xNome = d.s("T_NOME").left(60).trimmed();
        t.IE = d.s("T_IE").toUpper() == u"ISENTO" ? QStringLiteral("ISENTO") : digitos(d.s("T_IE"));
        t.xEnder = d.s("T_ENDER").left(60).trimmed();
        t.xMun = d.s("T_MUN");
        if (FiscalTables::ufCode(d.s("T_UF")) != 0) t.UF = d.s("T_UF").toUpper();
        Vol vol;
        const Money qVol = d.m("FRETE_QUANTIDADE");
        // The layout wants a whole count. Rounding first makes the division by the scale exact:
        // 2.7 volumes become 3.
        if (qVol > Money()) vol.qVol = QString::number(qVol.rounded(0).scaled() / Money::Scale);
        vol.esp = d.s("FRETE_ESPECIE");
        vol.marca = d.s("FRETE_MARCA");
        vol.nVol = d.s("FRETE_NUMERO");
        if (d.m("FRETE_PLIQUIDO") > Money()) vol.pesoL = Decimal(d.m("FRETE_PLIQUIDO").rounded(3), 3);
        if (d.m("FRETE_PBRUTO") > Money()) vol.pesoB = Decimal(d.m("FRETE_PBRUTO").rounded(3), 3);
        // A volume group with nothing in it is not added, so a carrier alone does not produce an
        // empty element.
        if (!vol.qVol.isEmpty() || !vol.esp.isEmpty() || !vol.marca.isEmpty() || !vol.nVol.isEmpty() || !vol.pesoL.isNull()
            || !vol.pesoB.isNull())
            inf.transp.vol.push_back(vol);
    }

    // ---- billing and payment: what is paid, by its kind, is the note's value. An operation
    // that carries no payment (an adjustment, a return, a remittance, the delivery of a sale
    // billed before, "another exit" without a payment form...) says so, whatever payment form
    // the note names, and bills nothing: no invoice, no duplicates.
    if (sentido == TSentidoDinheiroNFe::Nenhum) {
        // The payment group is still required when nothing is paid: code 90 says there is no
        // payment, with a value of zero.
        DetPag& pag = inf.pag.detPag.emplace_back();
        pag.tPag = QStringLiteral("90");
        pag.vPag = dec2(Money());
    } else {
        // Created for any note that carries money, cash included. Only store credit and boleto add
        // duplicates to it.
        Cobr& cobr = inf.cobr.emplace();
        Fat& fat = cobr.fat.emplace();
        fat.nFat = QString::number(numero);
        fat.vOrig = dec2(vNF);
        fat.vDesc = dec2(Money());
        fat.vLiq = dec2(vNF);
        // Empty when the sale names no payment form or names one that is not registered, since it
        // comes from a left join.
        const QString tipo = d.s("TIPO_PAGAMENTO").toUpper();
        if (tipo.isEmpty()) return QStringLiteral("Forma de pagamento não informada.");
        DetPag pag;
        pag.vPag = dec2(vNF);
        if (tipo == u"FPCREDITOLOJA" || tipo == u"FBOLETO") {
            // A sale's instalments are owed by its customer; an entry note's are the shop's debt to
            // its person (TContasPagarNFe).
            const std::vector<Dados::Parcela>& parcelas = sentido == TSentidoDinheiroNFe::Paga ? d.parcelasPagar : d.parcelas;
            if (parcelas.empty())
                return QStringLiteral("A venda não tem parcelas: gere as parcelas da forma de pagamento antes de emitir a NF-e.");
            Money soma;
            // Each instalment is rounded before it is added, so the sum is that of the printed
            // duplicates. A note of 100.00 split as 33.33 three times gives 99.99 and is refused;
            // with 33.34 in the last one it passes.
            for (const Dados::Parcela& p : parcelas) {
                Dup& dup = cobr.dup.emplace_back();
                // Three digits with leading zeros: instalment 1 is "001". A null instalment was
                // loaded as 0 and shows as "000".
                dup.nDup = QStringLiteral("%1").arg(p.parcela, 3, 10, QLatin1Char('0'));
                dup.dVenc = formatDate(p.vencimento);
                dup.vDup = dec2(p.valor);
                soma += p.valor.rounded(2);
            }
            if (soma != vNF)
                return QStringLiteral("O valor das parcelas (R$ %1) difere do total da NF-e (R$ %2).\r\n"
                                      "Exclua e gere as parcelas novamente.")
                    .arg(soma.format(2), vNF.format(2));
            // indPag is 1 for payment over time and 0 for payment at once; the branches below
            // follow the same rule.
            pag.indPag = QStringLiteral("1");
            pag.tPag = tipo == u"FBOLETO" ? QStringLiteral("15") : QStringLiteral("05");
        } else if (tipo == u"FPDINHEIRO") {
            pag.indPag = QStringLiteral("0");
            pag.tPag = QStringLiteral("01");
        } else if (tipo == u"FPINSTANTANEO") {
            pag.indPag = QStringLiteral("0");
            pag.tPag = QStringLiteral("20");
        } else if (tipo == u"FPCARTAODEBITO" || tipo == u"FPCARTAOCREDITO") {
            const bool credito = tipo == u"FPCARTAOCREDITO";
            pag.indPag = credito ? QStringLiteral("1") : QStringLiteral("0");
            pag.tPag = credito ? QStringLiteral("03") : QStringLiteral("04");
            Card& card = pag.card.emplace();
            // 2 says the card machine is not integrated with the system. The acquirer's CNPJ and
            // the brand are therefore optional, and are added only when the sale has them.
            card.tpIntegra = QStringLiteral("2");
            const QString adquirente = digitos(d.s("CARTAO_CNPJ"));
            if (adquirente.size() == 14) card.CNPJ = adquirente;
            if (!d.v("CARTAO_TPBANDEIRA").isNull()) card.tBand = cardBrandCode(d.v("CARTAO_TPBANDEIRA").toInt());
            card.cAut = d.s("CARTAO_NUMERO_AUTORIZACAO");
        } else if (tipo == u"FPCHEQUE") {
            pag.indPag = QStringLiteral("1");
            pag.tPag = QStringLiteral("02");
        } else {
            // An unknown type is refused rather than sent under a generic code; a new payment type
            // needs its own branch here.
            return QStringLiteral("Forma de pagamento \"%1\" sem correspondência na NF-e.").arg(tipo);
        }
        inf.pag.detPag.push_back(pag);
    }

    // ---- additional information
    const QString obs1 = d.s("OBS1"), obs2 = d.s("OBS2");
    // The two notes go to different readers: OBS1 to the taxpayer's complementary information,
    // OBS2 to the tax authority's field.
    if (!obs1.isEmpty() || !obs2.isEmpty()) {
        InfAdic& ad = inf.infAdic.emplace();
        ad.infCpl = obs1;
        ad.infAdFisco = obs2;
    }

    // The totals are the items' and the payments make the note's value: a document that
    // breaks its own rules never leaves.
    const QStringList regras = totalsFindings(n, kSelectiveTaxInNF);
    if (!regras.isEmpty()) return QStringLiteral("Totais da NF-e inconsistentes: ") + regras.join(QStringLiteral("; "));
    return {};
}

// A dry run of the generation: the document is built in full and thrown away, and only the refusal
// text is returned, empty when the note can be issued. It takes no contingency, so the rules on
// its reason are met only in Gerar. Loading happens outside the try, so errors raised there reach
// the caller as exceptions.
QString TGeradorNFe::Verificar(int aVenda, const QString& aTipoOperacao, const QDateTime& aAgora, int aNumeroPrevisto)
{
    const auto d = carregar(aVenda);
    if (!d) return QStringLiteral("Venda não encontrada!");
    NFe n;
    try {
        return montar(*d, aTipoOperacao, aAgora, n, aNumeroPrevisto);
    } catch (const FiscalError& e) {
        return e.message();
    }
}

// Reports a refusal as InvalidOperation carrying montar's message, so a returned document has
// passed every check. Passing 0 as the expected number forces the sale to have its own before this
// is called.
NFe TGeradorNFe::Gerar(int aVenda, const QString& aTipoOperacao, const QDateTime& aAgora, const TContingenciaNFe& aContingencia)
{
    const auto d = carregar(aVenda);
    if (!d) throw zorv::InvalidOperation(QStringLiteral("Venda não encontrada!"));
    NFe n;
    const QString erro = montar(*d, aTipoOperacao, aAgora, n, 0, aContingencia);
    if (!erro.isEmpty()) throw zorv::InvalidOperation(erro);
    // The key is made from the state, issue month, issuer, model, series, number, emission type
    // and numeric code, so it must come after montar. Changing any of these later would leave the
    // key out of step; a contingency type gives the same note another key.
    AccessKey::apply(n);
    return n;
}
