/*
 * Sends NF-e events to the tax authority (cancellation, correction letter, voiding of a number
 * range) and records their outcome in the database. An operation first runs its refusal checks,
 * then talks to the authority through a client, and only after a registered answer writes to the
 * database in its own step. A result that was accepted but not written is flagged Pendente, apart
 * from one that was refused or got no answer. Answers saved as XML files link the two halves:
 * cancellations and letters are recorded from them later, by ConcluirPendentes or before the next
 * letter. Voiding catches up by repeating the same range.
 */
#include "invoices/TEventosNFe.h"

#include "domain/TCancelamentoEmCurso.h"
#include "domain/TContasPagarNFe.h"
#include "domain/TEstornoVenda.h"
#include "invoices/TEmissaoNFe.h"
#include "invoices/TdmNFe.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/fiscal/XmlDoc.h"
#include "platform/fiscal/ws/SavedDocuments.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

using namespace zorv;
namespace ws = zorv::fiscal::ws;

namespace {

// Compared with values that were trimmed and upper-cased first, so case and padding in the columns
// do not matter.
const QString kCancelado = QStringLiteral("CANCELADO");
// The leading space belongs to the mark: registrarCarta tests for the whole suffix, space
// included, before adding it again.
const QString kMarcaCarta = QStringLiteral(" [Carta de Correção Enviada]");

QString texto(const std::exception& e)
{
    return messageOf(e);
}

// The status (cStat) of a saved procEventoNFe's answer, 0 when unreadable.
int statusSalvo(const QString& arquivo)
{
    // The search starts at the answer element, so a status elsewhere in the file before it is not
    // picked up. For "<cStat>135</cStat>" the value begins 7 characters after the tag's start and
    // j - i - 7 leaves 3 characters, giving 135. Text that is not a number also ends as 0.
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QByteArray xml = f.readAll();
    const qsizetype ret = xml.indexOf("<retEvento");
    if (ret < 0) return 0;
    const qsizetype i = xml.indexOf("<cStat>", ret);
    const qsizetype j = xml.indexOf("</cStat>", i);
    if (i < 0 || j < 0) return 0;
    return xml.mid(i + 7, j - i - 7).toInt();
}

} // namespace

// A snapshot of one VENDAS row, not a live view: after anything is recorded the note has to be
// read again. A codigo of 0 means no such note was found, and sequenciaCarta is the last letter
// recorded, 0 when there was none.
struct TEventosNFe::Nota {
    int codigo = 0;
    int empresa = 0;
    int numero = 0;
    QString transmitido, operacao, status, chave, protocolo, arquivo;
    int sequenciaCarta = 0;
    QString situacaoSefaz;
};

TEventosNFe::TEventosNFe(db::Connection& aConexao, TConfigEventosNFe aConfig) : m_conexao(aConexao), m_config(std::move(aConfig))
{
    // Forced to the NF-e model whatever the caller configured, because each client built here
    // starts from these settings or a copy of them.
    m_config.WebServices.model = 55;
}

// Progress text is optional: with no listener set, the operations run the same and report only
// through their result.
void TEventosNFe::status(const QString& t)
{
    if (OnStatusChange) OnStatusChange(t);
}

// Makes one line out of free text before its length is judged. Breaks become spaces, the ends are
// trimmed and runs of spaces shrink to one, so "a\r\n\r\nb" turns into "a  b" and then "a b".
QString TEventosNFe::TextoNormalizado(const QString& aTexto)
{
    QString s = aTexto;
    // The pair goes first, otherwise each Windows line break would leave two spaces for the loop
    // below to remove.
    s.replace(QLatin1String("\r\n"), QLatin1String(" "));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    // Trimming alone leaves inner runs. One replace pass only halves them, four spaces becoming
    // two, hence the loop until no double space is left.
    s = s.trimmed();
    while (s.contains(QLatin1String("  "))) s.replace(QLatin1String("  "), QLatin1String(" "));
    return s;
}

QString TEventosNFe::Numero6(int aNumero)
{
    // Six is a minimum width: 123 gives "000123", while 1234567 keeps its seven digits.
    return QStringLiteral("%1").arg(aNumero, 6, 10, QLatin1Char('0'));
}

// Reads by position, so the order of the SELECT columns and the indexes below must change
// together. The row must belong to the current company and be an NF-e; a code of another company
// comes back as an empty Nota, just like one that does not exist.
TEventosNFe::Nota TEventosNFe::ler(int aVenda) const
{
    db::Query q(m_conexao,
                QStringLiteral("SELECT CODIGO, EMPRESA, COALESCE(NUMERO_NOTAFISCAL, 0), NFE_TRANSMITIDO, OPERACAO, STATUS, "
                               "NFE_CHAVEACESSO, NFE_PROTOCOLOUSO, NFE_ARQUIVO, COALESCE(NFE_CCE_SEQUENCIA, 0), "
                               "NFE_SITUACAOSEFAZ FROM VENDAS WHERE EMPRESA = :E AND CODIGO = :V AND TIPO_NF = 'NFE'"));
    q.bind(QStringLiteral("E"), m_config.Contexto.IDEmpresa()).bind(QStringLiteral("V"), aVenda).open();
    Nota n;
    // The default Nota has codigo 0, which the refusal checks test before they look at anything
    // else.
    if (!q.next()) return n;
    n.codigo = q.value(0).toInt();
    n.empresa = q.value(1).toInt();
    n.numero = q.value(2).toInt();
    // These three flags are normalised here once, so callers can compare them directly with "SIM"
    // and the cancelled word.
    n.transmitido = q.value(3).toString().trimmed().toUpper();
    n.operacao = q.value(4).toString().trimmed().toUpper();
    n.status = q.value(5).toString().trimmed().toUpper();
    n.chave = q.value(6).toString().trimmed();
    n.protocolo = q.value(7).toString().trimmed();
    n.arquivo = q.value(8).toString().trimmed();
    n.sequenciaCarta = q.value(9).toInt();
    n.situacaoSefaz = q.value(10).toString();
    return n;
}

