/*
 * Queues the e-mails of a sale as rows of VENDAS_EMAIL and then works through that queue. Agendar
 * and AgendarDestinos only insert rows; Enviar reads the open ones, claims each by an UPDATE,
 * hands it to TServicos::EnviarEmailVenda and writes the outcome back in SITUACAO. The other
 * public methods chain the two steps, recording before sending, and put the errors of the first
 * ahead of those of the second. Exceptions caught on the way go through Registrar, which feeds
 * both the returned Erros and the log.
 */
#include "TEmailVendaPDV.h"

#include "platform/core/Exceptions.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"

#include <QDateTime>

#include <vector>

using zorv::db::Query;

namespace {

const QString kCliente = QStringLiteral("CLIENTE");
const QString kContador = QStringLiteral("CONTADOR");
// A destination of its own, because rows are unique by sale and DESTINO: under CONTADOR, the row
// of the authorised document would keep the cancellation from being recorded.
const QString kContadorCancelamento = QStringLiteral("CONTCANC"); // the cancelled document and its event

} // namespace

// Keeps a reference to the connection, which must outlive this object, but its own copies of the
// company data and mail settings: a later change to the configuration is not seen here.
TEmailVendaPDV::TEmailVendaPDV(zorv::db::Connection& aConexao, TDadosEmpresa aEmpresa, TEnvioEmailNF aEnvio)
    : FConexao(aConexao), FEmpresa(std::move(aEmpresa)), FEnvio(std::move(aEnvio))
{}

// The text is added to Erros before the log is tried, so the caller gets the failure even when no
// Log is set.
void TEmailVendaPDV::Registrar(TResultado& r, const QString& aErro)
{
    const QString texto = QStringLiteral("Erro ao enviar e-mail da %1: ").arg(Documento) + aErro;
    r.Erros << texto;
    if (Log)
        Log({UsuarioID, QStringLiteral("SISTEMA"), QStringLiteral("PDV"), QStringLiteral("PDV_EMAIL"), texto,
             TNivelLog::nlError});
}

TEmailVendaPDV::TResultado TEmailVendaPDV::Agendar(int aVenda, bool aContingencia)
{
    TResultado r;
    // Without a mail server no row is written at all, so a server configured later does not send
    // the mails of earlier sales.
    if (!FEnvio.Smtp.isConfigured()) return r;
    try {
        Query v(FConexao, QStringLiteral("SELECT EMPRESA, CLIENTE_CPFCNPJ, NFE_CHAVEACESSO FROM VENDAS WHERE CODIGO = :V"));
        v.bind(QStringLiteral("V"), aVenda).open();
        if (!v.next()) return r;
        const int empresa = v.value(0).toInt();
        // Trimmed, so a column holding only blanks counts as empty, here and for the access key.
        const bool documento = !v.value(1).toString().trimmed().isEmpty();
        const bool fiscal = !v.value(2).toString().trimmed().isEmpty();
        v.close();
        if (!fiscal) return r;

        QStringList destinos;
        if (documento) destinos << kCliente;
        if (!aContingencia && FEmpresa.EMAIL_ENVIA_XML == u"SIM") destinos << kContador;
        // The one-row RDB$DATABASE turns the NOT EXISTS test into a conditional insert: a second
        // call for the same sale inserts nothing and is no error. One try covers the loop, so a
        // failed insert also skips the destinations after it.
        for (const QString& d : destinos)
            FConexao.execute(QStringLiteral("INSERT INTO VENDAS_EMAIL (EMPRESA, ID_VENDA, DESTINO, DATA_CRIACAO) "
                                            "SELECT :E, :V, :D, CURRENT_TIMESTAMP FROM RDB$DATABASE WHERE NOT EXISTS "
                                            "(SELECT 1 FROM VENDAS_EMAIL WHERE ID_VENDA = :V AND DESTINO = :D)"),
                             {{QStringLiteral("E"), empresa}, {QStringLiteral("V"), aVenda}, {QStringLiteral("D"), d}});
    } catch (const std::exception& e) {
        Registrar(r, zorv::messageOf(e));
    }
    return r;
}

