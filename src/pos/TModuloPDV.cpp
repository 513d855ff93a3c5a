/*
 * Runs the data side of the sale counter: it prepares the datasets the window works on, computes
 * item taxes on the way to the database, and derives the settings of the NFC-e engine, printer and
 * e-mail from the operation context. An item's values travel from a row, or from the columns of a
 * coming insert, through lerItem into the tax engine and back through escreverImpostos, so the
 * different routes share one column table. Registering, weighing, cancelling, discounting and
 * importing all have the sale's totals recomputed after the item rows change. What the tax engine
 * returns as text is a warning and the write goes on. After DefinirContexto the configuring
 * methods must run again, because the settings were copied from the earlier context.
 */
#include "pos/TModuloPDV.h"

#include "domain/TCriptografia.h"
#include "domain/TErrosDominio.h"
#include "domain/TFormatos.h"
#include "domain/TPastasNFCe.h"
#include "domain/TSituacaoVenda.h"
#include "platform/core/DataRoot.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Query.h"
#include "platform/fiscal/DocumentGroups.h"
#include "platform/fiscal/NfceQrCode.h"
#include "platform/report/FiscalPdf.h"
#include "pos/TVendaPDV.h"
#include "tax/TVerificacaoFiscal.h"

#include <QFile>
#include <QRegularExpression>

#include <utility>

using zorv::Money;
using zorv::db::Value;

namespace {

// The item columns the tax engine reads and writes, by name.
struct CampoValor {
    // The name serves both as the column read or written and, in CalcularImpostoItem, as the
    // parameter name, so it must match the column of VENDAS_ITENS exactly.
    const char* nome;
    Money TImpostoItem::*membro;
};
// The order carries meaning: PrimeiroEscrito is an index into this table. Positions 0 (QUANTIDADE)
// to 13 (ALIQ_IS) are inputs and BASE_ICMS, at 14, is the first result. A new input goes before
// BASE_ICMS and moves PrimeiroEscrito up by one; a new result goes anywhere after it.
const CampoValor CamposValor[] = {
    {"QUANTIDADE", &TImpostoItem::QUANTIDADE},
    {"VLR_UNIT", &TImpostoItem::VLR_UNIT},
    {"VLR_DESCONTO", &TImpostoItem::VLR_DESCONTO},
    {"VLR_OUTROS", &TImpostoItem::VLR_OUTROS},
    {"ICMS", &TImpostoItem::ICMS},
    {"ICMS_ST", &TImpostoItem::ICMS_ST},
    {"MVA_ST", &TImpostoItem::MVA_ST},
    {"IPI", &TImpostoItem::IPI},
    {"PPIS", &TImpostoItem::PPIS},
    {"PCOFINS", &TImpostoItem::PCOFINS},
    {"ALIQ_IBS_UF", &TImpostoItem::ALIQ_IBS_UF},
    {"ALIQ_IBS_MUN", &TImpostoItem::ALIQ_IBS_MUN},
    {"ALIQ_CBS", &TImpostoItem::ALIQ_CBS},
    {"ALIQ_IS", &TImpostoItem::ALIQ_IS},
    {"BASE_ICMS", &TImpostoItem::BASE_ICMS},
    {"VLR_ICMS", &TImpostoItem::VLR_ICMS},
    {"BICMS_ST", &TImpostoItem::BICMS_ST},
    {"VLR_ICMS_ST", &TImpostoItem::VLR_ICMS_ST},
    {"BASE_PIS_ICMS", &TImpostoItem::BASE_PIS_ICMS},
    {"VPIS", &TImpostoItem::VPIS},
    {"BASE_COFINS_ICMS", &TImpostoItem::BASE_COFINS_ICMS},
    {"VCOFINS", &TImpostoItem::VCOFINS},
    {"BASE_IPI", &TImpostoItem::BASE_IPI},
    {"VLR_IPI", &TImpostoItem::VLR_IPI},
    {"VLR_BASE_IBS_CBS", &TImpostoItem::VLR_BASE_IBS_CBS},
    {"VLR_IBS_UF", &TImpostoItem::VLR_IBS_UF},
    {"VLR_IBS_MUN", &TImpostoItem::VLR_IBS_MUN},
    {"VLR_CBS", &TImpostoItem::VLR_CBS},
    {"VLR_BASE_IS", &TImpostoItem::VLR_BASE_IS},
    {"VLR_IS", &TImpostoItem::VLR_IS},
};
// The first columns of CamposValor only feed the engine; the engine writes the rest.
constexpr int PrimeiroEscrito = 14;

// The row as the engine takes it; `valor` reads a column of the item row (with the
// product's ID_CST_ICMS and REDBC_ICMS).
template <typename Leitor>
TImpostoItem lerItem(Leitor valor)
{
    // `valor` takes a column name and returns a Value, which lets the same code read an open
    // dataset, a query or a list of insert parameters. It is asked for every name in CamposValor,
    // so the source has to answer for a column it lacks.
    TImpostoItem i;
    for (const CampoValor& c : CamposValor) i.*c.membro = valor(c.nome).toMoney();
    i.IDCSTPIS = valor("IDCSTPIS").toInt();
    i.IDCSTCOFINS = valor("IDCSTCOFINS").toInt();
    i.ID_CST_IBS_CBS = valor("ID_CST_IBS_CBS").toInt();
    // A null CST stays an empty string and does not become "0", because 0 is a code of its own.
    // The CSOSN below is a plain int, so there a null does end up as 0.
    const Value cst = valor("ID_CST_ICMS");
    i.CST_ICMS = cst.isNull() ? QString() : QString::number(cst.toInt());
    i.CSOSN = valor("IDCSTCSOSN").isNull() ? 0 : valor("IDCSTCSOSN").toInt();
    i.REDBC_ICMS = valor("REDBC_ICMS").toMoney();
    return i;
}

// Taxes of the reform are switched on only by the text SIM, whatever its case or surrounding
// spaces; an empty setting leaves them off.
TRegrasImposto regras(const TDadosEmpresa& e)
{
    return {e.REGIME_TRIB, e.GERA_REFORMA_TRIBUTARIA.trimmed().toUpper() == u"SIM"};
}

// The item list: the sale's items with their product's tax columns.
const char* const SqlItens =
    "SELECT VI.*, P.ID_CST_PIS, P.ID_CST_COFINS, P.ID_CST_ORIGEM, P.ID_CST_ICMS, P.ID_CSOSN_ICMS, P.INDESCALA, "
    "P.ID_ANP, P.CODIGO_BARRA, P.REFERENCIA, P.REDBC_ICMS "
    "FROM VENDAS_ITENS VI LEFT JOIN CAD_PRODUTOS P ON VI.ID_PRODUTO = P.CODIGO ";

// The statement reading one item for its taxes.
const char* const SqlItemImposto =
    "SELECT VI.*, P.ID_CST_ICMS, P.REDBC_ICMS FROM VENDAS_ITENS VI LEFT JOIN CAD_PRODUTOS P ON P.CODIGO = VI.ID_PRODUTO "
    "WHERE VI.CODIGO = :CODIGO AND VI.ITEM = :ITEM";

} // namespace