int TEventosNFe::NumeroNota(int aVenda) const
{
    // Gives 0 both for a note that is not found and for one without a number yet.
    return ler(aVenda).numero;
}

// The folder of the note's XML (its events are kept beside it), else the documents folder.
QString TEventosNFe::pastaDa(const Nota& n) const
{
    // A stored path is used only while its folder can be reached from this machine; the XML file
    // itself need not exist.
    if (!n.arquivo.isEmpty()) {
        const QFileInfo f(n.arquivo);
        if (f.dir().exists()) return f.absolutePath();
    }
    return m_config.WebServices.saveDir;
}

// Returns the reason why the note may not be cancelled, or an empty string when it may. The checks
// run from the note's own state to payables and then cash, and the first that objects decides the
// message and title. Both output pointers may be null.
QString TEventosNFe::RecusaCancelamento(int aVenda, QString* aTitulo, bool* aAviso) const
{
    const Nota n = ler(aVenda);
    // The outputs get their defaults before the first return, so a caller that passed pointers
    // does not read leftovers from an earlier call.
    if (aTitulo) *aTitulo = QStringLiteral("Nota Fiscal");
    if (aAviso) *aAviso = false;
    if (n.codigo <= 0) return QStringLiteral("Selecione uma NF-e.");
    // Anything but "SIM" is refused here, an empty value as well as "OFFLINE".
    if (n.transmitido != u"SIM")
        return QStringLiteral("Essa Nota Fiscal não foi enviada para a SEFAZ. \rNão há necessidade de cancelar na SEFAZ.");
    // Either column is enough to count as cancelled, although RegistrarCancelamento sets both.
    if (n.operacao == kCancelado || n.status == kCancelado) {
        if (aTitulo) *aTitulo = QStringLiteral("Aviso");
        if (aAviso) *aAviso = true;
        return QStringLiteral("Essa Nota Fiscal já foi cancelada.");
    }
    // An entry note whose person was paid an instalment is not cancelled under that payment.
    if (const QString paga = TContasPagarNFe::RecusaCancelamento(m_conexao, n.empresa, n.codigo); !paga.isEmpty()) {
        if (aTitulo) *aTitulo = QStringLiteral("Nota Fiscal | Cancelar");
        return paga;
    }
    // The money the note's issue put in a register is paid back from the canceller's open
    // register: without it (or without the cash) nothing is sent to the authority.
    if (const QString caixa = TEstornoVenda::RecusaEstornoCaixa(m_conexao, m_config.Contexto, n.empresa, n.codigo);
        !caixa.isEmpty()) {
        if (aTitulo) *aTitulo = QStringLiteral("Nota Fiscal | Cancelar");
        return caixa;
    }
    return {};
}

// Same contract as RecusaCancelamento, empty meaning go ahead, but without the payables and cash
// checks: recording a letter touches only the note's status text and sequence.
QString TEventosNFe::RecusaCartaCorrecao(int aVenda, QString* aTitulo) const
{
    const Nota n = ler(aVenda);
    if (aTitulo) *aTitulo = QStringLiteral("Carta de Correção");
    if (n.codigo <= 0) return QStringLiteral("Selecione uma NF-e.");
    if (n.transmitido != u"SIM")
        return QStringLiteral("Essa Nota Fiscal não foi enviada para a SEFAZ. \rNão há necessidade de emitir Carta de Correção.");
    if (n.operacao == kCancelado || n.status == kCancelado) {
        if (aTitulo) *aTitulo = QStringLiteral("Cancelar NF-e");
        return QStringLiteral("Essa Nota Fiscal já foi cancelada.");
    }
    return {};
}

// ---- cancellation -----------------------------------------------------------------------

