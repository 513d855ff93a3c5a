/*
 * Takes a sale whose payments are stored and brings it to an outcome: first the NFC-e or the
 * printed receipt, then the posting of the payments, then, for a fiscal sale, the e-mails and the
 * cash drawer. Concluir drives these steps, and the order matters: until the document or receipt
 * step has passed, a refusal returns early and no payment is posted. After it the outcome is
 * fixed, and the failures caught there only add texts to the result. The configuration is gathered
 * beforehand by DoModulo, and the result turns its own failures into message boxes through
 * AvisosFalhas. RegistrarPagamentos can also be called alone to repeat a posting that failed.
 */
#include "pos/TConclusaoVendaPDV.h"

#include "domain/TEmailVendaPDV.h"
#include "domain/TSituacaoVenda.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/devices/ReceiptPrinter.h"
#include "pos/TModuloPDV.h"
#include "pos/TRegistraPgtPDV.h"
#include "pos/TTextosPDV.h"

using namespace zorv;

QString TituloDesfecho(TDesfechoVenda aDesfecho)
{
    switch (aDesfecho) {
    case TDesfechoVenda::Concluida: return {};
    case TDesfechoVenda::VendaNaoEncontrada: return QStringLiteral("Erro na Venda");
    case TDesfechoVenda::DocumentoRecusado: return QStringLiteral("Atenção");
    case TDesfechoVenda::SemNumeracao: return QStringLiteral("Erro de Numeração Fiscal");
    case TDesfechoVenda::SemCertificado: return QStringLiteral("Certificado digital");
    case TDesfechoVenda::Pendente: return QStringLiteral("Venda Não Concluída");
    case TDesfechoVenda::PagamentoInsuficiente: return QStringLiteral("Pendência no Pagamento");
    case TDesfechoVenda::Falha: return QStringLiteral("Erro");
    }
    // Reached only by a value outside the enumerators, since every case above returns. With no
    // default label, a compiler can still warn when a new outcome is added without a title.
    return QStringLiteral("Erro");
}

// Builds the boxes from the failures sorted by kind; Falhas, the flat list for the log, is not
// read, and neither is ErroImpressao. Example: a failed posting on a sale with PIX, two mail
// errors and a drawer error give 2 + 2 + 1 = 5 boxes, in that order.
std::vector<TAvisoConclusao> TResultadoConclusao::AvisosFalhas() const
{
    std::vector<TAvisoConclusao> avisos;
    const QString registro = QStringLiteral("Erro de Registro");
    const QString motivo = ErroRegistro.isEmpty() ? QString() : QStringLiteral("\r\r") + ErroRegistro;
    if (!ErroRegistro.isEmpty()) {
        avisos.push_back({registro, QStringLiteral("Falha ao registrar movimentação de caixa. Verifique os logs.") + motivo});
        // Nested on purpose: RegistroComPIX means something only when the posting failed. Both
        // boxes carry the same reason because cash and PIX are posted by the same call.
        if (RegistroComPIX)
            avisos.push_back({registro, QStringLiteral("Falha ao registrar pagamento via PIX. Verifique os logs.") + motivo});
    }
    for (const QString& e : ErrosEmail) avisos.push_back({QStringLiteral("EMAIL"), e});
    if (!OutrasFalhas.isEmpty())
        avisos.push_back({QStringLiteral("Erro Crítico"),
                          QStringLiteral("Ocorreu um erro nas etapas finais da venda.\r Verifique os logs para detalhes.\r\r")
                              + OutrasFalhas.join(QStringLiteral("\r"))});
    return avisos;
}

// The company comes from two places: aContexto.Empresa goes into the NFC-e settings, while the
// account plan, the PIX bank and the mail data come from the module's own company. The caller has
// to pass a context that belongs to the module's company.
TConfigConclusao TConfigConclusao::DoModulo(const TModuloPDV& aModulo, const TContextoVenda& aContexto, bool aFiscal,
                                            const QString& aNatureza)
{
    TConfigConclusao c;
    const TDadosEmpresa& e = aModulo.Contexto().Empresa;
    const TDadosTerminal& t = aModulo.Contexto().DadosTerminal;
    c.NFCe = TConfigNFCe::DoModulo(aModulo, t, aContexto.Empresa);
    c.Contexto = aContexto;
    c.TipoVendaFiscal = aFiscal;
    c.NaturezaFiscal = aNatureza;
    c.PlanoContaVendas = e.PLA_CONTAS_VENDASPADRAO;
    c.IDBancoPIX = e.PIX_IDBANCO;
    c.Empresa = e;
    c.Email = aModulo.Email;
    c.Operador = aModulo.Contexto().NomeUsuario;
    c.Log = aModulo.Contexto().Log;
    return c;
}