// Statements and hooks are only set here, none is opened: whoever uses a dataset binds its
// parameters and opens it.
TModuloPDV::TModuloPDV(zorv::db::Connection& aConexao, TContextoOperacao aContexto, QObject* owner)
    : QObject(owner)
    , QryVenda(&aConexao)
    , QryVendaItem(&aConexao)
    , QryPesqProd(&aConexao)
    , QryFBProduto(&aConexao)
    , QryCalcularVenda(&aConexao)
    , QryMovimento(&aConexao)
    , QryTotaisValoresCaixa(&aConexao)
    , QryPedidoVenda(&aConexao)
    , QryPedidoVendaItens(&aConexao)
    , QryGetCartao(&aConexao)
    , m_conexao(aConexao)
    , m_contexto(std::move(aContexto))
    , m_fonte(m_conexao)
{
    // The counter's own open sale: never another document of the terminal (an NF-e waiting).
    QryVenda.setSql(QStringLiteral("SELECT * FROM VENDAS WHERE NOME_TERMINAL = :NOME_TERMINAL AND ID_USUARIO = :ID_USUARIO "
                                   "AND EMPRESA = :EMPRESA AND STATUS = '%1' AND %2")
                        .arg(TextoSituacao(TSituacaoVenda::Aberto), TVendaPDV::SqlVendaDoPDV()));
    // The key tells the dataset which row of VENDAS an edit goes back to.
    QryVenda.setUpdateTable(QStringLiteral("VENDAS"), {QStringLiteral("CODIGO")});

    QryVendaItem.setSql(QString::fromLatin1(SqlItens) + QStringLiteral("WHERE VI.CODIGO = :ID ORDER BY VI.ITEM, VI.STATUS"));
    // The select mixes in product columns, so the table to write is named here. Both columns are
    // needed as the key: CODIGO is the sale's number, shared by its items, and ITEM alone repeats
    // from sale to sale.
    QryVendaItem.setUpdateTable(QStringLiteral("VENDAS_ITENS"), {QStringLiteral("CODIGO"), QStringLiteral("ITEM")});
    // Posts made through this list get their taxes computed on the way, except those
    // CalcularImpostoItem makes itself with m_calculando set.
    QryVendaItem.beforePost = [this](zorv::db::Dataset& ds) { QryVendaItemBeforePost(ds); };
    QryVendaItem.afterOpen = [](zorv::db::Dataset& ds) { TFormatos::FormataCampo(&ds); };

    QryPesqProd.setSql(
        QStringLiteral("SELECT PRO.CODIGO, PRO.DESCRICAO, PRO.CFOP_DENTRO_ESTADO, PRO.ID_NCM, PRO.REFERENCIA, PRO.PRC_VENDA, "
                       "PRO.ESTOQUESALDO, PRO.UNIDADE, PRO.LOCAL_ESTOQUE, PRO.BALANCA, PRO.TIPO, CB.COD_BARRAS "
                       "FROM CAD_PRODUTOS PRO LEFT JOIN CAD_PRODUTOS_CODBARRAS CB ON CB.ID_PRODUTO = PRO.CODIGO "
                       "WHERE PRO.EMPRESA = :EMP AND PRO.ATIVO = 'SIM' /*where*/"));
    QryPesqProd.afterOpen = [](zorv::db::Dataset& ds) { TFormatos::FormataCampo(&ds); };

    // The company's own product of that reference: another company's never reaches a sale.
    QryFBProduto.setSql(QStringLiteral("SELECT * FROM CAD_PRODUTOS WHERE REFERENCIA = :CBARRA AND EMPRESA = :EMP"));

    // COUNT skips nulls, so a CASE without ELSE counts only the matching rows. The COALESCE is
    // what keeps rows with a null STATUS among the live items, since NULL <> 'C' is not true in
    // SQL: statuses null, 'A' and 'C' give QTDITENS 2 and QTDITENSCANCELADOS 1. The outer
    // COALESCEs give 0 for a sale without items.
    QryCalcularVenda.setSql(
        QStringLiteral("SELECT COUNT(CASE WHEN COALESCE(STATUS, '') <> 'C' THEN 1 END) AS QTDITENS, "
                       "COUNT(CASE WHEN STATUS = 'C' THEN 1 END) AS QTDITENSCANCELADOS, "
                       "COUNT(CASE WHEN COALESCE(STATUS, '') <> 'C' AND BALANCA IN ('S', 'SIM') THEN 1 END) AS QTDITENSBALANCA, "
                       "COALESCE(SUM(VLR_DESCONTO), 0) AS VLRDESCONTO, "
                       "COALESCE(SUM(VLR_BRUTO), 0) AS VALORPRODUTOS, "
                       "COALESCE(SUM(VPIS), 0) AS VALORPIS, COALESCE(SUM(VCOFINS), 0) AS VALORCOFINS, "
                       "COALESCE(SUM(VLR_ICMS), 0) AS VALORICMS, "
                       "COALESCE(SUM(VLR_CUSTO_PRODUTO * QUANTIDADE), 0) AS VLR_CUSTO "
                       "FROM VENDAS_ITENS WHERE CODIGO = :ID"));

    // The register number as text of any length (a register above 999 is no error).
    QryMovimento.setSql(QStringLiteral("SELECT COALESCE(ID, 1) AS ID, STATUS, DATA_ABRE_CAIXA, ID_USUARIO, "
                                       "'CAIXA Nº ' || CAST(COALESCE(ID, 1) AS VARCHAR(11)) || ' | Status: ' || STATUS AS DADOS "
                                       "FROM VIEW_CAIXA WHERE EMPRESA = :EMPRESA AND STATUS = 'ABERTO' AND ID_USUARIO = :ID "
                                       "AND NOME_TERMINAL = :NOME_TERMINAL"));

    // Only the cash figure is net of debits, as it stands for what is left in the drawer: credits
    // of 100.00 and a debit of 30.00 in DINHEIRO give 70.00. Cheque, card and PRAZO add up credits
    // alone. A register without movements gives zeros, not nulls.
    QryTotaisValoresCaixa.setSql(QStringLiteral(
        "SELECT COALESCE(SUM(VLR_DEBITO), 0) AS VLR_DEBITO, COALESCE(SUM(VLR_CREDITO), 0) AS VLR_CREDITO, "
        "COALESCE(SUM(CASE WHEN ESPECIE = 'DINHEIRO' THEN COALESCE(VLR_CREDITO, 0) - COALESCE(VLR_DEBITO, 0) END), 0) "
        "AS VLR_DINHEIRO, "
        "COALESCE(SUM(CASE WHEN ESPECIE = 'CHEQUE' THEN VLR_CREDITO END), 0) AS VLR_CHEQUE, "
        "COALESCE(SUM(CASE WHEN ESPECIE IN ('C-DEBITO', 'C-CREDITO') THEN VLR_CREDITO END), 0) AS VLR_CARTAO, "
        "COALESCE(SUM(CASE WHEN ESPECIE = 'PRAZO' THEN VLR_CREDITO END), 0) AS VLR_PRAZO "
        "FROM CAIXA_MOVIMENTO WHERE ID_CAIXA = :ID_CAIXA"));

    QryPedidoVenda.setSql(QStringLiteral("SELECT * FROM VIEW_PEDIDOSVENDAS WHERE CODIGO = :CODIGO"));
    QryPedidoVendaItens.setSql(
        QStringLiteral("SELECT PRODUTO_REFERENCIA, PRODUTO_DESCRICAO, VALOR_UNITARIO, QUANTIDADE, VALOR_DESCONTO "
                       "FROM VIEW_PEDIDOSITENS WHERE CODIGO_PEDIDO = :CODIGO"));

    // A null QUITADO counts as not settled, through the COALESCE. Grouping by CARTAO_NSU keeps
    // separate card transactions apart even when they share the same brand and payment form.
    QryGetCartao.setSql(
        QStringLiteral("SELECT ESPECIE, CARTAO_CNPJ, CARTAO_NSU, CARTAO_BANDEIRA, FORMA_PAGTO, COUNT(CARTAO_NSU) AS QTDE, "
                       "SUM(VALOR) AS TOTAL FROM FIN_CARTAO WHERE EMPRESA = :EMPRESA AND IDVENDA = :IDVENDA "
                       "AND ESPECIE IN ('CARTAO DEBITO', 'CARTAO CREDITO') AND COALESCE(QUITADO, '') <> 'SIM' "
                       "GROUP BY ESPECIE, CARTAO_CNPJ, CARTAO_NSU, CARTAO_BANDEIRA, FORMA_PAGTO"));

    // The two DANFCe layouts: quantities and prices with two decimals, on the 80 mm roll.
    DanfceEscPos.a4 = false;
    DanfceRelatorio.a4 = false;
    DanfceRelatorio.systemText = QStringLiteral("Zorv - PDV | NFC-e 4.0");
    Impressora.jobTitle = QStringLiteral("Zorv - PDV");

    ConfigurarEmail();
}