TResultadoEventoNFe TEventosNFe::Cancelar(int aVenda, const QString& aJustificativa)
{
    // Order matters here: check, mark the note, ask the authority, record. Ok is set only once
    // both the authority and the database hold the cancellation, and each earlier return carries
    // the reason in Mensagem.
    TResultadoEventoNFe r;
    r.Titulo = QStringLiteral("Nota Fiscal | Cancelar");
    // Trimmed before it is measured, so padding does not help to reach the minimum length.
    const QString justificativa = aJustificativa.trimmed().toUpper();
    try {
        QString titulo;
        // This check takes no lock and serves to give an early, clear message. Marcar below
        // decides again under the lock, just before sending.
        const QString recusa = RecusaCancelamento(aVenda, &titulo);
        if (!recusa.isEmpty()) {
            r.Titulo = titulo;
            r.Mensagem = recusa;
            return r;
        }
        // Fifteen characters are refused and sixteen pass; voiding has its own limit, which
        // accepts fifteen.
        if (justificativa.size() < 16) {
            r.Mensagem = QStringLiteral("Escreva uma justificativa válida para o cancelamento da Nota Fiscal.\r\n\r\n"
                                        "O minimo é 16 caracteres.");
            return r;
        }
        const Nota n = ler(aVenda);
        // An access key has exactly 44 digits, and it is how the event names the note to the
        // authority, so nothing can be sent without it.
        if (n.chave.size() != 44) {
            r.Mensagem = QStringLiteral("A NF-e nº %1 não tem chave de acesso.").arg(n.numero);
            return r;
        }
        // Worked on as a copy, so the folder changes for this call only and the shared
        // configuration keeps the documents folder. The client is also built before the mark is
        // set: if that throws, there is no mark to clear.
        ws::Settings s = m_config.WebServices;
        s.saveDir = pastaDa(n);
        ws::SefazClient cliente(s);
        QString cnpj = m_config.Contexto.Empresa.CNPJ;
        // Drops punctuation but keeps letters, as a CNPJ may contain them: "12.abc.345/0001-99"
        // becomes "12abc345000199", upper-cased when it is sent.
        cnpj.remove(QRegularExpression(QStringLiteral("[^0-9A-Za-z]")));
        // The note is marked as being cancelled, committed before the authority is asked, its
        // payables looked at again under its lock: a payment made since the check above is seen,
        // and none is made until the answer came (TCancelamentoEmCurso).
        TPedidoCancelamento marca;
        // Separates a note that was cancelled meanwhile from other refusals; it only changes the
        // title, since nothing is sent in either case.
        bool jaCancelada = false;
        if (const QString agora =
                TCancelamentoEmCurso::Marcar(m_conexao, n.empresa, aVenda, m_config.Contexto.Terminal, &marca, &jaCancelada);
            !agora.isEmpty()) {
            if (jaCancelada) r.Titulo = QStringLiteral("Aviso");
            r.Mensagem = agora;
            return r;
        }
        // A cancellation the authority does not hold (refused, unanswered, failed) leaves the note
        // as it was. Were the mark's clearing to fail, it only ages out (MinutosPedido).
        const auto desmarcar = [&] {
            // An exception escaping from here would replace the error being rethrown below, or
            // lose the authority's refusal before its message is built.
            try {
                TCancelamentoEmCurso::Desmarcar(m_conexao, aVenda, marca);
            } catch (const std::exception&) {}
        };
        ws::Cancellation c;
        // A throw between marking and the answer must clear the mark too. The rethrow then lets
        // the outer catch turn the error into the result's message.
        try {
            c = ws::cancelDocument(cliente, n.chave, cnpj.toUpper(), n.protocolo, justificativa, [this](ws::Activity a) {
                // Activities without a text are skipped, which leaves the last status on display
                // instead of blanking it.
                if (const QString t = TdmNFe::TextoStatus(a); !t.isEmpty()) status(t);
            });
        } catch (...) {
            desmarcar();
            throw;
        }
        // Copied before the outcome is judged, so a refused or unanswered attempt also reports its
        // code and reason.
        r.Codigo = c.cStat;
        r.Motivo = c.xMotivo;
        r.Protocolo = c.nProt;
        r.Arquivo = c.file;
        // Three outcomes are told apart below: no answer, a failure with no status code (0), and a
        // refusal with the authority's code and reason. In each of them the database part has not
        // begun.
        if (!c.registered) {
            desmarcar();
            r.SemResposta = c.noAnswer;
            if (c.noAnswer)
                r.Mensagem =
                    QStringLiteral("A SEFAZ não respondeu ao cancelamento da NF-e: %1\r\nNada foi alterado; tente novamente.")
                        .arg(c.xMotivo);
            else if (c.cStat == 0)
                r.Mensagem = QStringLiteral("Não foi possível cancelar a NF-e: %1").arg(c.xMotivo);
            else
                r.Mensagem =
                    QStringLiteral("Ocorreu o seguinte erro ao cancelar a nota fiscal eletrônica:\r\nCódigo:%1\r\nMotivo: %2")
                        .arg(c.cStat)
                        .arg(c.xMotivo);
            return r;
        }
        // From this point the authority holds the cancellation, so desmarcar is not called any
        // more. The mark goes away in the same UPDATE that records the event.
        status(QStringLiteral("Cancelamento registrado. Gravando..."));
        try {
            if (!RegistrarCancelamento(aVenda, c)) {
                // Another terminal cancelled it at the same moment and recorded it first.
                r.Titulo = QStringLiteral("Aviso");
                r.Mensagem = QStringLiteral("Essa Nota Fiscal já foi cancelada.");
                return r;
            }
        } catch (const std::exception& e) {
            // Caught here and not by the outer handler, whose text says the note could not be
            // cancelled, which would be untrue after the authority registered it.
            r.Pendente = true;
            r.Mensagem =
                QStringLiteral(
                    "A SEFAZ registrou o cancelamento da NF-e %1 (protocolo %2), mas ocorreu erro ao gravá-lo:\r\n%3\r\n\r\n"
                    "Cancele a nota novamente para gravá-lo, sem novo envio à SEFAZ.")
                    .arg(Numero6(n.numero), c.nProt, texto(e));
            return r;
        }
        r.Ok = true;
        r.Mensagem = QStringLiteral("Nota Fiscal ") + Numero6(n.numero) + QStringLiteral(" cancelada com sucesso.");
    } catch (const std::exception& e) {
        r.Mensagem = QStringLiteral("Não foi possível cancelar a NF-e: ") + texto(e);
    }
    return r;
}