// The connection is held by reference, so it must outlive this object; the configuration is moved
// into a member of its own.
TConclusaoVendaPDV::TConclusaoVendaPDV(db::Connection& aConexao, TConfigConclusao aConfig)
    : m_conexao(aConexao), m_config(std::move(aConfig))
{}

// Sets up a new TRegistraPgtPDV on each call, so a retry runs with the same settings as the first
// attempt. Exceptions are left to the caller; Concluir catches them because the sale is already
// concluded by then.
void TConclusaoVendaPDV::RegistrarPagamentos(int aVenda)
{
    TRegistraPgtPDV r(m_conexao);
    r.NaturezaFiscal = m_config.NaturezaFiscal;
    r.TipoVendaFiscal = m_config.TipoVendaFiscal;
    r.UsuarioID = m_config.Contexto.Usuario;
    // Cash, debit card and PIX all go to the one sales account plan of the configuration.
    r.PlanoContaVistaDinheiro = m_config.PlanoContaVendas;
    r.PlanoContaCartaoDebito = m_config.PlanoContaVendas;
    r.PlanoContaPIX = m_config.PlanoContaVendas;
    r.IDBancoPIX = m_config.IDBancoPIX;
    r.Terminal = m_config.Contexto.Terminal;
    db::Query q(m_conexao, QStringLiteral("SELECT ID_CLIENTE, CLIENTE_CPFCNPJ FROM VENDAS WHERE CODIGO = :V"));
    q.bind(QStringLiteral("V"), aVenda).open();
    // A NULL customer becomes 0. When the sale has no row, the customer fields keep their defaults
    // and Registrar still runs, so it is the one to deal with a missing sale.
    if (q.next()) {
        r.IDCliente = q.value(0).isNull() ? 0 : q.value(0).toInt();
        r.CPFCNPJCliente = q.value(1).toString().trimmed();
    }
    // The read is finished before the posting starts on the same connection.
    q.close();
    r.Registrar(aVenda);
}

QString TConclusaoVendaPDV::PendenciaPagamento(db::Connection& aConexao, int aVenda)
{
    db::Query q(aConexao, QStringLiteral("SELECT TOTAL_NF, VALORRECEBIDO FROM VENDAS WHERE CODIGO = :V"));
    q.bind(QStringLiteral("V"), aVenda).open();
    if (!q.next()) return QStringLiteral("Venda %1 não encontrada.").arg(aVenda);
    // Both sides are rounded before comparing, so fractions below a centavo cannot block a sale: a
    // total of 100.004 against 100.00 received counts as covered, while 99.99 received gives the
    // message. Receiving more than the total passes too.
    const Money total = q.value(0).toMoney().rounded(2);
    const Money recebido = q.value(1).toMoney().rounded(2);
    if (total <= recebido) return {};
    return QStringLiteral("O valor total recebido (") + recebido.format(2)
           + QStringLiteral(") é menor que o valor total da venda (") + total.format(2) + QStringLiteral(").")
           + QStringLiteral("\r\nPor favor, ajuste o pagamento.");
}

