#include "invoices/TEmissaoNFe.h"

#include "domain/TClienteRecord.h"
#include "domain/TConsultas.h"
#include "domain/TContasPagarNFe.h"
#include "domain/TConversaoCFOP.h"
#include "domain/TDinheiroNFe.h"
#include "domain/TErrosDominio.h"
#include "domain/TEstoqueController.h"
#include "domain/TItensVenda.h"
#include "domain/TMovimentosFinanceiros.h"
#include "domain/TSaldosFinanceiros.h"
#include "domain/TTitulosFinanceiros.h"
#include "invoices/TGeradorNFe.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/RowLock.h"
#include "platform/fiscal/AccessKey.h"
#include "platform/fiscal/Certificate.h"
#include "platform/fiscal/DocumentSigner.h"
#include "platform/fiscal/FiscalError.h"
#include "platform/fiscal/Signer.h"
#include "platform/fiscal/ws/SavedDocuments.h"
#include "platform/fiscal/ws/WsXml.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTime>

#include <map>

using namespace zorv;
using zorv::fiscal::ws::AuthorisationResult;
using zorv::fiscal::ws::Protocol;
using zorv::fiscal::ws::QueryResult;

namespace {

QString texto(const std::exception& e)
{
    return messageOf(e);
}

// The document exists at the authority with a protocol of its own: its number is spent.
bool comProtocolo(int cStat)
{
    return fiscal::ws::isAuthorisedStatus(cStat) || fiscal::ws::isDeniedStatus(cStat);
}

const QString kDenegado = QStringLiteral("DENEGADO");
constexpr int kNaoConsta = 217; // the authority holds no document of that key
constexpr int kParalisado = 108; // the service stopped for a short while
constexpr int kParalisadoSemPrevisao = 109; // the service stopped with no forecast
const QString kFechado = QStringLiteral("FECHADO");

bool cartao(const QString& tipo)
{
    return tipo == u"FPCARTAODEBITO" || tipo == u"FPCARTAOCREDITO";
}
bool parcelado(const QString& tipo)
{
    return tipo == u"FPCREDITOLOJA" || tipo == u"FBOLETO";
}
bool noCaixa(const QString& tipo)
{
    return tipo == u"FPDINHEIRO" || cartao(tipo) || tipo == u"FPCHEQUE";
}

// One item of an invoice as its stock sees it: what the note does to the product, by the
// note's purpose (FINALIDADE), its direction (OPERACAO) and the item's CFOP, the note's own
// when the item has none.
struct ItemEstoque {
    int produto = 0;
    Money quantidade, unitario;
    TMovimentoEstoqueNFe movimento = TMovimentoEstoqueNFe::Nenhum;
};

std::vector<ItemEstoque> itensEstoque(db::Connection& c, int aVenda, const QString& aFinalidade, const QString& aOperacao)
{
    const int finNFe = TDinheiroNFe::FinNFe(aFinalidade);
    const int tpNF = aOperacao == u"SAIDA" ? 1 : 0;
    db::Query q(c, QStringLiteral("SELECT VI.ID_PRODUTO, VI.QUANTIDADE, VI.VLR_UNIT, COALESCE(NULLIF(VI.CFOP, 0), V.CFOP, 0) "
                                  "FROM VENDAS_ITENS VI JOIN VENDAS V ON V.CODIGO = VI.CODIGO "
                                  "JOIN CAD_PRODUTOS P ON P.CODIGO = VI.ID_PRODUTO WHERE VI.CODIGO = :V "
                                  "AND COALESCE(VI.STATUS, '') <> 'C' ORDER BY VI.ITEM"));
    q.bind(QStringLiteral("V"), aVenda).open();
    std::vector<ItemEstoque> r;
    while (q.next())
        r.push_back({q.value(0).toInt(), q.value(1).toMoney(), q.value(2).toMoney(),
                     TTabelaCFOP::MovimentoEmissao(finNFe, tpNF, q.value(3).toInt())});
    return r;
}

// The refusal of an entry note whose cash is not in the drawer that pays it.
QString semDinheiro(int caixa, Money noCaixa, Money pagar)
{
    return QStringLiteral("O caixa %1 tem R$ %2 em dinheiro: não pode pagar R$ %3 desta NF-e de entrada.\r\n"
                          "Faça um suprimento no caixa e transmita a nota novamente.")
        .arg(caixa)
        .arg(noCaixa.format(2), pagar.format(2));
}

QString outroTerminal(int numero)
{
    return QStringLiteral("A NF-e nº %1 está sendo transmitida por outro terminal neste momento.\r\n"
                          "Aguarde o fim dessa transmissão e abra a nota novamente pela lista de NF-e.")
        .arg(numero);
}

} // namespace

struct TEmissaoNFe::Venda {
    int codigo = 0;
    int numero = 0;
    QString status, situacao, chave, finalidade, chaveReferenciada, operacao, autorizacaoCartao;
    int formaPagamento = 0, bandeira = -1, caixa = 0, cliente = 0;
    QString tipoPagamento;
    Money total;
    // What the note's operation does with money: receives its payment, pays it, or neither; and
    // the refusal of a note that mixes operations that are paid with operations that are not.
    TSentidoDinheiroNFe sentido = TSentidoDinheiroNFe::Nenhum;
    QString mistura;
    // The authority's refusal of a purpose its items' operations do not fit (a return of goods
    // of sales, a return on a normal note); "" when they fit.
    QString finalidadeRecusada;
    bool semPagamento() const { return sentido == TSentidoDinheiroNFe::Nenhum; }
};

TEmissaoNFe::TEmissaoNFe(db::Connection& aConexao, TConfigEmissaoNFe aConfig) : m_conexao(aConexao), m_config(std::move(aConfig))
{
    fiscal::ws::Settings s = m_config.WebServices;
    s.model = 55;
    auto anterior = s.onActivity;
    s.onActivity = [this, anterior](fiscal::ws::Activity a) {
        if (anterior) anterior(a);
        switch (a) {
        case fiscal::ws::Activity::ServiceStatus: status(QStringLiteral("Verificando Status do servico...")); break;
        case fiscal::ws::Activity::Sending: status(QStringLiteral("Enviando dados da NFe...")); break;
        case fiscal::ws::Activity::ReceiptQuery: status(QStringLiteral("Consultando recibo de lote...")); break;
        case fiscal::ws::Activity::Querying: status(QStringLiteral("Consultando NFe...")); break;
        default: break;
        }
    };
    m_cliente = std::make_unique<fiscal::ws::SefazClient>(std::move(s));
}

TEmissaoNFe::~TEmissaoNFe() = default;

void TEmissaoNFe::status(const QString& t)
{
    if (OnStatusChange) OnStatusChange(t);
}

const fiscal::Signer& TEmissaoNFe::assinante()
{
    if (!m_assinante) {
        const net::ClientCertificate& c = m_config.WebServices.certificate;
        if (c.isNull())
            throw fiscal::CertificateError(fiscal::CertificateError::Kind::FileNotFound,
                                           QStringLiteral("Certificado digital não configurado."));
        m_assinante = std::make_unique<fiscal::Signer>(fiscal::ws::certificateOf(c));
    }
    return *m_assinante;
}

QString TEmissaoNFe::TipoPagamento(db::Connection& aConexao, int aFormaPagamento)
{
    if (aFormaPagamento <= 0) return {};
    return aConexao
        .scalar(QStringLiteral("SELECT TIPO_PAGAMENTO FROM CAD_FORMAPAGTO WHERE CODIGO = :F"),
                {{QStringLiteral("F"), aFormaPagamento}})
        .toString()
        .trimmed()
        .toUpper();
}