// Records a registered cancellation in one transaction: the note's row, the reversal of stock and
// money, and the totals procedure. It is reached from Cancelar and from ConcluirPendentes, and
// returns false when the note was already cancelled.
bool TEventosNFe::RegistrarCancelamento(int aVenda, const ws::Cancellation& aEvento)
{
    db::TransactionGuard posting(m_conexao);
    db::Query trava(m_conexao, QStringLiteral("SELECT EMPRESA, OPERACAO, STATUS FROM VENDAS "
                                              "WHERE CODIGO = :V AND TIPO_NF = 'NFE' WITH LOCK"));
    // The lock lasts until the transaction ends, so two terminals cannot both read the note as
    // standing and both reverse it.
    trava.bind(QStringLiteral("V"), aVenda).open();
    if (!trava.next()) throw InvalidOperation(QStringLiteral("NF-e não encontrada para o cancelamento."));
    const int empresa = trava.value(0).toInt();
    const bool jaCancelada = trava.value(1).toString().trimmed().toUpper() == kCancelado
                             || trava.value(2).toString().trimmed().toUpper() == kCancelado;
    trava.close();
    // Leaving here keeps the reversal from running twice, which would return stock and money a
    // second time. Only a leftover request mark is cleared, and the commit is needed for that.
    if (jaCancelada) {
        m_conexao.execute(QStringLiteral("UPDATE VENDAS SET CANCELAMENTO_PEDIDO = NULL, CANCELAMENTO_TERMINAL = NULL "
                                         "WHERE CODIGO = :V AND CANCELAMENTO_PEDIDO IS NOT NULL"),
                          {{QStringLiteral("V"), aVenda}});
        posting.commit();
        return false;
    }
    // A missing or zero account is bound as NULL, and COALESCE then keeps the one the note already
    // has. With 12 configured the note moves to 12; with 0 it stays as it was.
    const int plano = m_conexao
                          .scalar(QStringLiteral("SELECT PLA_CONTAS_VENDACANCELADA FROM CONFIG_EMPRESAS WHERE EMPRESA = :E"),
                                  {{QStringLiteral("E"), empresa}})
                          .toInt();
    // The status change and the clearing of the request mark share one statement, so the note is
    // not seen free and still standing in between. The event's own time is preferred to the clock,
    // because ConcluirPendentes may record it long after the authority did. Texts are cut to a
    // fixed length before they are bound.
    m_conexao.execute(
        QStringLiteral("UPDATE VENDAS SET OPERACAO = 'CANCELADO', STATUS = 'CANCELADO', CANCELAMENTO_MOTIVO = :M, "
                       "CANCELAMENTO_DATA = :D, CANCELAMENTO_USUARIO = :U, CANCELAMENTO_CODIGORETORNO = :C, "
                       "CANCELAMENTO_PROTOCOLO = :P, CANCELAMENTO_SITUACAO = :X, NFE_SITUACAOSEFAZ = 'Cancelada na SEFAZ', "
                       "NFE_SITUACAOCODIGO = '3', NFE_NFECANCELADA = 'SIM', ID_PLANO_CONTAS = COALESCE(:PL, ID_PLANO_CONTAS), "
                       "CANCELAMENTO_PEDIDO = NULL, CANCELAMENTO_TERMINAL = NULL WHERE CODIGO = :V"),
        {{QStringLiteral("M"), aEvento.justification.toUpper().left(255)},
         {QStringLiteral("D"), aEvento.when.isValid() ? aEvento.when : QDateTime::currentDateTime()},
         {QStringLiteral("U"), m_config.Contexto.NomeUsuario.left(100)},
         {QStringLiteral("C"), aEvento.cStat},
         {QStringLiteral("P"), aEvento.nProt.left(20)},
         {QStringLiteral("X"), aEvento.xMotivo.left(500)},
         {QStringLiteral("PL"), plano > 0 ? db::Value(plano) : db::Value()},
         {QStringLiteral("V"), aVenda}});

    // What every cancelled sale reverses: the stock as it was before the issue (what it took
    // out comes back, what it brought in leaves again, a note that moved nothing leaves it
    // alone), the instalments still owed, the card receivables, the cash and bank rows.
    TEstornoVenda::EstornarVenda(m_conexao, m_config.Contexto, empresa, aVenda);

    // The order and the note's totals received.
    m_conexao.execute(QStringLiteral("EXECUTE PROCEDURE SPNFE_PROCESSAR(:E, :V, 'CANCELAR')"),
                      {{QStringLiteral("E"), empresa}, {QStringLiteral("V"), aVenda}});

    // The hook runs when all the work is done but not yet committed. If it throws, the commit is
    // skipped and Cancelar reports the cancellation as pending.
    if (AntesDeConfirmar) AntesDeConfirmar();
    posting.commit();
    return true;
}

// ---- correction letter ------------------------------------------------------------------

bool TEventosNFe::registrarCarta(int aVenda, int aSequencia)
{
    // Records one accepted letter, with the row locked while its sequence is compared and raised.
    // Returns false if the database already has that sequence or a later one.
    db::TransactionGuard posting(m_conexao);
    db::Query q(m_conexao, QStringLiteral("SELECT COALESCE(NFE_CCE_SEQUENCIA, 0), COALESCE(NFE_SITUACAOSEFAZ, '') FROM VENDAS "
                                          "WHERE CODIGO = :V WITH LOCK"));
    q.bind(QStringLiteral("V"), aVenda).open();
    if (!q.next()) throw InvalidOperation(QStringLiteral("NF-e não encontrada para a carta de correção."));
    const int atual = q.value(0).toInt();
    QString situacao = q.value(1).toString();
    q.close();
    // The sequence only moves forward: with 3 stored, a call for 2 or 3 changes nothing and a call
    // for 4 stores 4.
    if (atual >= aSequencia) {
        posting.commit();
        return false;
    }
    // The mark once: the text keeps room for the authority's words after many letters.
    if (!situacao.endsWith(kMarcaCarta)) situacao = situacao.left(500 - kMarcaCarta.size()) + kMarcaCarta;
    // When the mark was just added the text is at most 500 characters: up to 472 of the old text
    // plus the 28 of the mark. Text and sequence are written together, so neither gets ahead of
    // the other.
    m_conexao.execute(QStringLiteral("UPDATE VENDAS SET NFE_SITUACAOSEFAZ = :M, NFE_CCE_SEQUENCIA = :S WHERE CODIGO = :V"),
                      {{QStringLiteral("M"), situacao}, {QStringLiteral("S"), aSequencia}, {QStringLiteral("V"), aVenda}});
    posting.commit();
    return true;
}