TModuloPDV::~TModuloPDV() = default;

// Only the context changes here. Email, MotorNFCe, Impressora and the logos keep the values taken
// from the earlier one until ConfigurarEmail, SetCertificado and ConfigurarImpressora are called;
// item operations read m_contexto at each call and follow at once.
void TModuloPDV::DefinirContexto(TContextoOperacao aContexto)
{
    m_contexto = std::move(aContexto);
}

void TModuloPDV::ConfigurarEmail()
{
    // Without a company loaded there is nothing to send with, so Email keeps what it had. The
    // constructor calls this too, possibly with an empty context, which is why it returns quietly.
    if (!m_contexto.Empresa.EstaPreenchido()) return;
    // The customer's DANFE goes into the PDF folders with the company's logo; one that cannot
    // be made is logged and the XML goes alone.
    zorv::report::FiscalPdfSettings pdf;
    pdf.logoPath = m_contexto.Empresa.NFE_IMG_LOGO.trimmed();
    pdf.nfeFolder = zorv::DataRoot::path(QStringLiteral("NFE/PDF"));
    pdf.nfceFolder = zorv::DataRoot::path(QStringLiteral("NFCe/PDF"));
    // The log callback is copied into the lambda, so the PDF maker does not depend on this
    // object's context later on; it also keeps logging to that same callback after
    // DefinirContexto, until this method runs again.
    Email = TServicos::ConfiguracaoEmail(
        m_contexto.Empresa, zorv::report::fiscalPdfMaker(pdf, [log = m_contexto.Log](const QString& xml, const QString& erro) {
            if (log)
                log({0, QStringLiteral("NFE"), QStringLiteral("EMAIL"), QStringLiteral("DANFE_PDF_ERRO"),
                     QStringLiteral("DANFE não gerado para %1: %2").arg(xml, erro), TNivelLog::nlError});
        }));
    EmailTentativas = 3;
}