TEmissaoNFe::Venda TEmissaoNFe::ler(int aVenda) const
{
    db::Query q(m_conexao,
                QStringLiteral("SELECT CODIGO, COALESCE(NUMERO_NOTAFISCAL, 0), STATUS, NFE_SITUACAOCODIGO, NFE_CHAVEACESSO, "
                               "FINALIDADE, CHAVE_NFE_REFERENCIADA, OPERACAO, CARTAO_NUMERO_AUTORIZACAO, "
                               "COALESCE(ID_FORMAPAGTO, 0), COALESCE(CARTAO_TPBANDEIRA, -1), COALESCE(ID_CAIXA, 0), "
                               "COALESCE(ID_CLIENTE, 0), COALESCE(TOTAL_NF, 0) FROM VENDAS "
                               "WHERE EMPRESA = :E AND CODIGO = :V AND TIPO_NF = 'NFE'"));
    q.bind(QStringLiteral("E"), m_config.Contexto.IDEmpresa()).bind(QStringLiteral("V"), aVenda).open();
    Venda v;
    if (!q.next()) return v;
    v.codigo = q.value(0).toInt();
    v.numero = q.value(1).toInt();
    v.status = q.value(2).toString().trimmed().toUpper();
    v.situacao = q.value(3).toString().trimmed();
    v.chave = q.value(4).toString().trimmed();
    v.finalidade = q.value(5).toString().trimmed();
    v.chaveReferenciada = q.value(6).toString().trimmed();
    v.operacao = q.value(7).toString().trimmed().toUpper();
    if (v.operacao.isEmpty()) v.operacao = QStringLiteral("SAIDA");
    v.autorizacaoCartao = q.value(8).toString().trimmed();
    v.formaPagamento = q.value(9).toInt();
    v.bandeira = q.value(10).toInt();
    v.caixa = q.value(11).toInt();
    v.cliente = q.value(12).toInt();
    v.total = q.value(13).toMoney();
    v.tipoPagamento = TipoPagamento(m_conexao, v.formaPagamento);
    const TDinheiroNota dinheiro = TDinheiroNFe::Nota(m_conexao, v.codigo);
    v.sentido = dinheiro.Sentido;
    v.mistura = dinheiro.Mistura;
    v.finalidadeRecusada = TTabelaCFOP::RecusaFinalidade(dinheiro.FinNFe, dinheiro.CFOPs);
    return v;
}

// The register the note's payment goes into: the note's own while it is open, else the issuer's
// open register on this terminal (the note's was closed since it was saved: a closed register
// is never written); 0 when there is neither, or when the note was saved with no register.
int TEmissaoNFe::caixaDoPagamento(const Venda& v) const
{
    if (v.caixa <= 0) return 0;
    if (m_conexao.scalar(QStringLiteral("SELECT STATUS FROM CAIXA WHERE ID = :C"), {{QStringLiteral("C"), v.caixa}})
            .toString()
            .trimmed()
        == u"ABERTO")
        return v.caixa;
    return TTitulosFinanceiros::CaixaAberto(m_conexao, m_config.Contexto.IDEmpresa(), m_config.Contexto.Usuario,
                                            m_config.Contexto.Terminal);
}

bool TEmissaoNFe::PrimeiraTransmissao(int aVenda) const
{
    return ler(aVenda).numero <= 0;
}

TEnvioNFe TEmissaoNFe::EmitirEConcluir(int aVenda, TFormaEmissaoNFe aForma, const TConfigDocumentosNFe& aDocumentos)
{
    TEnvioNFe envio;
    envio.Resultado = Emitir(aVenda, aForma);
    if (envio.Resultado.Fechada() && !envio.Resultado.JaFechada) {
        if (OnStatusChange) OnStatusChange(QStringLiteral("Imprimindo o DANFE e enviando e-mails..."));
        envio.Documentos = TDocumentosNFe(m_conexao, aDocumentos).Concluir(aVenda);
    }
    return envio;
}

bool TEmissaoNFe::OfereceContingencia(const TResultadoNFe& aResultado, TFormaEmissaoNFe aForma)
{
    return aResultado.Desfecho == TDesfechoNFe::Pendente && aResultado.TipoEmissaoSVC > 0 && aForma == TFormaEmissaoNFe::Normal;
}

TResultadoNFe TEmissaoNFe::Emitir(int aVenda, TFormaEmissaoNFe aForma)
{
    TResultadoNFe r = emitir(aVenda, aForma);
    r.Venda = aVenda;
    return r;
}

TResultadoNFe TEmissaoNFe::emitir(int aVenda, TFormaEmissaoNFe aForma)
{
    TResultadoNFe r;
    try {
        const Venda v = ler(aVenda);
        if (v.codigo <= 0) {
            r.Desfecho = TDesfechoNFe::Recusada;
            r.Mensagem = QStringLiteral("Selecione uma NFe para enviar a SEFAZ.");
            return r;
        }
        r.Numero = v.numero;
        r.Chave = v.chave;
        // Closed already: a second F3 does nothing twice.
        if (v.status == kFechado || v.status == kDenegado) {
            r.JaFechada = true;
            r.Codigo = v.situacao.toInt();
            r.Desfecho = v.status == kFechado ? TDesfechoNFe::Autorizada : TDesfechoNFe::Denegada;
            r.Mensagem = QStringLiteral("A NF-e nº %1 já foi processada (%2).").arg(v.numero).arg(v.situacao);
            return r;
        }
        if (v.status != u"ABERTO") {
            r.Desfecho = TDesfechoNFe::Recusada;
            r.Mensagem = QStringLiteral("A NF-e não está aberta (situação %1): não pode ser transmitida.").arg(v.status);
            return r;
        }
        // Whether a new key may replace the stored one: no document of this invoice can be at
        // the authority under it (none left, or the authority said it holds none).
        bool chaveLivre = v.chave.isEmpty();
        const int tpEmisChave = v.chave.isEmpty() ? 0 : v.chave.mid(34, 1).toInt();
        // A key stored: the authority is asked about it before anything else, the checks
        // included: a document it holds is the invoice's, whatever the rows say now.
        if (!v.chave.isEmpty() && perguntar(v, r, chaveLivre)) return r;
        TResultadoNFe recusa = verificar(v);
        if (recusa.Desfecho == TDesfechoNFe::Recusada) return recusa;
        return enviar(ler(aVenda), aForma, chaveLivre, tpEmisChave);
    } catch (const std::exception& e) {
        r.Desfecho = TDesfechoNFe::Falha;
        r.Mensagem = QStringLiteral("Erro ao transmitir a NF-e: ") + texto(e);
        return r;
    }
}