// The letters the authority accepted whose answers are saved but the database missed.
int TEventosNFe::registrarCartasSalvas(const Nota& n, const QString& aPasta)
{
    // Counts only the letters this call wrote. One that another terminal recorded in the meantime
    // is passed over without ending the loop.
    int registradas = 0;
    const QDir pasta(aPasta);
    // Goes on from the last recorded letter and stops at the first sequence with no accepted
    // answer. With 2 recorded and files for 03, 04 and 06, it records 3 and 4 and ends at 5. The
    // limit of 99 matches the two digits in the file name.
    for (int seq = n.sequenciaCarta + 1; seq <= 99; ++seq) {
        bool achou = false;
        // The wildcard after the fixed part lets several files exist for one sequence, for
        // instance a refused answer and a later accepted one.
        const QString nome = QStringLiteral("110110%1%2-procEventoNFe*.xml").arg(n.chave).arg(seq, 2, 10, QLatin1Char('0'));
        for (const QString& a : pasta.entryList({nome}, QDir::Files, QDir::Name)) {
            const int c = statusSalvo(pasta.filePath(a));
            // The same two codes that EnviarCartaCorrecao takes as acceptance; the two tests have
            // to stay alike.
            if (c == 135 || c == 136) {
                achou = true;
                break;
            }
        }
        if (!achou) break;
        if (registrarCarta(n.codigo, seq)) ++registradas;
    }
    return registradas;
}

// The letters the authority registered for the note, asked by its key, saved beside the note's
// XML and recorded; returns the note's last sequence afterwards.
int TEventosNFe::sincronizarCartas(ws::SefazClient& aCliente, const Nota& n, const QString& aPasta)
{
    // A best effort: on any standard exception the old sequence is returned, which the caller
    // reads as no progress, and its refusal message stands unchanged.
    try {
        const ws::QueryResult q = aCliente.query(n.chave);
        if (!q.answered()) return n.sequenciaCarta;
        for (const ws::RegisteredEvent& ev : q.events) {
            // The query also brings other events of the note, such as a cancellation; only
            // accepted correction letters pass.
            if (ev.tpEvento != QLatin1String("110110") || (ev.cStat != 135 && ev.cStat != 136)) continue;
            // Saved under the name pattern that registrarCartasSalvas looks for, sequence 7
            // becoming "07". That is how the letters reach the database, through the same path as
            // locally saved ones.
            ws::saveDocument(
                aPasta, QStringLiteral("110110%1%2-procEventoNFe.xml").arg(n.chave).arg(ev.nSeqEvento, 2, 10, QLatin1Char('0')),
                fiscal::withXmlDeclaration(ev.xml));
        }
        registrarCartasSalvas(n, aPasta);
        // Read again from the database, since n is a snapshot from before the recording.
        return ler(n.codigo).sequenciaCarta;
    } catch (const std::exception&) {
        return n.sequenciaCarta;
    }
}