// Returns a warning text, empty when there is none, and configures the engine either way: a
// missing certificate file does not stop the counter from opening. A failure while the settings
// are built leaves as an exception.
QString TModuloPDV::SetCertificado()
{
    const TDadosEmpresa& e = m_contexto.Empresa;
    const TDadosTerminal& t = m_contexto.DadosTerminal;

    QString aviso;
    const QString arquivo = e.NFE_CERTIFICADO_LOCAL.trimmed();
    // The warning is limited to terminals set as FISCAL with a file path given. A company that
    // uses a token has no path, and a non-fiscal terminal signs nothing, so neither is bothered
    // with it.
    if (!arquivo.isEmpty() && t.PDVTIPOFISCAL.trimmed().toUpper() == u"FISCAL" && !QFile::exists(arquivo))
        aviso = QStringLiteral("Atenção: Certificado digital não encontrado. \r\nInforme Certificado e senha "
                               "no sistema Zorv\r\n1. Menu Configurações.\r\n2. Certificado e Email.\r\n"
                               "--Certificado Digital--");

    // Built apart and taken whole: a preset or password that fails leaves the engine as it was.
    TMotorNFCe m; // the certificate loaded before is dropped
    m.Modelo = 65;
    m.VersaoLayout = QStringLiteral("4.00");
    m.NFCe.qrVersion = zorv::fiscal::qrCodeVersionFromSetting(t.NFCE_QRCODE);
    m.CertificadoArquivo = e.NFE_CERTIFICADO_LOCAL;
    m.CertificadoNumSerie = e.NFE_CERTIFICADO_NUMSERIE;
    m.CertificadoSenha = TCriptografia::Descriptografar(e.NFE_CERTIFICADO_SENHA).toLatin1();
    m.NFCe.cscId = e.NFCE_IDCSC;
    m.NFCe.csc = e.NFCE_CSC;
    m.ExibirErroSchema = false;
    m.RetirarAcentos = false;

    // A reference into m, so what is set through ws goes along when m is copied into MotorNFCe at
    // the end.
    auto& ws = m.WebServices;
    ws.model = 65;
    // Only "0" selects production. An empty or unknown setting falls to Homologation, so a
    // half-configured company cannot issue real documents by accident.
    ws.environment = e.NFE_AMBIENTE.trimmed() == u"0" ? zorv::fiscal::ws::Environment::Production
                                                      : zorv::fiscal::ws::Environment::Homologation;
    ws.uf = e.END_UF.trimmed();
    ws.receiptWaitMs = 5000;
    ws.timeoutMs = 18000;
    ws.connectTimeoutMs = 18000;
    ws.receiptIntervalMs = 3000;
    ws.receiptAttempts = 10;
    m.AjustarAguardaConsultaRet = true;
    m.Visualizar = false;
    m.FormatoAlerta = QStringLiteral("[ %TAGNIVEL%%TAG% ] %DESCRICAO% - %MSG%");
    m.FormaEmissao = 1;
    // A readable file is taken into memory whole, so signing does not need the path again. The
    // token is used only when no path is given: a path that cannot be opened leaves the
    // certificate unset and does not fall back to the token.
    if (QFile f(arquivo); !arquivo.isEmpty() && f.open(QIODevice::ReadOnly)) {
        ws.certificate.pfx = f.readAll();
        ws.certificate.password = m.CertificadoSenha;
    } else if (arquivo.isEmpty() && !e.NFE_CERTIFICADO_NUMSERIE.trimmed().isEmpty()) {
        // The A3 certificate on a token: opened (PIN) when the first NFC-e is signed.
        ws.certificate.tokenSerial = e.NFE_CERTIFICADO_NUMSERIE.trimmed();
        ws.certificate.ownerCnpj = e.CNPJ;
    }
    m.TipoSSL = TServicos::SetCertificadoDigital(ws, e.NFE_SSL_TIPO);
    m.TipoTLS = TServicos::SetCertificadoSeguranca(ws, e.NFE_TSL_TIPO);

    // The folders are picked by position, 4 for the saved files and 5 for the PDFs, so the order
    // of the list PastasNFCe returns must not change and it needs at least six entries.
    const QStringList pastas = PastasNFCe();
    ws.saveDir = pastas.at(4);
    m.PastaPDF = pastas.at(5);
    // The first change to a member in this method; whatever threw above left the engine in use
    // untouched.
    MotorNFCe = m;

    DanfceEscPos.logoPath = e.NFE_IMG_LOGO.trimmed();
    DanfceRelatorio.logoPath = e.NFE_IMG_LOGO.trimmed();
    return aviso;
}