// The checks that need no authority, before a number is spent.
TResultadoNFe TEmissaoNFe::verificar(const Venda& v)
{
    TResultadoNFe r;
    r.Numero = v.numero;
    auto recusar = [&r](TPendenciaNFe p, const QString& m) {
        r.Desfecho = TDesfechoNFe::Recusada;
        r.Pendencia = p;
        r.Mensagem = m;
        return r;
    };
    const int empresa = m_config.Contexto.IDEmpresa();
    const db::Params chave = {{QStringLiteral("E"), empresa}, {QStringLiteral("V"), v.codigo}};
    // The purpose first: the authority refuses a return of goods that carries no return, and a
    // return on a note of another purpose, whatever the rest says.
    if (!v.finalidadeRecusada.isEmpty()) return recusar(TPendenciaNFe::Dados, v.finalidadeRecusada);
    if (!v.finalidade.isEmpty() && v.finalidade != u"0" && v.chaveReferenciada.isEmpty())
        return recusar(TPendenciaNFe::ChaveReferenciada, QStringLiteral("Informe a chave referenciada"));
    // A note's value is either its payment (vPag = vNF) or nothing: operations that are paid and
    // operations that are not go on notes of their own, whatever the payment form.
    if (!v.mistura.isEmpty()) return recusar(TPendenciaNFe::Dados, v.mistura);
    // An entry note the shop pays: in cash from the register, by PIX from the PIX account, or on
    // terms (its instalments are payables to the note's person, TContasPagarNFe). The shop's own
    // card or cheque has no finance row that pays it (the card receivables and the cheques are
    // the customers'): refused, said why.
    const bool aPrazo = parcelado(v.tipoPagamento);
    // The instalments of a note on terms, receivables or payables: there, and adding up to its total.
    const auto conferirParcelas = [&](int quantas, const Money& soma) -> std::optional<TResultadoNFe> {
        if (quantas == 0) return recusar(TPendenciaNFe::Parcelas, QStringLiteral("Por favor, gere as parcelas do faturamento."));
        if (soma != v.total.rounded(2))
            return recusar(TPendenciaNFe::Parcelas,
                           QStringLiteral("A soma das parcelas (R$ %1) difere do total da nota (R$ %2).\r\n"
                                          "Exclua as parcelas e gere-as novamente.")
                               .arg(soma.format(2), v.total.format(2)));
        return std::nullopt;
    };
    if (v.sentido == TSentidoDinheiroNFe::Paga && (cartao(v.tipoPagamento) || v.tipoPagamento == u"FPCHEQUE"))
        return recusar(TPendenciaNFe::Dados,
                       QStringLiteral("Nesta NF-e de entrada a loja paga o valor da nota: cartão e cheque da loja não têm "
                                      "lançamento no financeiro.\r\nUse Dinheiro (sai do caixa), PIX (sai da conta do PIX) ou "
                                      "uma forma a prazo (as parcelas vão para Contas a Pagar)."));
    // Instalments and a cheque are credit the note's customer takes: only one who may buy on
    // credit (no default consumer, an active register, his credit not blocked, also when it was
    // blocked after the instalments were made). Paid at once, the note goes to anyone.
    if (v.sentido == TSentidoDinheiroNFe::Recebe && (aPrazo || v.tipoPagamento == u"FPCHEQUE"))
        if (const QString recusa = TClienteRecord::RecusaTitulos(m_conexao, v.cliente, false); !recusa.isEmpty())
            return recusar(TPendenciaNFe::Dados, recusa);
    if (v.sentido == TSentidoDinheiroNFe::Recebe && aPrazo) {
        db::Query q(m_conexao, QStringLiteral("SELECT COUNT(*), COALESCE(SUM(VALOR), 0) FROM FIN_CTARECEBER WHERE EMPRESA = :E "
                                              "AND IDVENDA = :V AND ESPECIE IN ('CREDITOLOJA', 'FBOLETO') AND %1")
                                   .arg(TMovimentosFinanceiros::SqlParcelaPropria()));
        q.bind(QStringLiteral("E"), empresa).bind(QStringLiteral("V"), v.codigo).open();
        q.next();
        if (auto recusa = conferirParcelas(q.value(0).toInt(), q.value(1).toMoney())) return *recusa;
    } else {
        // An instalment of another payment form (or of a note whose operation carries no payment)
        // that was received stays received, and the note is not booked again on top of it: it is
        // never deleted, and the note waits until the receipt is reversed or the payment form is
        // the instalments' again.
        const auto parcelaPaga = [&](const TMovimentosFinanceiros::TParcelaPaga& p) {
            return recusar(TPendenciaNFe::Parcelas,
                           v.semPagamento()
                               ? QStringLiteral("A parcela %1 desta NF-e já foi recebida (R$ %2), mas a operação da nota não "
                                                "tem pagamento.\r\nEstorne antes o recebimento em Contas a Receber.")
                                     .arg(p.Documento, p.ValorPago.format(2))
                               : QStringLiteral("A parcela %1 desta NF-e já foi recebida (R$ %2), mas a forma de pagamento "
                                                "agora é outra: o valor recebido entraria de novo no caixa.\r\nVolte à forma "
                                                "de pagamento das parcelas, ou estorne antes o recebimento em Contas a "
                                                "Receber.")
                                     .arg(p.Documento, p.ValorPago.format(2)));
        };
        if (const auto paga = TMovimentosFinanceiros::ParcelaPaga(m_conexao, empresa, v.codigo, false)) return parcelaPaga(*paga);
        // The instalments left behind by another payment form go, whether or not the note has its
        // number already (a document refused with it): the note is owed once, as it is paid now
        // (received at another terminal meanwhile: refused as above).
        try {
            TMovimentosFinanceiros::SQLExcluirCtaReceber(m_conexao, empresa, v.codigo);
        } catch (const TErroValorInvalido&) {
            if (const auto paga = TMovimentosFinanceiros::ParcelaPaga(m_conexao, empresa, v.codigo, false))
                return parcelaPaga(*paga);
            throw;
        }
    }
    if (v.sentido == TSentidoDinheiroNFe::Paga && aPrazo) {
        // The instalments are the shop's debt to the note's person, a supplier of the register.
        if (const QString recusa = TClienteRecord::RecusaTitulos(m_conexao, v.cliente, true); !recusa.isEmpty())
            return recusar(TPendenciaNFe::Dados, recusa);
        const int quantas = TContasPagarNFe::Contar(m_conexao, empresa, v.codigo);
        if (auto recusa = conferirParcelas(quantas, quantas ? TContasPagarNFe::Somar(m_conexao, empresa, v.codigo) : Money()))
            return *recusa;
        // Owed to the person the document names, to nobody else.
        if (const QString outro = TContasPagarNFe::RecusaCredor(m_conexao, empresa, v.codigo); !outro.isEmpty())
            return recusar(TPendenciaNFe::Parcelas, outro);
    } else {
        // Payables left behind by a note that is no longer an entry on terms go; one that was paid
        // stays, and the note waits until its payment is reversed.
        const auto contaPaga = [&](const TMovimentosFinanceiros::TParcelaPaga& p) {
            return recusar(TPendenciaNFe::Parcelas,
                           QStringLiteral("A parcela %1 desta NF-e já foi paga (R$ %2), mas a nota não é mais uma entrada a "
                                          "prazo.\r\nEstorne antes o pagamento em Contas a Pagar.")
                               .arg(p.Documento, p.ValorPago.format(2)));
        };
        if (const auto paga = TContasPagarNFe::ParcelaPaga(m_conexao, empresa, v.codigo, false)) return contaPaga(*paga);
        try {
            TContasPagarNFe::Excluir(m_conexao, empresa, v.codigo);
        } catch (const TErroValorInvalido&) {
            if (const auto paga = TContasPagarNFe::ParcelaPaga(m_conexao, empresa, v.codigo, false)) return contaPaga(*paga);
            throw;
        }
    }
    if (!v.semPagamento() && cartao(v.tipoPagamento)) {
        // The brand is its position in the card brands (0 is VISA): none is null.
        if (v.bandeira < 0 || v.autorizacaoCartao.isEmpty()) {
            m_conexao.execute(QStringLiteral("UPDATE VENDAS SET CARTAO_TPINTEGRA = 1 WHERE EMPRESA = :E AND CODIGO = :V"), chave);
            return recusar(TPendenciaNFe::Cartao, QStringLiteral("Lancar tados do cartão"));
        }
    } else {
        m_conexao.execute(
            QStringLiteral("UPDATE VENDAS SET CARTAO_TPINTEGRA = NULL, CARTAO_CNPJ = NULL, CARTAO_TPBANDEIRA = NULL, "
                           "CARTAO_NUMERO_AUTORIZACAO = NULL WHERE EMPRESA = :E AND CODIGO = :V"),
            chave);
    }
    // What the posting after the authorisation needs, asked now: it must never fail then. A
    // note whose operation carries no payment books nothing: it needs none of it.
    if (!v.semPagamento() && noCaixa(v.tipoPagamento)) {
        const int caixaPagamento = caixaDoPagamento(v);
        if (caixaPagamento <= 0)
            return recusar(TPendenciaNFe::Dados,
                           v.sentido == TSentidoDinheiroNFe::Paga
                               ? QStringLiteral("A NF-e não tem caixa aberto para pagar o valor da nota.\r\n"
                                                "Abra o caixa deste terminal e transmita a nota novamente.")
                               : QStringLiteral("A NF-e não tem caixa aberto para receber o pagamento.\r\n"
                                                "Abra o caixa deste terminal e grave a nota novamente."));
        // The cash an entry note pays leaves the drawer: it must be there, as for a bleed.
        if (v.sentido == TSentidoDinheiroNFe::Paga) {
            const Money noCaixa = TSaldosFinanceiros::DinheiroCaixa(m_conexao, caixaPagamento);
            if (noCaixa < v.total.rounded(2))
                return recusar(TPendenciaNFe::Dados, semDinheiro(caixaPagamento, noCaixa, v.total.rounded(2)));
        }
    }
    if (!v.semPagamento() && v.tipoPagamento == u"FPINSTANTANEO") {
        const int conta = m_config.Contexto.Empresa.PIX_IDBANCO;
        const int existe =
            conta <= 0 ? 0
                       : m_conexao
                             .scalar(QStringLiteral("SELECT COUNT(*) FROM CONTA_CORRENTE WHERE CODIGO = :C AND EMPRESA = :E"),
                                     {{QStringLiteral("C"), conta}, {QStringLiteral("E"), empresa}})
                             .toInt();
        if (existe == 0)
            return recusar(TPendenciaNFe::Dados, QStringLiteral("A conta bancária do PIX não está configurada na empresa.\r\n"
                                                                "Informe-a nas configurações antes de transmitir."));
    }
    // The stock leaves with the authorisation: a company that refuses negative balances is told
    // now, not after the authority took the note (only of the items the note takes out).
    if (!m_config.Contexto.Empresa.PermiteEstoqueNegativo()) {
        std::map<int, Money> saidas; // what leaves, by product
        std::vector<int> ordem; // the products in the items' order
        for (const ItemEstoque& i : itensEstoque(m_conexao, v.codigo, v.finalidade, v.operacao)) {
            if (i.movimento != TMovimentoEstoqueNFe::Saida) continue;
            if (!saidas.count(i.produto)) ordem.push_back(i.produto);
            saidas[i.produto] += i.quantidade;
        }
        for (int produto : ordem) {
            db::Query q(m_conexao,
                        QStringLiteral("SELECT DESCRICAO, COALESCE(ESTOQUESALDO, 0) FROM CAD_PRODUTOS WHERE CODIGO = :P"));
            q.bind(QStringLiteral("P"), produto).open();
            if (q.next() && saidas[produto] > q.value(1).toMoney())
                return recusar(
                    TPendenciaNFe::Dados,
                    QStringLiteral("Estoque insuficiente para o produto \"%1\".\r\nDisponível: %2, na nota: %3.")
                        .arg(q.value(0).toString().trimmed(), q.value(1).toMoney().format(4), saidas[produto].format(4)));
        }
    }
    if (const QString problema = TGeradorNFe(m_conexao, empresa)
                                     .Verificar(v.codigo, v.operacao, QDateTime::currentDateTime(),
                                                std::max(v.numero, m_config.Contexto.Empresa.NFE_SEQUENCIA + 1));
        !problema.isEmpty())
        return recusar(TPendenciaNFe::Dados, problema);
    try {
        assinante();
    } catch (const std::exception& e) {
        return recusar(TPendenciaNFe::Dados,
                       QStringLiteral("A NF-e não pode ser assinada: %1\r\n"
                                      "Informe o certificado digital e a senha nas configurações da empresa.")
                           .arg(texto(e)));
    }
    r.Desfecho = TDesfechoNFe::Autorizada; // nothing refused
    return r;
}

