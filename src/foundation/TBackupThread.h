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

#include <functional>

// What both workers share: the signals and the body that runs the job and reports its end.
class TServicoThread : public QThread {
    Q_OBJECT
public:
    TServicoThread();

Q_SIGNALS:
    // A line for the window's log ("[hh:mm:ss] Backup executado com sucesso", "[ERRO] ...").
    void Log(const QString& ALinha);
    // A line the service reported while it works.
    void Progresso(const QString& ALinha);
    // The job ended; the error message, empty on success.
    void Concluido(const QString& AErroMensagem);

protected:
    using Trabalho = std::function<void(const std::function<void(const QString&)>& AProgresso)>;
    // Runs the job, logs ASucesso with the time or the error, and ends with Concluido.
    void Executar(const Trabalho& ATrabalho, const QString& ASucesso);

private:
    QString FErroMensagem;
};

class TBackupThread : public TServicoThread {
    Q_OBJECT
public:
    TBackupThread(const zorv::db::Services& ABackupService, const QString& AArquivoDestino,
                  zorv::db::Services::BackupOptions AOpcoes);

    const QString& ArquivoDestino() const { return FArquivoDestino; }

protected:
    void run() override;

private:
    zorv::db::Services FBackupService;
    QString FArquivoDestino;
    zorv::db::Services::BackupOptions FOpcoes;
};

class TRestoreThread : public TServicoThread {
    Q_OBJECT
public:
    TRestoreThread(const zorv::db::Services& ARestoreService, const QString& AArquivoBackup, const QString& ABancoDestino,
                   zorv::db::Services::RestoreMode AModo);

    const QString& BancoDestino() const { return FBancoDestino; }

protected:
    void run() override;

private:
    zorv::db::Services FRestoreService;
    QString FArquivoBackup;
    QString FBancoDestino;
    zorv::db::Services::RestoreMode FModo;
};

// "[" + the time of day + the text, as every timed line of the backup logs.
QString LinhaLogComHora(const QString& ATexto);