void TModuloPDV::ConfigurarImpressora()
{
    const TDadosTerminal& t = m_contexto.DadosTerminal;
    Impressora = zorv::devices::ReceiptPrinterSettings::forModel(TServicos::StrToModeloPosPrinter(t.MODELOESCPOS),
                                                                 t.PORTAESCPOS.trimmed());
    // forModel hands back a whole new settings object, which wiped the title set in the
    // constructor, so it is set again.
    Impressora.jobTitle = QStringLiteral("Zorv - PDV");
}

// The new scale is built and checked in a local first, so an exception leaves the earlier Balanca
// and its mask in place. Port and speed are demanded only when the model makes the scale
// configured: a terminal without a scale passes with both empty.
void TModuloPDV::ConfigurarBalanca(const TParametrosBalanca& aParametros)
{
    zorv::devices::ScaleSettings s;
    s.model = aParametros.FBalancaModelo.trimmed();
    s.port = aParametros.FBalancaPorta.trimmed();
    s.baudRate = aParametros.FBalancaVelocidade;
    s.timeoutMs = aParametros.FBalancaTimeOut;
    const zorv::devices::Scale balanca(s);
    if (balanca.configured()) {
        if (s.port.isEmpty()) throw zorv::Exception(QStringLiteral("Porta de conexão a balança não foi configurada!"));
        if (s.baudRate <= 0) throw zorv::Exception(QStringLiteral("Velocidade de conexão a balança não foi configurada!"));
    }
    Balanca = balanca;
    MascaraBalanca = aParametros.FBalancaMascara.trimmed();
}

namespace {

// Every column the engine writes, with its value.
template <typename Escritor>
void escreverImpostos(const TImpostoItem& i, Escritor escrever)
{
    // ICMS is the exception to the split at PrimeiroEscrito: it sits at index 4 among the inputs,
    // yet the engine may change the rate, so it is written back as well. Quantity, price, discount
    // and the other rates are left as they were.
    for (int k = 0; k < int(std::size(CamposValor)); ++k)
        if (k >= PrimeiroEscrito || qstrcmp(CamposValor[k].nome, "ICMS") == 0)
            escrever(QString::fromLatin1(CamposValor[k].nome), i.*CamposValor[k].membro);
}

} // namespace

void TModuloPDV::QryVendaItemBeforePost(zorv::db::Dataset& ds)
{
    // CalcularImpostoItem has just computed the values it is posting; going on would run the
    // engine a second time over its own results.
    if (m_calculando) return;
    try {
        TImpostoItem i = lerItem([&](const char* n) { return ds.value(QString::fromLatin1(n)); });
        const QString erro = TCalculoImposto::CalcularICMS(i, regras(m_contexto.Empresa), m_fonte);
        // A returned text does not refuse the post. There is no caller to hand it to from inside a
        // dataset hook, so it waits in m_avisos for TomarAvisos.
        if (!erro.isEmpty()) m_avisos << erro;
        escreverImpostos(i, [&](const QString& nome, Money v) { ds.setValue(nome, v); });
    } catch (const std::exception& e) {
        // The post is refused; its caller shows why.
        throw TErroDominio(QStringLiteral("Erro ao calcular impostos: ") + zorv::messageOf(e));
    }
}

// Hands over the warnings gathered by the posts of the item list and empties the store in the same
// step, so a warning is shown once.
QStringList TModuloPDV::TomarAvisos()
{
    return std::exchange(m_avisos, {});
}