// An exception from the steps before the sale counts as concluded goes up to the caller and does
// not become an outcome; Falha is never set here.
TResultadoConclusao TConclusaoVendaPDV::Concluir(int aVenda)
{
    TResultadoConclusao res;
    // Calling an empty std::function throws, hence the test. The same lambda is handed to the
    // fiscal service, so its progress texts reach the window by the same path.
    auto status = [this](const QString& t) {
        if (OnStatusChange) OnStatusChange(t);
    };
    status(QStringLiteral("Iniciando processamento..."));

    QString pdf;
    if (m_config.TipoVendaFiscal) {
        TVendaFiscalInfo info;
        {
            // The inner block ends the query's life before the fiscal service starts working on
            // this connection.
            db::Query q(m_conexao, QStringLiteral("SELECT NUMERO_NOTAFISCAL, ID_CLIENTE, CLIENTE_CPFCNPJ, TOTAL_NF, "
                                                  "VALOR_PRODUTOS, VLR_DESCONTO FROM VENDAS WHERE CODIGO = :V"));
            q.bind(QStringLiteral("V"), aVenda).open();
            if (!q.next()) {
                res.Desfecho = TDesfechoVenda::VendaNaoEncontrada;
                res.Mensagem = QStringLiteral("Venda %1 não encontrada.").arg(aVenda);
                return res;
            }
            info.IDVenda = aVenda;
            info.NumeroNotaFiscal = q.value(0).toInt();
            info.IDCliente = q.value(1).toInt();
            info.CPFCNPJCliente = q.value(2).toString().trimmed();
            info.ValorTotalNF = q.value(3).toMoney().rounded(2);
            info.ValorTotalProdutos = q.value(4).toMoney().rounded(2);
            info.ValorTotalDesconto = q.value(5).toMoney().rounded(2);
        }
        info.TipoVendaFiscal = true;
        info.NaturezaFiscal = m_config.NaturezaFiscal;
        TNFCeService servico(m_conexao, m_config.NFCe);
        servico.OnStatusChange = status;
        // Only passes the text on as it happens; the outcome is decided below from the service's
        // Desfecho.
        servico.OnNFCeError = [this](const QString& t) {
            if (OnNFCeError) OnNFCeError(QStringLiteral("Falha ao processar NFC-e: \r") + t);
        };
        if (!servico.NFCeEnviar(info)) {
            // The builder's refusal and a number not drawn are their own messages; a document
            // not issued leaves the sale pending.
            switch (servico.Desfecho) {
            case TDesfechoNFCe::DadosInvalidos:
                res.Desfecho = TDesfechoVenda::DocumentoRecusado;
                res.Mensagem = servico.MensagemFinal;
                break;
            case TDesfechoNFCe::SemNumeracao:
                res.Desfecho = TDesfechoVenda::SemNumeracao;
                res.Mensagem = servico.MensagemFinal;
                break;
            case TDesfechoNFCe::SemCertificado:
                res.Desfecho = TDesfechoVenda::SemCertificado;
                res.Mensagem = servico.MensagemFinal;
                break;
            // Any other failure leaves the sale pending. A local failure shows the service's own
            // message; otherwise a general text about transmission or printing is shown.
            default:
                res.Desfecho = TDesfechoVenda::Pendente;
                res.Mensagem =
                    servico.FalhaLocal
                        ? QStringLiteral("[Venda Pendente] A venda não foi concluída.\r\n") + servico.MensagemFinal
                        : QStringLiteral("[Venda Pendente] A transmissão do documento fiscal ou a impressão do cupom falhou.\r\n"
                                         "A venda não foi concluída. Verifique a conexão ou os logs de erro.");
            }
            return res;
        }
        // Contingency counts as success here; the flag is kept because the e-mail step needs it. A
        // printing error is copied without changing the outcome.
        res.Contingencia = servico.FContigencia;
        pdf = servico.ArquivoPDF;
        res.ErroImpressao = servico.ErroImpressao;
        res.DanfceVisualizar = servico.DanfceVisualizar;
    } else {
        // No document guards the payments of a receipt: a sale they do not cover is refused
        // before anything is written.
        const QString pendencia = PendenciaPagamento(m_conexao, aVenda);
        if (!pendencia.isEmpty()) {
            // PendenciaPagamento returns a text both for a missing sale and for one paid short, so
            // a second lookup is needed to tell the two outcomes apart.
            const bool existe =
                !m_conexao.scalar(QStringLiteral("SELECT CODIGO FROM VENDAS WHERE CODIGO = :V"), {{QStringLiteral("V"), aVenda}})
                     .isNull();
            res.Desfecho = existe ? TDesfechoVenda::PagamentoInsuficiente : TDesfechoVenda::VendaNaoEncontrada;
            res.Mensagem = pendencia;
            return res;
        }
        status(QStringLiteral("Imprimindo cupom não fiscal..."));
        TTextosPDV::TContexto ctx;
        ctx.Operador = m_config.Operador;
        ctx.IdCaixa =
            m_conexao.scalar(QStringLiteral("SELECT ID_CAIXA FROM VENDAS WHERE CODIGO = :V"), {{QStringLiteral("V"), aVenda}})
                .toInt();
        ctx.Colunas = TTextosPDV::ColunasCupom(m_config.NFCe.TipoDANFE);
        const QStringList linhas = TTextosPDV::CupomNaoFiscal(m_conexao, aVenda, ctx);
        // Written before printing, so a printer that fails finds the sale already invoiced and the
        // failure is only reported.
        m_conexao.execute(QStringLiteral("UPDATE VENDAS SET STATUS = :S, NFE_TRANSMITIDO = 'NAO' WHERE CODIGO = :V"),
                          {{QStringLiteral("S"), TextoSituacao(TSituacaoVenda::Faturado)}, {QStringLiteral("V"), aVenda}});
        if (!TNFCeService::ImpressoraConfigurada(m_config.NFCe.Impressora)) {
            // No receipt printer set up on this terminal: the receipt goes to the preview, which
            // prints it on a page printer or saves it.
            res.CupomVisualizar = linhas;
        } else {
            try {
                // The printer tags are added only here; the preview receives the same lines
                // without them.
                devices::ReceiptPrinter::printTagged(m_config.NFCe.Impressora, QStringLiteral("</zera><c>") + linhas.join(u'\n')
                                                                                   + QStringLiteral("</c></corte_total></zera>"));
            } catch (const std::exception& e) {
                res.ErroImpressao = messageOf(e);
            }
        }
    }
    // Both branches reach this line only when nothing refused the sale. No step below changes
    // Desfecho.
    res.Desfecho = TDesfechoVenda::Concluida;

    // The money, once: a failure stays to be posted again and never undoes the sale.
    status(QStringLiteral("Registrando pagamentos..."));
    try {
        RegistrarPagamentos(aVenda);
    } catch (const std::exception& e) {
        res.ErroRegistro = messageOf(e);
        res.Falhas << QStringLiteral("Falha ao registrar movimentação de caixa. ") + res.ErroRegistro;
        // This lookup may fail for the same reason as the posting, such as a lost connection.
        // Without its own try, the exception would leave Concluir and the caller would lose the
        // result of a sale already concluded.
        try {
            res.RegistroComPIX =
                m_conexao.scalar(QStringLiteral("SELECT VLR_PIX FROM VENDAS WHERE CODIGO = :V"), {{QStringLiteral("V"), aVenda}})
                    .toMoney()
                > Money();
        } catch (const std::exception&) {
            res.RegistroComPIX = false; // the cash box alone, then
        }
    }

    if (m_config.TipoVendaFiscal) {
        // The mails are recorded, then sent; one the server does not take stays pending.
        status(QStringLiteral("Enviando nota eletrônica por e-mail..."));
        TEmailVendaPDV email(m_conexao, m_config.Empresa, m_config.Email);
        email.UsuarioID = m_config.Contexto.Usuario;
        email.Log = m_config.Log;
        // Mail errors are kept twice: ErrosEmail feeds one box each, and Falhas gets them for the
        // log.
        res.ErrosEmail = email.EnviarDaVenda(aVenda, res.Contingencia).Erros;
        res.Falhas << res.ErrosEmail;
        // The drawer is opened through the receipt printer, so the setting alone is not enough: a
        // printer must be configured too.
        if (m_config.NFCe.AbrirGaveta && TNFCeService::ImpressoraConfigurada(m_config.NFCe.Impressora)) {
            try {
                devices::ReceiptPrinter::openDrawer(m_config.NFCe.Impressora);
            } catch (const std::exception& e) {
                // Added to OutrasFalhas first, because the next line copies its last entry into
                // Falhas.
                res.OutrasFalhas << QStringLiteral("Gaveta: ") + messageOf(e);
                res.Falhas << res.OutrasFalhas.back();
            }
        }
    }
    return res;
}