// The key stored is asked about. True when that settles the call (r holds the result): the
// authority holds a document of it (adopted, closed and booked or denied), or did not answer
// (the invoice stays pending, read-only). False when a new document may follow: aChaveLivre
// then says whether the authority holds none under that key ("not found", 217), which also
// opens the invoice to changes.
bool TEmissaoNFe::perguntar(const Venda& v, TResultadoNFe& r, bool& aChaveLivre)
{
    status(QStringLiteral("Verificando situação da NF-e nº %1...").arg(v.numero));
    const QueryResult q = m_cliente->query(v.chave);
    r.Numero = v.numero;
    r.Chave = v.chave;
    if (!q.answered()) {
        r.Desfecho = TDesfechoNFe::Pendente;
        r.Mensagem = QStringLiteral("A SEFAZ não respondeu à consulta da NF-e nº %1: %2\r\n"
                                    "A nota continua pendente com o seu número e chave; transmita-a novamente mais tarde.")
                         .arg(v.numero)
                         .arg(q.error);
        m_conexao.execute(QStringLiteral("UPDATE VENDAS SET NFE_SITUACAOSEFAZ = :M WHERE CODIGO = :V"),
                          {{QStringLiteral("M"), q.error.left(500)}, {QStringLiteral("V"), v.codigo}});
        return true;
    }
    if (!q.protocol.isNull() && comProtocolo(q.protocol.cStat) && !q.cancelled()) {
        adotar(v, v.chave, q.protocol, r);
        return true;
    }
    aChaveLivre = q.cStat == kNaoConsta;
    if (aChaveLivre)
        m_conexao.execute(QStringLiteral("UPDATE VENDAS SET NFE_SITUACAOCODIGO = :C, NFE_SITUACAOSEFAZ = :M, "
                                         "NFE_TRANSMITIDO = 'NAO' WHERE CODIGO = :V AND NFE_CHAVEACESSO = :K"),
                          {{QStringLiteral("C"), QString::number(q.cStat)},
                           {QStringLiteral("M"), q.xMotivo.left(500)},
                           {QStringLiteral("V"), v.codigo},
                           {QStringLiteral("K"), v.chave}});
    return false;
}

// The number: drawn and stored in one posting, once, on the invoice's locked row. False when
// another terminal numbered it meanwhile (it is transmitting it): aNumero then holds that
// terminal's number and nothing was drawn.
bool TEmissaoNFe::numerar(const Venda& v, int& aNumero)
{
    status(QStringLiteral("Gerando numeração da NF-e..."));
    const int empresa = m_config.Contexto.IDEmpresa();
    const db::Params chave = {{QStringLiteral("E"), empresa}, {QStringLiteral("V"), v.codigo}};
    db::TransactionGuard posting(m_conexao);
    db::Query q(m_conexao, QStringLiteral("SELECT COALESCE(NUMERO_NOTAFISCAL, 0) FROM VENDAS "
                                          "WHERE EMPRESA = :E AND CODIGO = :V WITH LOCK"));
    q.bind(chave);
    db::retryOnUpdateConflict([&] { q.exec(); });
    if (!q.hasRow()) throw InvalidOperation(QStringLiteral("Venda não encontrada!"));
    aNumero = q.value(0).toInt();
    q.close();
    if (aNumero > 0) return false;
    aNumero = TConsultas::GetNumeroNFe(m_conexao, empresa);
    const QDateTime agora = QDateTime::currentDateTime();
    // Only a note still without a number takes it: never a number over another.
    const qint64 n = m_conexao.execute(
        QStringLiteral("UPDATE VENDAS SET NUMERO_NOTAFISCAL = :N, EMISSAO = :D, DATA_ENTRADASAIDA = :D, HORA = :H, "
                       "DATA_ATUALIZACAO = CURRENT_TIMESTAMP WHERE EMPRESA = :E AND CODIGO = :V "
                       "AND COALESCE(NUMERO_NOTAFISCAL, 0) = 0"),
        {{QStringLiteral("N"), aNumero},
         {QStringLiteral("D"), agora.date()},
         {QStringLiteral("H"), agora.time()},
         {QStringLiteral("E"), empresa},
         {QStringLiteral("V"), v.codigo}});
    if (n != 1)
        throw InvalidOperation(QStringLiteral("A NF-e foi numerada por outro terminal: o número %1 não foi usado.").arg(aNumero));
    // The receivables (an entry note's payables) carry the invoice's number from now on.
    m_conexao.execute(
        QStringLiteral("UPDATE FIN_CTARECEBER SET NOTAFISCAL = :N WHERE EMPRESA = :E AND IDVENDA = :V"),
        {{QStringLiteral("N"), QString::number(aNumero)}, {QStringLiteral("E"), empresa}, {QStringLiteral("V"), v.codigo}});
    m_conexao.execute(
        QStringLiteral("UPDATE FIN_CTAPAGAR SET NOTAFISCAL = :N WHERE EMPRESA = :E AND ID_VENDA = :V"),
        {{QStringLiteral("N"), QString::number(aNumero)}, {QStringLiteral("E"), empresa}, {QStringLiteral("V"), v.codigo}});
    if (AntesDeConfirmarNumeracao) AntesDeConfirmarNumeracao();
    posting.commit();
    return true;
}