// Recomputes the taxes of a stored item and writes them back, returning the engine's warning or an
// empty text. The row is read from the database and not from the open list, so a change made just
// before by direct SQL, as AplicarDescontoItem does, is what the engine sees. The sale's totals
// are left to the caller.
QString TModuloPDV::CalcularImpostoItem(int aCodigoVenda, int aItem)
{
    zorv::db::Query q(m_conexao, QString::fromLatin1(SqlItemImposto));
    q.bind(QStringLiteral("CODIGO"), aCodigoVenda).bind(QStringLiteral("ITEM"), aItem).open();
    if (!q.next()) throw zorv::Exception(QStringLiteral("Item %1 não encontrado na venda %2").arg(aItem).arg(aCodigoVenda));
    // The sale is compared first because ITEM repeats between sales: item 2 of another open sale
    // would otherwise be overwritten. A successful locate also moves the list's cursor to the
    // item, which the edit below relies on.
    const bool naLista = QryVendaItem.isActive() && QryVendaItem.param(QStringLiteral("ID")).toInt() == aCodigoVenda
                         && QryVendaItem.locate(QStringLiteral("ITEM"), Value(aItem));
    try {
        TImpostoItem i = lerItem([&](const char* n) { return q.value(QString::fromLatin1(n)); });
        q.close();
        const QString erro = TCalculoImposto::CalcularICMS(i, regras(m_contexto.Empresa), m_fonte);
        if (naLista) {
            // The open item list holds the row: it is written through the list, which keeps
            // the values without a reload (and without computing them again).
            m_calculando = true;
            QryVendaItem.edit();
            escreverImpostos(i, [&](const QString& nome, Money v) { QryVendaItem.setValue(nome, v); });
            QryVendaItem.post();
            m_calculando = false;
        } else {
            // The SET list is built from the names in CamposValor, while the values go as
            // parameters of the same names, for example "VLR_ICMS = :VLR_ICMS". CODIGO and ITEM
            // are put in first for the WHERE and do not occur among the written columns.
            zorv::db::Params p = {{QStringLiteral("CODIGO"), aCodigoVenda}, {QStringLiteral("ITEM"), aItem}};
            QStringList sets;
            escreverImpostos(i, [&](const QString& nome, Money v) {
                sets << nome + QStringLiteral(" = :") + nome;
                p.push_back({nome, v});
            });
            m_conexao.execute(QStringLiteral("UPDATE VENDAS_ITENS SET ") + sets.join(QStringLiteral(", "))
                                  + QStringLiteral(" WHERE CODIGO = :CODIGO AND ITEM = :ITEM"),
                              p);
        }
        return erro;
    } catch (const std::exception& e) {
        // The flag must come down on failure too, or later posts of the list would skip their
        // taxes. The list is also taken out of edit mode, so the half-written values are not
        // posted by a later move.
        m_calculando = false;
        if (naLista && QryVendaItem.isEditing()) QryVendaItem.cancel();
        throw zorv::Exception(QStringLiteral("Erro ao calcular impostos do item: ") + zorv::messageOf(e));
    }
}

// Prepares an item for TItensVenda without writing anything. The result keeps a pointer to
// aProduto, and its Colunas callback holds references to aProduto and aResultado, so both must
// outlive the RegistrarItemVenda call; the warnings appear in aResultado only once that callback
// has run.
TItemVendaNovo TModuloPDV::ItemComImpostos(int aVenda, int aItem, Money aQtde, const zorv::db::Dataset& aProduto, Money aUnitario,
                                           const QString& aOrigem, TResultadoItem& aResultado)
{
    TItemVendaNovo n;
    n.Venda = aVenda;
    n.Item = aItem;
    n.Quantidade = aQtde;
    n.Produto = &aProduto;
    n.ValorUnitario = aUnitario;
    n.OrigemTela = aOrigem;
    // The taxes from the columns about to be inserted (a column the insert leaves out takes
    // its default, 0 or null, as the stored row would give it), the product's ICMS data
    // from the product row.
    n.Colunas = [this, &aProduto, &aResultado](zorv::db::Params& colunas) {
        try {
            const auto coluna = [&](const QString& nome) -> Value {
                // These two belong to CAD_PRODUTOS and are not columns of the item, so they are
                // looked up in the product row. A product dataset opened without them gives null.
                if (nome == u"ID_CST_ICMS" || nome == u"REDBC_ICMS")
                    return aProduto.hasField(nome) ? aProduto.value(nome) : Value();
                for (const auto& [n, v] : colunas)
                    if (n == nome) return v;
                return Value();
            };
            TImpostoItem i = lerItem([&](const char* n) { return coluna(QString::fromLatin1(n)); });
            const QString erro = TCalculoImposto::CalcularICMS(i, regras(m_contexto.Empresa), m_fonte);
            if (!erro.isEmpty()) aResultado.Avisos << erro;
            escreverImpostos(i, [&](const QString& nome, Money v) {
                // A column already in the insert gets its value replaced and the others are
                // appended, so no column is named twice in the statement.
                for (auto& [n, valor] : colunas)
                    if (n == nome) {
                        valor = v;
                        return;
                    }
                colunas.push_back({nome, v});
            });
        } catch (const std::exception& e) {
            // Unlike the post of the item list, a failure here does not refuse the item: the sale
            // goes on with the columns as they came, and the text reaches the window as a warning.
            aResultado.Avisos << QStringLiteral("Erro ao calcular impostos: Erro ao calcular impostos do item: ")
                                     + zorv::messageOf(e);
        }
    };
    return n;
}

// Returns why the product cannot go on an NFC-e, or an empty text when the codes pass. The regime
// decides, through crtTakesCsosn, whether the CSOSN or the CST is the code that matters.
QString TModuloPDV::VerificarTributacaoProduto(const zorv::db::Dataset& aProduto) const
{
    // A missing field, a null and a blank text all become "no code", kept distinct from 0, which
    // is a real code in the CST tables.
    const auto codigo = [&](const char* campo) -> std::optional<int> {
        const QString nome = QString::fromLatin1(campo);
        if (!aProduto.hasField(nome)) return std::nullopt;
        const Value v = aProduto.value(nome);
        if (v.isNull() || v.toString().trimmed().isEmpty()) return std::nullopt;
        return v.toInt();
    };
    QString ncm = aProduto.hasField(QStringLiteral("ID_NCM")) ? aProduto.value(QStringLiteral("ID_NCM")).toString() : QString();
    // Punctuation is dropped so that an NCM typed as 8471.30.12 is checked as 84713012.
    ncm.remove(QRegularExpression(QStringLiteral("[^0-9]")));
    const QString erro = TVerificacaoFiscal::CodigosItem(zorv::fiscal::crtTakesCsosn(m_contexto.Empresa.REGIME_TRIB),
                                                         codigo("ID_CST_ICMS"), codigo("ID_CSOSN_ICMS"), codigo("ID_CST_PIS"),
                                                         codigo("ID_CST_COFINS"), ncm, QStringLiteral("NFC-e"));
    if (erro.isEmpty()) return {};
    return QStringLiteral("Produto: %1\r\n\r\n").arg(aProduto.value(QStringLiteral("DESCRICAO")).toString().trimmed()) + erro;
}