// Selecting from VENDAS takes the company from the sale itself and inserts nothing, without an
// error, when the sale does not exist or has no access key.
void TEmailVendaPDV::AgendarDestinos(TResultado& r, int aVenda, const QStringList& aDestinos)
{
    if (!FEnvio.Smtp.isConfigured() || FEmpresa.EMAIL_ENVIA_XML != u"SIM") return;
    try {
        for (const QString& d : aDestinos)
            FConexao.execute(QStringLiteral("INSERT INTO VENDAS_EMAIL (EMPRESA, ID_VENDA, DESTINO, DATA_CRIACAO) "
                                            "SELECT EMPRESA, CODIGO, :D, CURRENT_TIMESTAMP FROM VENDAS WHERE CODIGO = :V "
                                            "AND NFE_CHAVEACESSO IS NOT NULL AND NOT EXISTS "
                                            "(SELECT 1 FROM VENDAS_EMAIL WHERE ID_VENDA = :V AND DESTINO = :D)"),
                             {{QStringLiteral("V"), aVenda}, {QStringLiteral("D"), d}});
    } catch (const std::exception& e) {
        Registrar(r, zorv::messageOf(e));
    }
}

// Enviar runs even if nothing was recorded, and takes all the open mails of the sale, a customer's
// copy left pending included. Pass a sale above 0: Enviar reads 0 as the whole company.
TEmailVendaPDV::TResultado TEmailVendaPDV::EnviarAoContador(int aVenda)
{
    TResultado a;
    AgendarDestinos(a, aVenda, {kContador});
    TResultado e = Enviar(aVenda);
    e.Erros = a.Erros + e.Erros;
    return e;
}

// Each sale is recorded and sent before the next, so a failure in one does not stop the others. An
// empty list gives zero counts.
TEmailVendaPDV::TResultado TEmailVendaPDV::EnviarAoContador(const QList<int>& aVendas)
{
    TResultado r;
    for (int v : aVendas) {
        const TResultado u = EnviarAoContador(v);
        r.Enviados += u.Enviados;
        r.Pendentes += u.Pendentes;
        r.Avisos << u.Avisos;
        r.Erros << u.Erros;
    }
    return r;
}

TEmailVendaPDV::TResultado TEmailVendaPDV::EnviarCancelamentoAoContador(int aVenda)
{
    TResultado a;
    AgendarDestinos(a, aVenda, {kContadorCancelamento});
    TResultado e = Enviar(aVenda);
    e.Erros = a.Erros + e.Erros;
    return e;
}