TResultadoNFe TEmissaoNFe::enviar(const Venda& venda, TFormaEmissaoNFe aForma, bool aChaveLivre, int aTpEmisChave)
{
    Venda v = venda;
    TResultadoNFe r;
    r.Chave = v.chave;
    const int empresa = m_config.Contexto.IDEmpresa();
    if (v.numero <= 0 && !numerar(v, v.numero)) {
        r.Numero = v.numero;
        r.Desfecho = TDesfechoNFe::Recusada;
        r.Mensagem = outroTerminal(v.numero);
        return r;
    }
    r.Numero = v.numero;

    TContingenciaNFe contingencia;
    if (!escolherEmissao(v, aForma, aChaveLivre, aTpEmisChave, contingencia, r)) return r;

    // The document is built from the rows and its key stored on the invoice's locked row, in
    // one posting: a change of the items either lands before (and is in the document) or is
    // refused after (the key makes the invoice read-only until its fate is known).
    fiscal::SignedDocument s;
    {
        db::TransactionGuard posting(m_conexao);
        db::Query q(m_conexao, QStringLiteral("SELECT STATUS, NFE_CHAVEACESSO, COALESCE(NUMERO_NOTAFISCAL, 0) FROM VENDAS "
                                              "WHERE CODIGO = :V WITH LOCK"));
        q.bind(QStringLiteral("V"), v.codigo);
        db::retryOnUpdateConflict([&] { q.exec(); });
        if (!q.hasRow() || q.value(0).toString().trimmed().toUpper() != u"ABERTO" || q.value(1).toString().trimmed() != v.chave
            || q.value(2).toInt() != v.numero) {
            r.Desfecho = TDesfechoNFe::Recusada;
            r.Mensagem = outroTerminal(v.numero);
            return r;
        }
        q.close();
        status(QStringLiteral("Gerando NF-e nº %1...").arg(v.numero));
        fiscal::NFe doc = TGeradorNFe(m_conexao, empresa).Gerar(v.codigo, v.operacao, QDateTime::currentDateTime(), contingencia);
        status(QStringLiteral("Assinando e validando a NF-e nº %1...").arg(v.numero));
        s = fiscal::DocumentSigner::sign(doc, assinante());
        // The key is the invoice's before the document leaves: whatever happens next, the next
        // attempt asks the authority about this one; its situation "1" with a key is a document
        // whose fate is not known.
        m_conexao.execute(QStringLiteral("UPDATE VENDAS SET NFE_CHAVEACESSO = :K, NFE_ASSINADO = 'SIM', NFE_VALIDADO = 'SIM', "
                                         "NFE_SITUACAOCODIGO = '1' WHERE CODIGO = :V"),
                          {{QStringLiteral("K"), s.accessKey}, {QStringLiteral("V"), v.codigo}});
        posting.commit();
    }
    r.Chave = s.accessKey;

    const AuthorisationResult a = m_cliente->authorise(s.xml, TConsultas::GerarLoteNFe());
    if (a.authorised() || a.denied()) {
        const QString arquivo =
            a.nfeProcFile.isEmpty()
                ? fiscal::ws::saveDocument(m_config.WebServices.saveDir, s.accessKey + QStringLiteral("-procNFe.xml"), a.nfeProc)
                : a.nfeProcFile;
        return concluir(v, s.accessKey, a.protocol, arquivo);
    }
    if (a.answered()) {
        r.Codigo = a.cStat;
        r.Motivo = a.xMotivo;
        // 204, or a protocol for an earlier document of this key: the one the authority holds.
        if (a.duplicate && a.lookup.answered() && comProtocolo(a.lookup.protocol.cStat)) {
            adotar(v, s.accessKey, a.lookup.protocol, r);
            return r;
        }
        if (!a.protocol.isNull() && comProtocolo(a.protocol.cStat)) {
            adotar(v, s.accessKey, a.protocol, r);
            return r;
        }
        // 539: the number is at the authority under another key; ours when we saved it.
        if (a.cStat == 539) {
            const QString outra = fiscal::ws::keyInReason(a.xMotivo);
            if (!outra.isEmpty() && outra != s.accessKey) {
                const QueryResult q = m_cliente->query(outra);
                if (q.answered() && !q.protocol.isNull() && comProtocolo(q.protocol.cStat)
                    && !fiscal::ws::savedSignedDocument(m_config.WebServices.saveDir, outra, q.protocol.digVal).isEmpty()) {
                    adotar(v, outra, q.protocol, r);
                    return r;
                }
            }
        }
        m_conexao.execute(QStringLiteral("UPDATE VENDAS SET NFE_SITUACAOCODIGO = :C, NFE_SITUACAOSEFAZ = :M, "
                                         "NFE_TRANSMITIDO = 'NAO' WHERE CODIGO = :V"),
                          {{QStringLiteral("C"), QString::number(a.cStat)},
                           {QStringLiteral("M"), a.xMotivo.left(500)},
                           {QStringLiteral("V"), v.codigo}});
        r.Desfecho = TDesfechoNFe::Rejeitada;
        r.Mensagem = QStringLiteral("A SEFAZ rejeitou a NF-e nº %1:\r\n%2 - %3\r\n\r\n"
                                    "A nota continua aberta com o seu número: corrija-a e transmita novamente.")
                         .arg(v.numero)
                         .arg(a.cStat)
                         .arg(a.xMotivo);
        return r;
    }
    // No answer, and the look-up by the key settled nothing.
    m_conexao.execute(QStringLiteral("UPDATE VENDAS SET NFE_SITUACAOSEFAZ = :M, NFE_TRANSMITIDO = 'NAO' WHERE CODIGO = :V"),
                      {{QStringLiteral("M"), a.error.left(500)}, {QStringLiteral("V"), v.codigo}});
    r.Desfecho = TDesfechoNFe::Pendente;
    r.Mensagem = QStringLiteral("Não foi possível falar com a SEFAZ: %1\r\n\r\n"
                                "A NF-e nº %2 continua pendente com o seu número e o documento assinado. "
                                "Transmita-a novamente pela lista de NF-e quando a conexão voltar.")
                     .arg(a.error)
                     .arg(v.numero);
    return r;
}