TResultadoEventoNFe TEventosNFe::EnviarCartaCorrecao(int aVenda, const QString& aTexto)
{
    // Runs as checks, catching up on saved letters, sending, then recording. No mark is set
    // beforehand as in Cancelar; the sequence number is what exposes a letter the database missed.
    TResultadoEventoNFe r;
    r.Titulo = QStringLiteral("Nota Fiscal | Carta de Correção");
    try {
        QString titulo;
        const QString recusa = RecusaCartaCorrecao(aVenda, &titulo);
        if (!recusa.isEmpty()) {
            r.Titulo = titulo;
            r.Mensagem = recusa;
            return r;
        }
        // The limits below and the text sent both refer to this normalised form, so line breaks
        // and repeated spaces do not count towards the minimum.
        const QString correcao = TextoNormalizado(aTexto);
        if (correcao.isEmpty()) {
            r.Mensagem = QStringLiteral("É obrigatório informar o motivo da Carta de Correção!");
            return r;
        }
        // Twelve characters, for example, are refused with the message that 3 are missing.
        if (correcao.size() < 15) {
            r.Mensagem = QStringLiteral("O motivo deve ter no mínimo %1 caracteres!\r\nAtualmente: %2 caracteres (faltam %3)")
                             .arg(15)
                             .arg(correcao.size())
                             .arg(15 - correcao.size());
            return r;
        }
        // Exactly 1000 characters still pass.
        if (correcao.size() > 1000) {
            r.Mensagem = QStringLiteral("O motivo não pode ter mais de %1 caracteres!\r\nAtualmente: %2 caracteres")
                             .arg(1000)
                             .arg(correcao.size());
            return r;
        }
        Nota n = ler(aVenda);
        if (n.chave.size() != 44) {
            r.Mensagem = QStringLiteral("A NF-e nº %1 não tem chave de acesso.").arg(n.numero);
            return r;
        }
        ws::Settings s = m_config.WebServices;
        // The client built below saves its answers in this folder and registrarCartasSalvas reads
        // them from it, so both must use the same value.
        s.saveDir = pastaDa(n);
        // Has to come before the sequence is chosen. If the database has letter 1 and an accepted
        // answer for 2 is on disk, 2 is recorded first and the new letter goes out as 3; otherwise
        // it would reuse 2.
        if (registrarCartasSalvas(n, s.saveDir) > 0) n = ler(aVenda);
        QString cnpj = m_config.Contexto.Empresa.CNPJ;
        cnpj.remove(QRegularExpression(QStringLiteral("[^0-9A-Za-z]")));
        ws::SefazClient cliente(s);
        r.Sequencia = n.sequenciaCarta + 1;
        status(TdmNFe::TextoStatus(ws::Activity::CorrectionLetter));
        const ws::EventResult e =
            cliente.sendEvent(ws::EventRequest::correctionLetter(n.chave, cnpj.toUpper(), correcao, r.Sequencia));
        r.Codigo = e.cStat;
        // Without an answer there is no reason from the authority, so the client's own error takes
        // its place.
        r.Motivo = e.answered() ? e.xMotivo : e.error;
        r.Protocolo = e.nProt;
        r.Arquivo = e.procFile;
        // The sequence is not advanced, so a retry goes out with the same number. Should the lost
        // letter have been accepted after all, the retry is refused as a duplicate and the 573
        // branch below fetches it.
        if (!e.answered()) {
            r.SemResposta = true;
            r.Mensagem =
                QStringLiteral("A SEFAZ não respondeu à Carta de Correção da NF-e %1: %2\r\nNada foi alterado; tente novamente.")
                    .arg(Numero6(n.numero), e.error);
            return r;
        }
        if (e.cStat != 135 && e.cStat != 136) {
            // Logging needs a logger in the context; the message for the user is built either way.
            if (m_config.Contexto.Log) {
                TEventoLog l;
                l.Usuario = m_config.Contexto.Usuario;
                l.Modulo = QStringLiteral("Nota Fiscal");
                l.Formulario = QStringLiteral("FrmNotaFiscal");
                l.Acao = QStringLiteral("Carta de Correção");
                l.Detalhes =
                    QStringLiteral("Nota Fiscal | Carta de Correção\r\nNão foi possível enviar Carta de Correção para NF-e ")
                    + Numero6(n.numero) + QStringLiteral("\r\n") + QStringLiteral("\r\n")
                    + QStringLiteral("O servidor da SEFAZ retornou a seguinte mensagem: ") + QStringLiteral("\r\n") + e.xMotivo;
                l.Nivel = TNivelLog::nlInfo;
                m_config.Contexto.Log(l);
            }
            r.Mensagem =
                QStringLiteral(
                    "Ocorreu o seguinte erro ao enviar a correção da nota fiscal eletrônica:\r\nCódigo: %1\r\nMotivo: %2")
                    .arg(e.cStat)
                    .arg(e.xMotivo);
            // The authority holds that sequence (a letter whose answer was lost, a database
            // restored from before it): its letters are taken from it, so the next one goes on.
            if (e.cStat == 573 && sincronizarCartas(cliente, n, s.saveDir) > n.sequenciaCarta)
                r.Mensagem += QStringLiteral("\r\n\r\nAs cartas já registradas na SEFAZ para esta nota foram gravadas "
                                             "(última sequência: %1). Envie a correção novamente.")
                                  .arg(ler(aVenda).sequenciaCarta);
            return r;
        }
        try {
            // The return value is not needed: false means the sequence is already in the database,
            // and the letter was accepted in both cases.
            registrarCarta(aVenda, r.Sequencia);
        } catch (const std::exception& ex) {
            // The letter is with the authority, so this must not fall through to the outer message
            // that it could not be sent. Its saved answer is what registrarCartasSalvas picks up
            // before the next letter.
            r.Pendente = true;
            r.Mensagem =
                QStringLiteral(
                    "A SEFAZ registrou a Carta de Correção da NF-e %1 (protocolo %2), mas ocorreu erro ao gravá-la:\r\n%3\r\n\r\n"
                    "Ela será gravada antes da próxima carta desta nota.")
                    .arg(Numero6(n.numero), e.nProt, texto(ex));
            return r;
        }
        r.Ok = true;
        r.Mensagem =
            QStringLiteral("Nota Fiscal ") + Numero6(n.numero) + QStringLiteral(" Carta de Correção enviada com sucesso.");
    } catch (const std::exception& e) {
        r.Mensagem = QStringLiteral("Não foi possível enviar a Carta de Correção: ") + texto(e);
    }
    return r;
}

// ---- voiding ------------------------------------------------------------------------------

TValidacaoNumeracao TEventosNFe::ValidarNumeracaoDisponivel(int aSerie, int aInicial, int aFinal) const
{
    // Lists the notes that already hold a number in the range, both ends included. The range is
    // available only when the query ran and found none.
    TValidacaoNumeracao v;
    try {
        // A note holds its number when the authority has it: authorised, denied, cancelled, or
        // issued in contingency. A note the authority refused (no protocol) does not: voiding
        // its number is what this is for.
        db::Query q(
            m_conexao,
            QStringLiteral("SELECT NUMERO_NOTAFISCAL, SERIE, CODIGO, EMISSAO, NFE_CHAVEACESSO, STATUS FROM VENDAS "
                           "WHERE EMPRESA = :E AND TIPO_NF = 'NFE' AND TRIM(SERIE) = :S "
                           "AND NUMERO_NOTAFISCAL BETWEEN :I AND :F AND NUMERO_NOTAFISCAL IS NOT NULL "
                           "AND (COALESCE(NFE_TRANSMITIDO, '') IN ('SIM', 'OFFLINE') OR COALESCE(NFE_NFECANCELADA, '') = 'SIM' "
                           "OR COALESCE(STATUS, '') IN ('FECHADO', 'TRANSMITIDO', 'CONTIGENCIA', 'DENEGADO', 'CANCELADO')) "
                           "ORDER BY NUMERO_NOTAFISCAL"));
        // The series is bound as text because the column is compared trimmed: 1 matches "1" with
        // padding, but not "001".
        q.bind(QStringLiteral("E"), m_config.Contexto.IDEmpresa())
            .bind(QStringLiteral("S"), QString::number(aSerie))
            .bind(QStringLiteral("I"), aInicial)
            .bind(QStringLiteral("F"), aFinal)
            .open();
        // The lines are gathered first because their count appears in the heading above them.
        QStringList linhas;
        while (q.next())
            linhas << QStringLiteral("  • NFe %1 | Venda: %2 | Data: %3 | Status: %4")
                          .arg(Numero6(q.value(0).toInt()), q.value(2).toString(),
                               q.value(3).toDate().toString(QStringLiteral("dd/MM/yyyy")), q.value(5).toString().trimmed());
        if (linhas.isEmpty()) {
            v.Disponivel = true;
            return v;
        }
        v.Mensagem =
            QStringLiteral(
                "⚠️ NUMERAÇÃO JÁ UTILIZADA!\r\n\r\nNão é possível inutilizar esta faixa de numeração!\r\n\r\nSérie: ")
            + QString::number(aSerie) + QStringLiteral("\r\n") + QStringLiteral("Faixa solicitada: ") + Numero6(aInicial)
            + QStringLiteral(" a ") + Numero6(aFinal) + QStringLiteral("\r\n") + QStringLiteral("\r\n")
            + QStringLiteral("Foram encontradas %1 nota(s) fiscal(is) emitida(s):").arg(linhas.size()) + QStringLiteral("\r\n")
            + QStringLiteral("\r\n");
        for (const QString& l : linhas) v.Mensagem += l + QStringLiteral("\r\n");
        v.Mensagem += QStringLiteral("\r\n") + QStringLiteral("📌 AÇÃO NECESSÁRIA:") + QStringLiteral("\r\n")
                      + QStringLiteral("1. Revise a numeração informada") + QStringLiteral("\r\n")
                      + QStringLiteral("2. Verifique se as notas listadas foram realmente emitidas") + QStringLiteral("\r\n")
                      + QStringLiteral("3. Inutilize apenas números que NÃO foram utilizados");
    } catch (const std::exception& e) {
        // A failed query counts as not available, so Inutilizar stops instead of voiding numbers
        // that could not be checked.
        v.Disponivel = false;
        v.Mensagem =
            QStringLiteral(
                "❌ ERRO AO VALIDAR NUMERAÇÃO\r\n\r\nNão foi possível verificar se a numeração está disponível.\r\n\r\nErro: ")
            + texto(e) + QStringLiteral("\r\n") + QStringLiteral("\r\n")
            + QStringLiteral("Verifique a conexão com o banco de dados.");
    }
    return v;
}

