#pragma once
// The worker threads of the backup window: each runs one backup or restore through the
// Firebird services, off the interface thread. A worker touches only its own copies of the
// service settings and file names; its log lines and its end reach the window as queued
// signals, on the interface thread: Log and Progresso while it works, Concluido last (with the
// error message, empty on success). Started with start(); it frees itself (deleteLater) when
// it ends, so it has no parent and nobody keeps its address.
#include "platform/db/Services.h"

#include <QString>
#include <QThread>

class TBackupThread : public QThread {
    Q_OBJECT
public:
    TBackupThread(const zorv::db::Services& ABackupService, const QString& AArquivoDestino,
                  zorv::db::Services::BackupOptions AOpcoes);

    const QString& ArquivoDestino() const { return FArquivoDestino; }
Q_SIGNALS:
    // A line for the window's log ("[hh:mm:ss] Backup executado com sucesso", "[ERRO] ...").
    void Log(const QString& ALinha);
    // A line the service reported while it works.
    void Progresso(const QString& ALinha);
    // The job ended; the error message, empty on success.
    void Concluido(const QString& AErroMensagem);

protected:
    void run() override;

private:
    zorv::db::Services FBackupService;
    QString FArquivoDestino;
    zorv::db::Services::BackupOptions FOpcoes;
    QString FErroMensagem;
};

class TRestoreThread : public QThread {
    Q_OBJECT
public:
    TRestoreThread(const zorv::db::Services& ARestoreService, const QString& AArquivoBackup, const QString& ABancoDestino,
                   zorv::db::Services::RestoreMode AModo);

    const QString& BancoDestino() const { return FBancoDestino; }

Q_SIGNALS:
    void Log(const QString& ALinha);
    void Progresso(const QString& ALinha);
    void Concluido(const QString& AErroMensagem);

protected:
    void run() override;

private:
    zorv::db::Services FRestoreService;
    QString FArquivoBackup;
    QString FBancoDestino;
    zorv::db::Services::RestoreMode FModo;
    QString FErroMensagem;
};

// "[" + the time of day + the text, as every timed line of the backup logs.
QString LinhaLogComHora(const QString& ATexto);