// Where the new document goes. Normal: the state's authoriser, unless its status service does
// not answer or reports itself stopped; then nothing is sent, the invoice stays pending and,
// when it is stopped and the key is free, the result offers the virtual authoriser.
// ContingenciaSVC: the virtual authoriser, when it is in operation and the key is free. A
// document already sent to the virtual authoriser without a settled answer goes there again
// under its key. False: r holds the pending result.
bool TEmissaoNFe::escolherEmissao(const Venda& v, TFormaEmissaoNFe aForma, bool aChaveLivre, int aTpEmisChave,
                                  TContingenciaNFe& aContingencia, TResultadoNFe& r)
{
    const QString uf = m_cliente->settings().uf.toUpper();
    const int svc = m_cliente->table().svcEmissionType(uf);
    const QString autorizador = svc ? m_cliente->table().authorizer(uf, 55, svc) : QString();
    auto pendente = [&](const QString& m, const QString& situacao) {
        r.Desfecho = TDesfechoNFe::Pendente;
        r.Mensagem = m;
        if (!situacao.isEmpty())
            m_conexao.execute(QStringLiteral("UPDATE VENDAS SET NFE_SITUACAOSEFAZ = :M WHERE CODIGO = :V"),
                              {{QStringLiteral("M"), situacao.left(500)}, {QStringLiteral("V"), v.codigo}});
        return false;
    };
    auto emContingencia = [&](int aTpEmis) {
        aContingencia.TipoEmissao = aTpEmis;
        aContingencia.Inicio = QDateTime::currentDateTime();
        aContingencia.Justificativa =
            QStringLiteral("SEFAZ %1 com o serviço de autorização paralisado; NF-e emitida no %2.").arg(uf, autorizador);
        return true;
    };

    const bool chaveSvc = aTpEmisChave == 6 || aTpEmisChave == 7;
    if (aForma == TFormaEmissaoNFe::ContingenciaSVC) {
        if (!svc) return pendente(QStringLiteral("A UF %1 não tem autorizador virtual de contingência (SVC).").arg(uf), {});
        if (!aChaveLivre && aTpEmisChave != svc)
            return pendente(
                QStringLiteral("A NF-e nº %1 já foi enviada à SEFAZ com a chave %2 e a SEFAZ ainda não disse se a recebeu.\r\n"
                               "Ela só pode ir para a contingência (%3) depois dessa resposta: transmita-a novamente "
                               "quando a SEFAZ voltar.")
                    .arg(v.numero)
                    .arg(v.chave, autorizador),
                {});
        const fiscal::ws::StatusResult st = m_cliente->status(svc);
        if (!st.inOperation()) {
            const QString motivo = st.answered() ? QStringLiteral("%1 - %2").arg(st.cStat).arg(st.xMotivo) : st.error;
            return pendente(QStringLiteral("O %1 não está em operação: %2\r\n\r\n"
                                           "A NF-e nº %3 continua pendente com o seu número; transmita-a novamente mais tarde.")
                                .arg(autorizador, motivo)
                                .arg(v.numero),
                            motivo);
        }
        return emContingencia(svc);
    }
    // Sent to the virtual authoriser before, with no settled answer: there again, same key.
    if (chaveSvc && !aChaveLivre) return emContingencia(aTpEmisChave);

    const fiscal::ws::StatusResult st = m_cliente->status();
    if (st.answered() && (st.cStat == kParalisado || st.cStat == kParalisadoSemPrevisao)) {
        const QString motivo = QStringLiteral("%1 - %2").arg(st.cStat).arg(st.xMotivo);
        QString m = QStringLiteral("A SEFAZ %1 informa que o serviço de autorização está fora de operação:\r\n%2\r\n\r\n"
                                   "Nada foi enviado. A NF-e nº %3 continua pendente com o seu número.")
                        .arg(uf, motivo)
                        .arg(v.numero);
        if (svc && aChaveLivre) {
            r.TipoEmissaoSVC = svc;
            r.AutorizadorSVC = autorizador;
            m += QStringLiteral("\r\nEla pode ser emitida agora em contingência pelo %1.").arg(autorizador);
        } else {
            m += QStringLiteral("\r\nTransmita-a novamente quando a SEFAZ voltar.");
        }
        return pendente(m, motivo);
    }
    // No answer to a status request: the authority cannot be reached now, and the document
    // would only wait for a time-out of its own. Nothing is sent.
    if (!st.answered())
        return pendente(QStringLiteral("Não foi possível falar com a SEFAZ: %1\r\n\r\n"
                                       "Nada foi enviado. A NF-e nº %2 continua pendente com o seu número. "
                                       "Transmita-a novamente pela lista de NF-e quando a conexão voltar.")
                            .arg(st.error)
                            .arg(v.numero),
                        st.error);
    return true;
}

// The authority holds that key with a protocol: the document of it we saved becomes the
// invoice's.
bool TEmissaoNFe::adotar(const Venda& v, const QString& aChave, const Protocol& aProt, TResultadoNFe& r)
{
    const fiscal::ws::AdoptedDocument d = fiscal::ws::adoptSavedDocument(m_config.WebServices.saveDir, aChave, aProt);
    if (d.isNull()) {
        r.Desfecho = TDesfechoNFe::Falha;
        r.Chave = aChave;
        r.Mensagem =
            QStringLiteral("A NF-e %1 consta na SEFAZ (protocolo %2), mas o documento assinado não foi encontrado em %3.")
                .arg(aChave, aProt.nProt, m_config.WebServices.saveDir);
        return false;
    }
    r = concluir(v, aChave, aProt, d.file);
    return true;
}

