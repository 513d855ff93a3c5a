/*
 * Finishes an authorised note in two stages, the DANFE made from its saved XML and then the mails,
 * and gathers both outcomes in one result. The DANFE steps share a try block: the first that
 * throws skips the rest, and its message goes to ErroImpressao. The mail stage follows either way
 * and takes only the sale's code from the caller.
 */
#include "invoices/TDocumentosNFe.h"

#include "domain/TEmailVendaPDV.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Connection.h"
#include "platform/report/PagedDocument.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// The connection is held by reference, so it must outlive this object.
TDocumentosNFe::TDocumentosNFe(zorv::db::Connection& aConexao, TConfigDocumentosNFe aConfig)
    : m_conexao(aConexao), m_config(std::move(aConfig))
{}

TResultadoDocumentosNFe TDocumentosNFe::Concluir(int aVenda)
{
    TResultadoDocumentosNFe r;
    QString arquivo, chave;
    try {
        const zorv::db::Value a =
            m_conexao.scalar(QStringLiteral("SELECT NFE_ARQUIVO FROM VENDAS WHERE CODIGO = :V"), {{QStringLiteral("V"), aVenda}});
        arquivo = a.toString().trimmed();
        QFile f(arquivo);
        // A sale with no stored path ends in the same error as a file that cannot be opened.
        if (arquivo.isEmpty() || !f.open(QIODevice::ReadOnly))
            throw zorv::InvalidOperation(QStringLiteral("Arquivo XML da NF-e não encontrado: %1").arg(arquivo));
        const zorv::report::Danfe danfe(f.readAll(), m_config.Danfe);
        chave = danfe.document().accessKey();
        if (!m_config.PastaPDF.isEmpty()) {
            QDir().mkpath(m_config.PastaPDF);
            // The key is read from the XML, not the row, so a second run for the same note names
            // the same PDF.
            r.ArquivoPDF = m_config.PastaPDF + QLatin1Char('/') + chave + QStringLiteral("-nfe.pdf");
            zorv::report::writePdf(danfe, r.ArquivoPDF);
        }
        // Printing comes last: if it throws, the PDF is already written and its path is in the
        // result.
        if (m_config.Imprimir) {
            r.Impresso = zorv::report::printOnDefaultPrinter(danfe);
        }
    } catch (const std::exception& e) {
        r.ErroImpressao = zorv::messageOf(e);
    }
    TEmailVendaPDV email(m_conexao, m_config.Contexto.Empresa, m_config.Email);
    email.UsuarioID = m_config.Contexto.Usuario;
    email.Log = m_config.Contexto.Log;
    email.Documento = QStringLiteral("NF-e");
    // The customer's copy unless the company turned the NF-e mails off; the accountant's as
    // its own setting says.
    const bool cliente = m_config.Contexto.Empresa.EMAIL_NFE_ENVIA.trimmed().toUpper() != u"NAO";
    // A blank setting counts as on; " nao " becomes "NAO" and leaves only the accountant's mail.
    const TEmailVendaPDV::TResultado m = cliente ? email.EnviarDaVenda(aVenda, false) : email.EnviarAoContador(aVenda);
    r.EmailsEnviados = m.Enviados;
    r.EmailsPendentes = m.Pendentes;
    r.ErrosEmail = m.Erros;
    r.Avisos = m.Avisos;
    return r;
}