TEmailVendaPDV::TResultado TEmailVendaPDV::Enviar(int aVenda)
{
    TResultado r;
    struct Linha {
        int id, venda;
        bool contador;
    };
    // The list is read in full before the first mail goes out, so the updates below do not change
    // rows still being read.
    std::vector<Linha> linhas;
    try {
        // ENVIANDO rows are listed too, or a mail left by a program that died would never come up
        // again; the claim below decides which of them may be taken.
        Query q(FConexao, aVenda > 0 ? QStringLiteral("SELECT ID, ID_VENDA, DESTINO FROM VENDAS_EMAIL WHERE ID_VENDA = :V AND "
                                                      "SITUACAO IN ('PENDENTE', 'ENVIANDO') ORDER BY ID")
                                     : QStringLiteral("SELECT ID, ID_VENDA, DESTINO FROM VENDAS_EMAIL WHERE EMPRESA = :E AND "
                                                      "SITUACAO IN ('PENDENTE', 'ENVIANDO') ORDER BY ID"));
        if (aVenda > 0)
            q.bind(QStringLiteral("V"), aVenda);
        else
            q.bind(QStringLiteral("E"), FEmpresa.EMPRESA);
        q.open();
        while (q.next()) {
            const QString destino = q.value(2).toString().trimmed();
            linhas.push_back({q.value(0).toInt(), q.value(1).toInt(), destino == kContador || destino == kContadorCancelamento});
        }
    } catch (const std::exception& e) {
        Registrar(r, zorv::messageOf(e));
        return r;
    }

    // Closes an attempt: TENTATIVAS grows here, not at the claim. DATA_ENVIO is filled for ENVIADO
    // alone, and an empty reason writes NULL, so a mail that fails once and then goes out ends
    // with two attempts and no ULTIMO_ERRO.
    auto marcar = [&](const Linha& l, const QString& situacao, const QString& motivo) {
        FConexao.execute(
            QStringLiteral("UPDATE VENDAS_EMAIL SET SITUACAO = :S, ULTIMO_ERRO = :M, TENTATIVAS = TENTATIVAS + 1, "
                           "DATA_TENTATIVA = CURRENT_TIMESTAMP, DATA_ENVIO = :DE WHERE ID = :ID"),
            {{QStringLiteral("S"), situacao},
             {QStringLiteral("DE"), situacao == u"ENVIADO" ? zorv::db::Value(QDateTime::currentDateTime()) : zorv::db::Value()},
             {QStringLiteral("M"), motivo.isEmpty() ? zorv::db::Value() : zorv::db::Value(motivo.left(500))},
             {QStringLiteral("ID"), l.id}});
    };
    for (const Linha& l : linhas) {
        using R = TResultadoEmail;
        QString falha;
        try {
            // Taken first, so two programs sending the pending mails at once never mail one
            // twice; a mail left "ENVIANDO" by a program that died is taken again after a while.
            const qint64 tomada = FConexao.execute(
                QStringLiteral("UPDATE VENDAS_EMAIL SET SITUACAO = 'ENVIANDO', DATA_TENTATIVA = CURRENT_TIMESTAMP WHERE ID = :ID "
                               "AND (SITUACAO = 'PENDENTE' OR (SITUACAO = 'ENVIANDO' AND DATA_TENTATIVA < DATEADD(-10 MINUTE TO "
                               "CURRENT_TIMESTAMP)))"),
                {{QStringLiteral("ID"), l.id}});
            // No row updated means another program holds the mail or has finished it: claimed 3
            // minutes ago it is skipped and not counted, claimed 12 minutes ago it is taken.
            if (tomada != 1) continue;
            // The customer's copy is the one the conclusion asks for by itself: the company's
            // automatic-mail setting does not hold it back.
            const R res = TServicos::EnviarEmailVenda(FConexao, FEmpresa, l.venda, FEnvio, true, l.contador);
            switch (res) {
            case R::Enviado:
                marcar(l, QStringLiteral("ENVIADO"), {});
                ++r.Enviados;
                break;
            // This and the two cases below end in DESCARTADO, which the query above does not
            // select, so these mails are not retried. This one gives the caller no Aviso.
            case R::Desligado:
                marcar(l, QStringLiteral("DESCARTADO"), QStringLiteral("Envio de e-mail desligado na configuração da empresa."));
                break;
            case R::SemDestinatario: {
                const QString aviso =
                    l.contador
                        ? QStringLiteral(
                            "Email não cadastrado nas configurações. \r\n\r\nNão foi possivel enviar XML da Nota Fiscal por email.")
                        : QStringLiteral(
                            "Cliente não tem email cadastrado. \r\n\r\nNão foi possivel enviar XML da Nota Fiscal por email.");
                marcar(l, QStringLiteral("DESCARTADO"), aviso);
                r.Avisos << aviso;
                break;
            }
            case R::SemArquivo: {
                const QString aviso = QStringLiteral("Arquivo XML não foi gerado para enviar por e-mail.");
                marcar(l, QStringLiteral("DESCARTADO"), aviso);
                r.Avisos << aviso;
                break;
            }
            }
            continue;
        } catch (const std::exception& e) {
            falha = zorv::messageOf(e);
        }
        // Reached only through an exception; the outcomes of the switch have left by the continue
        // above.
        ++r.Pendentes;
        Registrar(r, falha);
        // Guarded on its own, so a database error here does not stop the remaining mails. A
        // claimed row then stays ENVIANDO and can be taken again after ten minutes.
        try {
            marcar(l, QStringLiteral("PENDENTE"), falha);
        } catch (const std::exception& e) {
            Registrar(r, zorv::messageOf(e));
        }
    }
    return r;
}

// Only Erros is carried over from Agendar, as it fills nothing else.
TEmailVendaPDV::TResultado TEmailVendaPDV::EnviarDaVenda(int aVenda, bool aContingencia)
{
    TResultado a = Agendar(aVenda, aContingencia);
    TResultado e = Enviar(aVenda);
    e.Erros = a.Erros + e.Erros;
    return e;
}