// The result stored and, when authorised, the invoice closed and booked: one posting.
TResultadoNFe TEmissaoNFe::concluir(const Venda& v, const QString& aChave, const Protocol& aProt, const QString& aArquivo)
{
    TResultadoNFe r;
    r.Numero = v.numero;
    r.Chave = aChave;
    r.Codigo = aProt.cStat;
    r.Motivo = aProt.xMotivo;
    r.Protocolo = aProt.nProt;
    r.Arquivo = aArquivo;
    const bool autorizada = fiscal::ws::isAuthorisedStatus(aProt.cStat);
    status(autorizada ? QStringLiteral("NF-e autorizada! Gravando o retorno...")
                      : QStringLiteral("Uso denegado. Gravando o retorno..."));
    const int empresa = m_config.Contexto.IDEmpresa();
    TMovimentosEstoque movimentos;
    try {
        db::TransactionGuard posting(m_conexao);
        const QString atual = m_conexao
                                  .scalar(QStringLiteral("SELECT STATUS FROM VENDAS WHERE CODIGO = :V WITH LOCK"),
                                          {{QStringLiteral("V"), v.codigo}})
                                  .toString()
                                  .trimmed()
                                  .toUpper();
        if (atual == kFechado || atual == kDenegado) {
            // Another attempt closed it meanwhile.
            posting.commit();
            r.JaFechada = true;
            r.Desfecho = atual == kFechado ? TDesfechoNFe::Autorizada : TDesfechoNFe::Denegada;
            return r;
        }
        QString serie;
        try {
            serie = assinante().certificate().serialNumber();
        } catch (const std::exception& e) {
            // A note finished without the certificate at hand (the list's opening, a token
            // pulled out since it was sent): recorded without the serial, and the log says why.
            if (m_config.Contexto.Log) {
                TEventoLog l;
                l.Usuario = m_config.Contexto.Usuario;
                l.Modulo = QStringLiteral("Nota Fiscal");
                l.Acao = QStringLiteral("NFE_CERTIFICADO_SERIE");
                l.Detalhes = QStringLiteral("NF-e nº %1, chave %2: o número de série do certificado não foi gravado: %3")
                                 .arg(v.numero)
                                 .arg(aChave, texto(e));
                l.Nivel = TNivelLog::nlWarn;
                m_config.Contexto.Log(l);
            }
        }
        m_conexao.execute(QStringLiteral("UPDATE VENDAS SET NFE_ARQUIVO = :A, NFE_CHAVEACESSO = :K, NFE_VALIDADO = 'SIM', "
                                         "NFE_ASSINADO = 'SIM', NFE_RECIBO = :P, NFE_PROTOCOLOUSO = :P, NFE_SITUACAOSEFAZ = :M, "
                                         "NFE_SITUACAOCODIGO = :C, NFE_CERTIFICADO = :S, NFE_TRANSMITIDO = :T, STATUS = :ST, "
                                         "DATA_ATUALIZACAO = CURRENT_TIMESTAMP WHERE CODIGO = :V"),
                          {{QStringLiteral("A"), aArquivo},
                           {QStringLiteral("K"), aChave},
                           {QStringLiteral("P"), aProt.nProt},
                           {QStringLiteral("M"), aProt.xMotivo.left(500)},
                           {QStringLiteral("C"), QString::number(aProt.cStat)},
                           {QStringLiteral("S"), serie.left(60)},
                           {QStringLiteral("T"), autorizada ? QStringLiteral("SIM") : QStringLiteral("NAO")},
                           {QStringLiteral("ST"), autorizada ? QStringLiteral("TRANSMITIDO") : kDenegado},
                           {QStringLiteral("V"), v.codigo}});
        if (autorizada) {
            TItensVenda itens(m_conexao, m_config.Contexto);
            if (v.cliente > 0) itens.prcRegistrarUltimaVenda(v.cliente, QStringLiteral("NFE"));
            movimentos = baixarEstoque(v);
            lancarPagamento(v);
            m_conexao.execute(QStringLiteral("EXECUTE PROCEDURE SPNFE_PROCESSAR(:E, :V, 'FECHAR')"),
                              {{QStringLiteral("E"), empresa}, {QStringLiteral("V"), v.codigo}});
        } else {
            // A note whose use was denied documents no sale and no purchase: its titles still
            // owed are cancelled as the note's cancellation cancels them (a paid one stays as it
            // is; a receipt being written is waited for under the receivables' locks, then seen).
            TMovimentosFinanceiros::ParcelaPaga(m_conexao, empresa, v.codigo, true);
            TMovimentosFinanceiros::CancelarParcelasAbertas(m_conexao, empresa, v.codigo);
            TContasPagarNFe::CancelarAbertas(m_conexao, empresa, v.codigo);
        }
        if (AntesDeConfirmarConclusao) AntesDeConfirmarConclusao();
        posting.commit();
    } catch (const std::exception& e) {
        if (!autorizada) throw;
        // The authority authorised the document, saved with its protocol: nothing of it is
        // lost, the posting is only owed. The next attempt (F3, the list's resend) asks by the
        // key and adopts it; the list's opening finishes it from the saved document.
        if (m_config.Contexto.Log) {
            TEventoLog l;
            l.Usuario = m_config.Contexto.Usuario;
            l.Modulo = QStringLiteral("Nota Fiscal");
            l.Formulario = QStringLiteral("TFrmCadNFe");
            l.Acao = QStringLiteral("NFE_AUTORIZADA_SEM_REGISTRO");
            l.Detalhes =
                QStringLiteral("NF-e nº %1, chave %2, protocolo %3: %4").arg(v.numero).arg(aChave, aProt.nProt, texto(e));
            l.Nivel = TNivelLog::nlError;
            m_config.Contexto.Log(l);
        }
        r.Desfecho = TDesfechoNFe::Pendente;
        r.Mensagem =
            QStringLiteral("A NF-e nº %1 foi autorizada pela SEFAZ (protocolo %2), mas o registro da autorização no sistema "
                           "não foi concluído: %3\r\n\r\nNada foi perdido: a nota será concluída (estoque, pagamento e "
                           "fechamento) na próxima transmissão (F3) ou ao abrir a lista de NF-e.")
                .arg(v.numero)
                .arg(aProt.nProt, texto(e));
        return r;
    }
    r.Desfecho = autorizada ? TDesfechoNFe::Autorizada : TDesfechoNFe::Denegada;
    const QString estoque = movimentos.saidas > 0     ? QStringLiteral("Os itens foram baixados do estoque.")
                            : movimentos.entradas > 0 ? QStringLiteral("Os itens entraram no estoque.")
                                                      : QStringLiteral("A operação da nota não movimenta o estoque.");
    r.Mensagem = autorizada ? QStringLiteral("NF-e nº %1 autorizada. Protocolo: %2\r\n%3").arg(v.numero).arg(aProt.nProt, estoque)
                            : QStringLiteral("O uso da NF-e nº %1 foi denegado pela SEFAZ: %2 - %3\r\n"
                                             "O número foi usado e nenhum valor foi lançado.")
                                  .arg(v.numero)
                                  .arg(aProt.cStat)
                                  .arg(aProt.xMotivo);
    return r;
}

// The note's goods move as its operation says (TTabelaCFOP::MovimentoEmissao): out of the
// stock, into it, or not at all (a complementary or adjustment note, a "simples faturamento",
// a remittance that stays the shop's...). The authority authorised the note, so the balance
// follows even below zero (the checks before the number refused a note without the stock,
// for a company that refuses negative balances; another terminal may have sold it since).
// Each row is one MOV_ESTOQUE of the note's document (kDocumentoSaida, kDocumentoEntrada),
// which the cancellation undoes one by one.
TEmissaoNFe::TMovimentosEstoque TEmissaoNFe::baixarEstoque(const Venda& v)
{
    TMovimentosEstoque feitos;
    const bool devolucao = v.finalidade == u"3";
    TEstoqueController controle(m_conexao, true, true, m_config.Contexto.IDEmpresa());
    for (const ItemEstoque& i : itensEstoque(m_conexao, v.codigo, v.finalidade, v.operacao)) {
        if (i.movimento == TMovimentoEstoqueNFe::Nenhum || i.quantidade <= Money()) continue;
        const bool saida = i.movimento == TMovimentoEstoqueNFe::Saida;
        TMovimentacaoEstoque m;
        m.ProdutoID = i.produto;
        m.Quantidade = i.quantidade;
        m.TipoMovimento = saida ? TTipoMovimento::tmSaida : TTipoMovimento::tmEntrada;
        m.SubtipoMovimento = devolucao ? TSubtipoMovimento::stDevolucao
                             : saida   ? TSubtipoMovimento::stVenda
                                       : TSubtipoMovimento::stCompra;
        m.ValorUnitario = i.unitario;
        m.Documento = QString::fromLatin1(saida ? kDocumentoSaida : kDocumentoEntrada);
        m.NumeroDocumento = QString::number(v.codigo);
        m.Observacao = QStringLiteral("NF-e nº %1").arg(v.numero);
        m.UsuarioID = m_config.Contexto.Usuario;
        m.LocalEstoque = QStringLiteral("LOJA");
        m.OrigemMovimento = TOrigemMovimento::omVenda;
        m.ReferenciaID = v.codigo;
        controle.MovimentarEstoque(m);
        ++(saida ? feitos.saidas : feitos.entradas);
    }
    return feitos;
}

