#include "TBackupThread.h"

#include "platform/core/Exceptions.h"

#include <QTime>

QString LinhaLogComHora(const QString& ATexto)
{
    return QStringLiteral("[") + QTime::currentTime().toString(QStringLiteral("HH:mm:ss")) + ATexto;
}

TBackupThread::TBackupThread(const zorv::db::Services& ABackupService, const QString& AArquivoDestino,
                             zorv::db::Services::BackupOptions AOpcoes)
    : FBackupService(ABackupService), FArquivoDestino(AArquivoDestino), FOpcoes(AOpcoes)
{
    connect(this, &QThread::finished, this, &QObject::deleteLater);
}

void TBackupThread::run()
{
    try {
        // The file is written here, by this program, whichever engine makes the backup.
        FBackupService.backup(FArquivoDestino, FOpcoes, zorv::db::Services::FileSide::Client,
                              [this](const QString& linha) { Q_EMIT Progresso(linha); });
        Q_EMIT Log(LinhaLogComHora(QStringLiteral("] Backup executado com sucesso")));
    } catch (const std::exception& e) {
        FErroMensagem = zorv::messageOf(e);
        if (FErroMensagem.isEmpty()) FErroMensagem = QStringLiteral("Erro desconhecido");
        Q_EMIT Log(QStringLiteral("[ERRO] ") + FErroMensagem);
    } catch (...) {
        FErroMensagem = QStringLiteral("Erro desconhecido");
        Q_EMIT Log(QStringLiteral("[ERRO] ") + FErroMensagem);
    }
    Q_EMIT Concluido(FErroMensagem);
}

TRestoreThread::TRestoreThread(const zorv::db::Services& ARestoreService, const QString& AArquivoBackup,
                               const QString& ABancoDestino, zorv::db::Services::RestoreMode AModo)
    : FRestoreService(ARestoreService), FArquivoBackup(AArquivoBackup), FBancoDestino(ABancoDestino), FModo(AModo)
{
    connect(this, &QThread::finished, this, &QObject::deleteLater);
}

void TRestoreThread::run()
{
    try {
        FRestoreService.restore(FArquivoBackup, FBancoDestino, FModo, [this](const QString& linha) { Q_EMIT Progresso(linha); });
        Q_EMIT Log(LinhaLogComHora(QStringLiteral("] Restore executado com sucesso")));
    } catch (const std::exception& e) {
        FErroMensagem = zorv::messageOf(e);
        if (FErroMensagem.isEmpty()) FErroMensagem = QStringLiteral("Erro desconhecido");
        Q_EMIT Log(QStringLiteral("[ERRO] ") + FErroMensagem);
    } catch (...) {
        FErroMensagem = QStringLiteral("Erro desconhecido");
        Q_EMIT Log(QStringLiteral("[ERRO] ") + FErroMensagem);
    }
    Q_EMIT Concluido(FErroMensagem);
}