// Inutilizar may pass the same range a second time, when the authority answers that it was voided
// before.
void TEventosNFe::RegistrarNumerosInutilizados(int aSerie, int aInicial, int aFinal)
{
    TEstornoVenda::RegistrarNumerosInutilizados(
        m_conexao, m_config.Contexto.IDEmpresa(),
        {QStringLiteral("55"), QStringLiteral("NFE"), QStringLiteral("5"), QStringLiteral("INUTILIZADO")}, aSerie, aInicial,
        aFinal);
}

// The checks on text, range and existing notes all run before any contact with the authority. Only
// an accepted answer leads to the recording step.
TResultadoEventoNFe TEventosNFe::Inutilizar(int aAno, int aSerie, int aInicial, int aFinal, const QString& aJustificativa)
{
    TResultadoEventoNFe r;
    r.Titulo = QStringLiteral("Inutilizar NF-e");
    const QString justificativa = aJustificativa.trimmed().toUpper();
    const QString faixa = QStringLiteral("Ano: ") + QString::number(aAno) + QStringLiteral("\r\n") + QStringLiteral("Série: ")
                          + QString::number(aSerie) + QStringLiteral("\r\n") + QStringLiteral("Numeração: ") + Numero6(aInicial)
                          + QStringLiteral(" a ") + Numero6(aFinal);
    if (justificativa.size() < 15) {
        r.Mensagem = QStringLiteral("JUSTIFICATIVA INVÁLIDA!\r\n\r\nA justificativa deve ter no mínimo 15 caracteres.\r\n\r\n"
                                    "Caracteres informados: ")
                     + QString::number(justificativa.size()) + QStringLiteral("\r\n")
                     + QStringLiteral("Caracteres necessários: 15");
        return r;
    }
    // A single number is a valid range, so 10 to 10 passes while 10 to 9 does not. The years 2010
    // and 2050 are themselves accepted.
    if (aInicial <= 0 || aFinal < aInicial || aSerie <= 0 || aAno < 2010 || aAno > 2050) {
        r.Mensagem = QStringLiteral("NUMERAÇÃO INVÁLIDA!\r\n\r\n") + faixa;
        return r;
    }
    const TValidacaoNumeracao v = ValidarNumeracaoDisponivel(aSerie, aInicial, aFinal);
    if (!v.Disponivel) {
        r.Mensagem = v.Mensagem;
        return r;
    }
    try {
        QString cnpj = m_config.Contexto.Empresa.CNPJ;
        cnpj.remove(QRegularExpression(QStringLiteral("[^0-9A-Za-z]")));
        // Uses the configured folder as it stands: a number range has no note whose XML folder
        // could be used instead.
        ws::SefazClient cliente(m_config.WebServices);
        ws::VoidingRequest pedido;
        pedido.cnpj = cnpj.toUpper();
        pedido.year = aAno;
        pedido.model = 55;
        pedido.series = aSerie;
        pedido.first = aInicial;
        pedido.last = aFinal;
        pedido.justification = justificativa;
        status(TdmNFe::TextoStatus(ws::Activity::Voiding));
        const ws::VoidingResult i = cliente.voidNumbers(pedido);
        r.Codigo = i.cStat;
        r.Motivo = i.answered() ? i.xMotivo : i.error;
        r.Protocolo = i.nProt;
        r.Arquivo = i.procFile;
        if (!i.answered()) {
            r.SemResposta = true;
            r.Mensagem =
                QStringLiteral("ERRO AO INUTILIZAR\r\n\r\nA SEFAZ não respondeu: %1\r\nNada foi registrado; tente novamente.")
                    .arg(i.error);
            return r;
        }
        // 102 is a voiding just granted and 563 one the authority already had. Accepting both is
        // what lets a range be repeated after a failed recording: the second request gets 563 and
        // still reaches the recording step.
        if (i.cStat != 102 && i.cStat != 563) {
            r.Mensagem = QStringLiteral("ERRO AO INUTILIZAR\r\n\r\nCódigo: %1\r\nMotivo: %2").arg(i.cStat).arg(i.xMotivo);
            return r;
        }
        try {
            RegistrarNumerosInutilizados(aSerie, aInicial, aFinal);
        } catch (const std::exception& e) {
            // Nothing but the local record is outstanding, so this is kept apart from the outer
            // error, which would read as if the voiding had failed.
            r.Pendente = true;
            r.Mensagem = QStringLiteral("A SEFAZ inutilizou a numeração, mas ocorreu erro ao registrá-la: %1\r\n"
                                        "Inutilize a mesma faixa novamente para registrá-la.")
                             .arg(texto(e));
            return r;
        }
        r.Ok = true;
        r.Mensagem = i.cStat == 563
                         ? QStringLiteral("NUMERAÇÃO JÁ ESTAVA INUTILIZADA NA SEFAZ!\r\n\r\nA faixa foi registrada no sistema.")
                               + QStringLiteral("\r\n") + QStringLiteral("\r\n") + faixa
                         : QStringLiteral("INUTILIZAÇÃO REALIZADA COM SUCESSO!\r\n\r\nProtocolo: ") + i.nProt
                               + QStringLiteral("\r\n") + QStringLiteral("\r\n") + faixa;
    } catch (const std::exception& e) {
        r.Mensagem = QStringLiteral("ERRO AO INUTILIZAR\r\n\r\n") + texto(e);
    }
    return r;
}

