/*
 * Names the marker of a database update and, after an interrupted one, validates the database and
 * turns the outcome into a result for the caller. A validation that fails returns early with only
 * Mensagem filled; one that finishes sets the counts, then tries to save the report, then words
 * the message, which quotes the report's path if there is one.
 */
#include "domain/schema/TVerificacaoBanco.h"

#include "platform/core/DataRoot.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Services.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QSaveFile>

namespace TVerificacaoBanco {

QString MarcadorAtualizacao(const zorv::db::ConnectionParams& AParams)
{
    const QByteArray qual = (AParams.host + u'|' + QString::number(AParams.port) + u'|' + AParams.database).toUtf8();
    const QString nome = QString::fromLatin1(QCryptographicHash::hash(qual, QCryptographicHash::Sha1).toHex().left(16));
    return zorv::DataRoot::path(QStringLiteral("atualizacao-em-andamento-%1").arg(nome));
}

TResultadoVerificacao VerificarAposInterrupcao(const zorv::db::ConnectionParams& AParams, const QString& APastaRelatorio)
{
    TResultadoVerificacao r;
    zorv::db::Services::ValidationReport relatorio;
    try {
        relatorio = zorv::db::Services(AParams).validate(AParams.database);
    } catch (const std::exception& e) {
        // Executada stays false here, so Danificado() is false too: the caller has to read
        // Mensagem to learn that nothing was checked.
        r.Mensagem = QStringLiteral("A última atualização do banco de dados neste computador foi interrompida, e a "
                                    "verificação do banco de dados não pôde ser feita:\r\n%1\r\n"
                                    "Faça uma cópia de segurança (menu Sistema, Backup) e chame o suporte técnico se "
                                    "algo não funcionar.")
                         .arg(zorv::messageOf(e));
        return r;
    }
    r.Executada = true;
    r.Erros = relatorio.errors;
    r.Avisos = relatorio.warnings;
    // A report that can't be saved doesn't fail the check: Relatorio stays empty and the counts
    // still stand.
    if (QDir().mkpath(APastaRelatorio)) {
        QSaveFile f(QDir(APastaRelatorio)
                        .filePath(QStringLiteral("verificacao-banco-%1.txt")
                                      .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")))));
        if (f.open(QIODevice::WriteOnly)) {
            f.write(relatorio.lines.join(u'\n').toUtf8() + '\n');
            // QSaveFile puts the file in place only on commit, so Relatorio never names a
            // half-written report.
            if (f.commit()) r.Relatorio = f.fileName();
        }
    }
    // Warnings alone leave Mensagem empty.
    if (r.Erros > 0)
        r.Mensagem = QStringLiteral("A última atualização do banco de dados neste computador foi interrompida, e a "
                                    "verificação do banco de dados encontrou %1 erro(s): o banco está danificado.\r\n"
                                    "O que fazer: peça a todos que saiam do sistema, faça uma cópia de segurança (menu "
                                    "Sistema, Backup) e restaure essa mesma cópia, o que reconstrói o banco; se a cópia "
                                    "falhar, restaure a última cópia de segurança boa e chame o suporte técnico.%2")
                         .arg(r.Erros)
                         .arg(r.Relatorio.isEmpty() ? QString()
                                                    : QStringLiteral("\r\nO relatório da verificação está em: ") + r.Relatorio);
    return r;
}

} // namespace TVerificacaoBanco
