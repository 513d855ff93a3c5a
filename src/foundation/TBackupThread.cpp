/*
 * Runs one backup or restore on a worker thread and turns its outcome into signals. Each run()
 * hands Executar a lambda that makes the service call; Executar gives it a callback that emits
 * Progresso, then emits the closing Log line and finally Concluido.
 */
#include "TBackupThread.h"

#include "platform/core/Exceptions.h"

#include <QTime>

// ATexto must bring the closing bracket: "] Backup executado com sucesso" at 14:05:09 gives
// "[14:05:09] Backup executado com sucesso".
QString LinhaLogComHora(const QString& ATexto)
{
    return QStringLiteral("[") + QTime::currentTime().toString(QStringLiteral("HH:mm:ss")) + ATexto;
}

TServicoThread::TServicoThread()
{
    connect(this, &QThread::finished, this, &QObject::deleteLater);
}

void TServicoThread::Executar(const Trabalho& ATrabalho, const QString& ASucesso)
{
    // An exception that left run() would end the program, so both handlers turn it into a message.
    try {
        ATrabalho([this](const QString& linha) { Q_EMIT Progresso(linha); });
        Q_EMIT Log(LinhaLogComHora(ASucesso));
    } catch (const std::exception& e) {
        FErroMensagem = zorv::messageOf(e);
        // An empty text in Concluido means success, so a failure without a message gets this one.
        if (FErroMensagem.isEmpty()) FErroMensagem = QStringLiteral("Erro desconhecido");
        Q_EMIT Log(QStringLiteral("[ERRO] ") + FErroMensagem);
    } catch (...) {
        FErroMensagem = QStringLiteral("Erro desconhecido");
        Q_EMIT Log(QStringLiteral("[ERRO] ") + FErroMensagem);
    }
    Q_EMIT Concluido(FErroMensagem);
}

TBackupThread::TBackupThread(const zorv::db::Services& ABackupService, const QString& AArquivoDestino,
                             zorv::db::Services::BackupOptions AOpcoes)
    : FBackupService(ABackupService), FArquivoDestino(AArquivoDestino), FOpcoes(AOpcoes)
{}

void TBackupThread::run()
{
    // The file is written here, by this program, whichever engine makes the backup.
    Executar(
        [this](const auto& progresso) {
            FBackupService.backup(FArquivoDestino, FOpcoes, zorv::db::Services::FileSide::Client, progresso);
        },
        QStringLiteral("] Backup executado com sucesso"));
}

TRestoreThread::TRestoreThread(const zorv::db::Services& ARestoreService, const QString& AArquivoBackup,
                               const QString& ABancoDestino, zorv::db::Services::RestoreMode AModo)
    : FRestoreService(ARestoreService), FArquivoBackup(AArquivoBackup), FBancoDestino(ABancoDestino), FModo(AModo)
{}

void TRestoreThread::run()
{
    Executar([this](const auto& progresso) { FRestoreService.restore(FArquivoBackup, FBancoDestino, FModo, progresso); },
             QStringLiteral("] Restore executado com sucesso"));
}