// ---- what a failure or a kill left -------------------------------------------------------

int TEventosNFe::ConcluirPendentes()
{
    // Counts notes, not events: one with a cancellation and two letters recorded here adds 1.
    int concluidas = 0;
    // The events saved in the documents folder name their keys: only those notes are read.
    QSet<QString> pastas{m_config.WebServices.saveDir};
    // A set, because one note can have several event files and should be read once.
    QSet<QString> chaves;
    // The name is the event type, the 44-digit key and a two-digit sequence; group 2 is the key.
    // What follows procEventoNFe is left open, as in the file search.
    const QRegularExpression re(QStringLiteral("^(110111|110110)(\\d{44})\\d\\d-procEventoNFe"));
    for (const QString& p : pastas) {
        // An empty path would make QDir list the current working directory.
        if (p.isEmpty()) continue;
        for (const QString& a : QDir(p).entryList({QStringLiteral("11011*-procEventoNFe*.xml")}, QDir::Files)) {
            // The listing pattern is wider than the expression, so a name starting with 110112 is
            // listed but dropped here.
            const auto m = re.match(a);
            if (m.hasMatch()) chaves.insert(m.captured(2));
        }
    }
    for (const QString& chave : chaves) {
        int venda = 0;
        // One try for each key: a note that fails is logged and the remaining ones are still
        // handled.
        try {
            venda = m_conexao
                        .scalar(QStringLiteral("SELECT FIRST 1 CODIGO FROM VENDAS WHERE EMPRESA = :E AND TIPO_NF = 'NFE' "
                                               "AND NFE_CHAVEACESSO = :K"),
                                {{QStringLiteral("E"), m_config.Contexto.IDEmpresa()}, {QStringLiteral("K"), chave}})
                        .toInt();
            // No note of this company has the key, for instance when the folder also holds another
            // company's events.
            if (venda <= 0) continue;
            const Nota n = ler(venda);
            bool feito = false;
            // Saves reading the file for notes already cancelled. It rests on an unlocked read, so
            // RegistrarCancelamento checks again under its lock.
            if (n.operacao != kCancelado && n.status != kCancelado) {
                const ws::Cancellation c = ws::savedCancellation(m_config.WebServices.saveDir, chave);
                // A saved answer alone is not enough: a refusal may be on disk too, and it must
                // not cancel the note.
                if (c.registered && RegistrarCancelamento(venda, c)) feito = true;
            }
            // Done for cancelled notes as well, since their accepted letters may be missing from
            // the database just the same.
            if (registrarCartasSalvas(n, m_config.WebServices.saveDir) > 0) feito = true;
            if (feito) ++concluidas;
        } catch (const std::exception& e) {
            logarPendente(chave, texto(e));
        }
    }
    // The marks of cancellations this terminal sent before it stopped (and of any interrupted)
    // whose answer is not saved here: the authority holds no cancellation of theirs that this
    // terminal knows of, and the notes stand again. One whose registered answer is saved stays
    // marked until it is recorded.
    try {
        // Comes after the loop on purpose: cancellations recorded there have already cleared their
        // marks, and the callback tells Liberar which of the remaining ones still have a
        // registered answer on disk.
        TCancelamentoEmCurso::Liberar(
            m_conexao, m_config.Contexto.IDEmpresa(), m_config.Contexto.Terminal,
            [this](const QString& chave) { return ws::savedCancellation(m_config.WebServices.saveDir, chave).registered; });
    } catch (const std::exception& e) {
        // The empty key says the failure concerns no single note, and logarPendente then writes
        // the error text alone.
        logarPendente(QString(), texto(e));
    }
    return concluidas;
}

void TEventosNFe::logarPendente(const QString& aChave, const QString& aErro)
{
    // Does nothing without a logger, so the catch blocks of ConcluirPendentes can call it
    // unconditionally.
    if (!m_config.Contexto.Log) return;
    TEventoLog l;
    l.Usuario = m_config.Contexto.Usuario;
    l.Modulo = QStringLiteral("Nota Fiscal");
    l.Acao = QStringLiteral("Eventos pendentes");
    // Both values go into one arg call, which fills the places together, so a "%2" inside the key
    // or a "%1" inside the error text is not taken for a placeholder.
    l.Detalhes = aChave.isEmpty() ? aErro : QStringLiteral("NF-e %1: %2").arg(aChave, aErro);
    l.Nivel = TNivelLog::nlError;
    m_config.Contexto.Log(l);
}