// Registers one item with its taxes; the warnings come back in the result.
TResultadoItem TModuloPDV::RegistrarItem(int aVenda, int aItem, Money aQtde, const zorv::db::Dataset& aProduto, bool aPesado,
                                         Money aUnitario, int aUsuario, const QString& aOrigem)
{
    Q_UNUSED(aPesado);
    // A copy, so that another user given for this item is recorded on it alone and the module's
    // own context keeps its user. Zero or less means the current user.
    TContextoOperacao contexto = m_contexto;
    if (aUsuario > 0) contexto.Usuario = aUsuario;
    TResultadoItem r;
    r.Item = aItem;
    TItemVendaNovo item = ItemComImpostos(aVenda, aItem, aQtde, aProduto, aUnitario, aOrigem, r);
    TVendaPDV venda(m_conexao);
    // The totals go in as a callback because this method opens no transaction of its own, unlike
    // PesarItem. The callback refers to venda, which therefore has to live until
    // RegistrarItemVenda returns.
    item.Depois = [&] { venda.CalcularTotais(aVenda); };
    TItensVenda(m_conexao, contexto).RegistrarItemVenda(item);
    return r;
}

// Replaces an item by the same product with the weight read. The old row is cancelled and a new
// one goes to the end: with items 1, 2 and 3, weighing item 2 turns 3 into 2 and the weighed item
// becomes 3. The caller must use the number in the result, as aItem may now be another product.
TResultadoItem TModuloPDV::PesarItem(int aVenda, int aItem, Money aPeso, const zorv::db::Dataset& aProduto, Money aUnitario)
{
    TResultadoItem r;
    TItensVenda itens(m_conexao, m_contexto);
    zorv::db::TransactionGuard posting(m_conexao);
    itens.CancelarItemVenda(aVenda, aItem);
    itens.SQLUpdateNumItem(aVenda);
    // Read after the renumbering, otherwise the new item would leave a gap. When the weighed item
    // was the only one, MAX is null and the COALESCE gives item 1.
    r.Item = m_conexao
                 .scalar(QStringLiteral("SELECT COALESCE(MAX(ITEM), 0) + 1 FROM VENDAS_ITENS WHERE CODIGO = :V"),
                         {{QStringLiteral("V"), aVenda}})
                 .toInt();
    itens.RegistrarItemVenda(ItemComImpostos(aVenda, r.Item, aPeso, aProduto, aUnitario, QStringLiteral("PDV"), r));
    TVendaPDV(m_conexao).CalcularTotais(aVenda);
    posting.commit();
    return r;
}

void TModuloPDV::CancelarItem(int aVenda, int aItem)
{
    TItensVenda itens(m_conexao, m_contexto);
    // The stock returned once, the row deleted by its key, the rest renumbered and the totals
    // computed: one posting.
    zorv::db::TransactionGuard posting(m_conexao);
    // Has to come before the renumbering: aItem is the number the window knows, and afterwards it
    // could point to the next item.
    itens.CancelarItemVenda(aVenda, aItem);
    itens.SQLUpdateNumItem(aVenda);
    TVendaPDV(m_conexao).CalcularTotais(aVenda);
    posting.commit();
}

bool TModuloPDV::AplicarDescontoItem(int aVenda, int aItem, const QString& aReferencia, Money aPercentual, QStringList* aAvisos)
{
    TItensVenda itens(m_conexao, m_contexto);
    zorv::db::TransactionGuard posting(m_conexao);
    // False means the discount was not applied. Leaving here skips the commit, so nothing of this
    // posting stays.
    if (!itens.SQLUpdateDescontoItem(aVenda, aItem, aReferencia, aPercentual)) return false;
    QString aviso;
    try {
        // The discount is one of the engine's inputs, so the taxes come after it and the totals
        // after both. A failure leaves through the exception before the commit, taking the
        // discount back with it.
        aviso = CalcularImpostoItem(aVenda, aItem);
    } catch (const std::exception& e) {
        throw TErroDominio(QStringLiteral("Erro ao calcular impostos: ") + zorv::messageOf(e));
    }
    TVendaPDV(m_conexao).CalcularTotais(aVenda);
    posting.commit();
    // Handed over only after the commit, so the caller's list holds no warning about a discount
    // that was undone.
    if (aAvisos && !aviso.isEmpty()) *aAvisos << aviso;
    return true;
}