// The payment as the note's operation moves it (TDinheiroNFe): a sale's into the cash register
// or the PIX bank account (store credit and bank slips are receivables already), an entry
// note's out of the register's cash or the PIX account (on terms, its payables already); an
// operation that carries no payment books nothing. The register is the note's own while it is
// open, else the issuer's open one (the note is moved to it): a closed register is never written.
void TEmissaoNFe::lancarPagamento(const Venda& v)
{
    if (v.formaPagamento <= 0 || v.total <= Money() || v.semPagamento()) return;
    const bool paga = v.sentido == TSentidoDinheiroNFe::Paga;
    const TDadosEmpresa& e = m_config.Contexto.Empresa;
    const QString historico = QStringLiteral("ORIGEM: NFE | CÓDIGO DA VENDA: ") + QString::number(v.codigo);
    const int plano = paga ? e.PLA_CONTAS_FORNECEDOR : e.PLA_CONTAS_VENDASPADRAO;
    if (v.tipoPagamento == u"FPINSTANTANEO") {
        TMovimentoBanco b;
        b.Empresa = e.EMPRESA;
        b.Vencimento = QDate::currentDate();
        (paga ? b.Debito : b.Credito) = v.total;
        b.Efetivado = QStringLiteral("SIM");
        b.PlanoConta = plano;
        b.DC = paga ? QStringLiteral("DEBITO") : QStringLiteral("CREDITO");
        b.Historico = paga ? TEstornoVenda::HistoricoPagamentoPixNFe(v.codigo) : HistoricoPix(v.codigo);
        b.Documento = QString::number(v.numero);
        b.Terminal = m_config.Contexto.Terminal;
        b.Conta = e.PIX_IDBANCO;
        b.Operador = m_config.Contexto.Usuario;
        b.Venda = v.codigo;
        TMovimentosFinanceiros::SQLInserirValorBanco(m_conexao, b);
        return;
    }
    QString tipo, especie;
    if (v.tipoPagamento == u"FPDINHEIRO") {
        tipo = paga ? QStringLiteral("PAGAMENTO") : QStringLiteral("A VISTA");
        especie = QStringLiteral("DINHEIRO");
    } else if (paga) {
        // On terms the instalments are the note's payables already; a card or a cheque was
        // refused before the number (verificar).
        return;
    } else if (v.tipoPagamento == u"FPCARTAODEBITO") {
        tipo = QStringLiteral("CARTÃO DÉBITO");
        especie = QStringLiteral("C-DEBITO");
    } else if (v.tipoPagamento == u"FPCARTAOCREDITO") {
        tipo = QStringLiteral("CARTÃO CRÉDITO");
        especie = QStringLiteral("C-CREDITO");
    } else if (v.tipoPagamento == u"FPCHEQUE") {
        tipo = QStringLiteral("CHEQUE");
        especie = QStringLiteral("CHEQUE");
    } else {
        return;
    }
    const int empresa = m_config.Contexto.IDEmpresa();
    const int caixa = caixaDoPagamento(v);
    if (caixa <= 0)
        throw TErroCaixa(QStringLiteral("O caixa %1 da NF-e foi fechado e não há caixa aberto para %2 neste terminal (%3).\r\n"
                                        "Abra o caixa e transmita a nota novamente.")
                             .arg(v.caixa)
                             .arg(m_config.Contexto.NomeUsuario, m_config.Contexto.Terminal),
                         QStringLiteral("Caixa fechado"));
    // Taken as a bleed takes it: its closing waits for this posting.
    TSaldosFinanceiros::BloquearCaixaAberto(m_conexao, empresa, caixa);
    if (paga) {
        const Money noCaixa = TSaldosFinanceiros::DinheiroCaixa(m_conexao, caixa);
        if (noCaixa < v.total.rounded(2))
            throw TErroCaixa(semDinheiro(caixa, noCaixa, v.total.rounded(2)), QStringLiteral("Saldo insuficiente"));
    }
    if (caixa != v.caixa)
        m_conexao.execute(QStringLiteral("UPDATE VENDAS SET ID_CAIXA = :C WHERE CODIGO = :V"),
                          {{QStringLiteral("C"), caixa}, {QStringLiteral("V"), v.codigo}});
    TMovimentoCaixa m;
    m.Empresa = e.EMPRESA;
    m.Venda = v.codigo;
    m.NotaFiscal = v.numero;
    m.Cliente = v.cliente;
    m.Terminal = m_config.Contexto.Terminal;
    m.Operador = m_config.Contexto.Usuario;
    (paga ? m.Debito : m.Credito) = v.total;
    m.Especie = especie;
    m.Efetivado = QStringLiteral("SIM");
    m.PlanoConta = plano;
    m.TipoMovimento = tipo;
    m.DC = paga ? QStringLiteral("DEBITO") : QStringLiteral("CREDITO");
    m.Historico = historico + QStringLiteral(" | TIPO DE MOVIMENTAÇÃO: ") + tipo;
    m.Bandeira = std::max(v.bandeira, 0);
    m.Caixa = caixa;
    m.FormaPagamento = v.formaPagamento;
    TMovimentosFinanceiros::SQLInserirControleCaixa(m_conexao, m);
}

QString TEmissaoNFe::HistoricoPix(int aVenda)
{
    return TEstornoVenda::HistoricoPixNFe(aVenda);
}

std::vector<int> TEmissaoNFe::Pendentes() const
{
    std::vector<int> v;
    db::Query q(m_conexao,
                QStringLiteral("SELECT CODIGO FROM VENDAS WHERE EMPRESA = :E AND TIPO_NF = 'NFE' AND STATUS = 'ABERTO' "
                               "AND COALESCE(NUMERO_NOTAFISCAL, 0) > 0 ORDER BY NUMERO_NOTAFISCAL"));
    q.bind(QStringLiteral("E"), m_config.Contexto.IDEmpresa()).open();
    while (q.next()) v.push_back(q.value(0).toInt());
    return v;
}

std::vector<TResultadoNFe> TEmissaoNFe::EnviarPendentes()
{
    std::vector<TResultadoNFe> resultados;
    for (int venda : Pendentes()) {
        resultados.push_back(Emitir(venda));
        if (resultados.back().Desfecho == TDesfechoNFe::Pendente) break;
    }
    return resultados;
}

std::vector<TResultadoNFe> TEmissaoNFe::ConcluirAutorizadas()
{
    std::vector<TResultadoNFe> resultados;
    const QString pasta = m_config.WebServices.saveDir;
    if (pasta.isEmpty()) return resultados;
    for (int venda : Pendentes()) {
        try {
            const Venda v = ler(venda);
            if (v.chave.size() != 44) continue;
            const QDir dir(pasta);
            for (const QString& nome : dir.entryList({v.chave + QStringLiteral("-procNFe*.xml")}, QDir::Files, QDir::Name)) {
                QFile f(dir.filePath(nome));
                if (!f.open(QIODevice::ReadOnly)) continue;
                QString erro;
                const fiscal::ws::xml::Doc d = fiscal::ws::xml::parseUntrusted(f.readAll(), &erro);
                xmlNode* raiz = d.root();
                xmlNode* prot = raiz ? fiscal::ws::xml::find(raiz, "protNFe") : nullptr;
                xmlNode* inf = prot ? fiscal::ws::xml::child(prot, "infProt") : nullptr;
                if (!inf || fiscal::ws::xml::childText(inf, "chNFe") != v.chave) continue;
                Protocol p;
                p.tpAmb = fiscal::ws::xml::childInt(inf, "tpAmb");
                p.verAplic = fiscal::ws::xml::childText(inf, "verAplic");
                p.chNFe = v.chave;
                p.dhRecbto = fiscal::ws::xml::childText(inf, "dhRecbto");
                p.nProt = fiscal::ws::xml::childText(inf, "nProt");
                p.digVal = fiscal::ws::xml::childText(inf, "digVal");
                p.cStat = fiscal::ws::xml::childInt(inf, "cStat");
                p.xMotivo = fiscal::ws::xml::childText(inf, "xMotivo");
                p.xml = fiscal::ws::xml::serialise(prot);
                if (!fiscal::ws::isAuthorisedStatus(p.cStat) || p.nProt.isEmpty()) continue;
                TResultadoNFe r = concluir(v, v.chave, p, f.fileName());
                r.Venda = venda;
                if (r.Desfecho == TDesfechoNFe::Autorizada) resultados.push_back(r);
                break;
            }
        } catch (const std::exception& e) {
            if (m_config.Contexto.Log) {
                TEventoLog l;
                l.Usuario = m_config.Contexto.Usuario;
                l.Modulo = QStringLiteral("Nota Fiscal");
                l.Acao = QStringLiteral("NFE_CONCLUIR_AUTORIZADA");
                l.Detalhes = QStringLiteral("Venda %1: %2").arg(venda).arg(texto(e));
                l.Nivel = TNivelLog::nlError;
                m_config.Contexto.Log(l);
            }
        }
    }
    return resultados;
}