// Copies an order into the sale in one transaction: the caller's own step aImportar first, when
// given, then the lines, the header and the totals. One product not found abandons the whole
// import, aImportar's writes included as long as they use this connection.
QStringList TModuloPDV::ImportarPedido(int aVenda, const TDadosPedidoPDV& aPedido, const std::vector<TLinhaPedidoPDV>& aLinhas,
                                       const std::function<void()>& aImportar)
{
    QStringList avisos;
    zorv::db::TransactionGuard posting(m_conexao);
    if (aImportar) aImportar();
    zorv::db::Dataset produto(&m_conexao);
    produto.setSql(QStringLiteral("SELECT * FROM CAD_PRODUTOS WHERE REFERENCIA = :REF AND EMPRESA = :EMP"));
    // Starts at the last number in use, not the next, since the loop increments before using it: a
    // sale that has 2 items receives an order's three lines as 3, 4 and 5.
    int item = m_conexao
                   .scalar(QStringLiteral("SELECT COALESCE(MAX(ITEM), 0) FROM VENDAS_ITENS WHERE CODIGO = :V"),
                           {{QStringLiteral("V"), aVenda}})
                   .toInt();
    TItensVenda itens(m_conexao, m_contexto);
    for (const TLinhaPedidoPDV& l : aLinhas) {
        produto.close();
        produto.bind(QStringLiteral("REF"), l.Referencia.trimmed()).bind(QStringLiteral("EMP"), m_contexto.IDEmpresa());
        produto.open();
        if (produto.isEmpty())
            throw TErroNaoEncontrado(QStringLiteral("Produto \"%1\" informado não existe.").arg(l.Referencia.trimmed()),
                                     QStringLiteral("Importação de Pedido [%1]").arg(aPedido.Pedido));
        TResultadoItem r;
        TItemVendaNovo novo = ItemComImpostos(aVenda, ++item, l.Quantidade, produto, l.ValorUnitario, QStringLiteral("PDV"), r);
        // Set before the item is registered, because the taxes are computed from the columns of
        // the insert and the discount has to be in them.
        novo.AliqDesconto = l.Desconto;
        itens.RegistrarItemVenda(novo);
        avisos << r.Avisos;
    }
    // The order's customer (with its document), seller and payment form, each when it has one.
    QStringList sets;
    // The UPDATE is put together from the parts the order has, so a customer, seller or payment
    // form chosen earlier is not blanked by an order without one. With none of the three there is
    // no SET list and the statement is skipped.
    zorv::db::Params p = {{QStringLiteral("V"), aVenda}};
    if (aPedido.Cliente > 0) {
        TItensVenda::ParcelasDoCliente(m_conexao, aVenda, aPedido.Cliente);
        sets << QStringLiteral("ID_CLIENTE = :CLIENTE") << QStringLiteral("CLIENTE_CPFCNPJ = :DOCUMENTO");
        p.push_back({QStringLiteral("CLIENTE"), aPedido.Cliente});
        p.push_back(
            {QStringLiteral("DOCUMENTO"), aPedido.Documento.trimmed().isEmpty() ? Value() : Value(aPedido.Documento.trimmed())});
    }
    if (aPedido.Vendedor > 0) {
        sets << QStringLiteral("ID_VENDEDOR = :VENDEDOR");
        p.push_back({QStringLiteral("VENDEDOR"), aPedido.Vendedor});
    }
    if (aPedido.FormaPagto > 0) {
        sets << QStringLiteral("ID_FORMAPAGTO = :FORMA");
        p.push_back({QStringLiteral("FORMA"), aPedido.FormaPagto});
    }
    if (!sets.isEmpty())
        m_conexao.execute(
            QStringLiteral("UPDATE VENDAS SET ") + sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE CODIGO = :V"), p);
    TVendaPDV(m_conexao).CalcularTotais(aVenda);
    posting.commit();
    return avisos;
}

// A seller of zero or less clears the column to null, so no row points to a seller 0 that does not
// exist.
void TModuloPDV::DefinirVendedor(int aVenda, int aVendedor)
{
    m_conexao.execute(QStringLiteral("UPDATE VENDAS SET ID_VENDEDOR = :VENDEDOR WHERE CODIGO = :V"),
                      {{QStringLiteral("VENDEDOR"), aVendedor > 0 ? Value(aVendedor) : Value()}, {QStringLiteral("V"), aVenda}});
}

void TModuloPDV::DefinirCliente(int aVenda, int aCliente, const QString& aDocumento)
{
    TItensVenda::SQLUpdateVendaIDCliente(m_conexao, aVenda, aCliente, aDocumento);
}

// Brings the item list up to date after an item was written outside it, and tells whether the item
// was found. While the list is already on this sale only the one row is read and merged, which
// keeps a long sale from being reloaded at every item.
bool TModuloPDV::AbrirItem(int aCodigoVenda, int aItem)
{
    auto& lista = QryVendaItem;
    // A closed list, or one still on another sale, has nothing to merge into, so the whole sale is
    // loaded and the item only located.
    if (!lista.isActive() || lista.param(QStringLiteral("ID")).toInt() != aCodigoVenda) {
        lista.close();
        lista.bind(QStringLiteral("ID"), aCodigoVenda).open();
        return lista.locate(QStringLiteral("ITEM"), Value(aItem));
    }
    // Created at first use and kept, to be bound anew for each item. It is built on the same
    // SqlItens as the list, so that the merged row has the same columns.
    if (!m_item)
        m_item = std::make_unique<zorv::db::Query>(m_conexao, QString::fromLatin1(SqlItens)
                                                                  + QStringLiteral("WHERE VI.CODIGO = :ID AND VI.ITEM = :ITEM"));
    m_item->bind(QStringLiteral("ID"), aCodigoVenda).bind(QStringLiteral("ITEM"), aItem).open();
    // Zero merged rows means that the sale has no such item.
    return lista.merge(*m_item) > 0;
}
