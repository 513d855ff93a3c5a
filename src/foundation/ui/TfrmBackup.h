#pragma once
// The backup window: makes a Firebird backup file of the database the program is using and
// restores one, over that database or beside it, through the Firebird services in a worker
// thread. The shared connection is closed while a job runs and opened again when it ends.
// It also shows the database, its size and the newest backup, lists the backups of the backup
// folder <root>/DB/Backups, opens that folder, deletes a backup, and keeps its option choices
// in <root>/backup.ini.
//
// The database is the one the shared connection uses (embedded file or server database), not a
// fixed path: a terminal whose database is on the server backs up the server's database. The
// backup file is always written and read on this computer; the data travels through the
// service connection.
#include "TfrmUniversal.h"
#include "platform/db/Services.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTimer;

class TfrmBackup : public TfrmUniversal {
    Q_OBJECT
public:
    explicit TfrmBackup(QWidget* parent = nullptr);
    ~TfrmBackup() override;

    QTabWidget* PageControl;
    QWidget* tsBackup;
    QWidget* tsRestore;
    QLabel* lblValorBanco;
    QLabel* lblValorTamanho;
    QLabel* lblValorUltimoBackup;
    QPushButton* btnAtualizar;
    QListWidget* lstHistorico;
    QPushButton* btnAbrirPasta;
    QPushButton* btnExcluirBackup;
    QLineEdit* edtCaminhoBackup;
    QPushButton* btnProcurarBackup;
    QCheckBox* chkCompactar;
    QCheckBox* chkVerificar;
    QCheckBox* chkMetadata;
    QCheckBox* chkIgnoreLimbo;
    QCheckBox* chkIgnoreChecksums;
    QPlainTextEdit* memoLogBackup;
    QProgressBar* pbBackup;
    QLabel* lblProgressoBackup;
    QPushButton* btnExecutarBackup;
    QPushButton* btnLimparLogBackup;
    QLineEdit* edtArquivoBackup;
    QPushButton* btnProcurarRestore;
    QCheckBox* chkSubstituir;
    QPlainTextEdit* memoLogRestore;
    QProgressBar* pbRestore;
    QLabel* lblProgressoRestore;
    QPushButton* btnExecutarRestore;
    QPushButton* btnLimparLogRestore;
    QTimer* Timer1;

    // Handlers.
    void btnExecutarBackupClick();
    void btnExecutarRestoreClick();
    void btnAtualizarClick();
    void btnExcluirBackupClick();
    void btnAbrirPastaClick();
    void btnProcurarBackupClick();
    void btnProcurarRestoreClick();
    void lstHistoricoClick(QListWidgetItem* AItem);

    bool BackupEmAndamento() const { return FBackupEmAndamento; }
    bool RestoreEmAndamento() const { return FRestoreEmAndamento; }
    // The database backed up and restored, as the engine sees it, and its connection settings.
    const QString& CaminhoBanco() const { return FCaminhoBanco; }
    const zorv::db::ConnectionParams& ParametrosBanco() const { return FParametros; }
    const QString& PastaBackup() const { return FPastaBackup; }
    const QString& UltimoArquivoBackup() const { return FUltimoArquivoBackup; }
    const QString& UltimoBancoRestore() const { return FUltimoBancoRestore; }

    // ---- the window's rules, without the window ----

    // "0 bytes" below 1 KiB, then "0.00 KB", "0.00 MB", "0.00 GB" with the program's decimal
    // separator.
    static QString FormatarTamanho(qint64 ABytes);
    // <pasta>/Backup_yyyymmdd_hhnnss.fbk
    static QString NomeArquivoBackup(const QString& APasta, const QDateTime& AMomento);
    // The database itself when replacing, else its name with "_restore" before the extension.
    static QString DestinoRestore(const QString& ABanco, bool ASubstituir);

    struct TItemHistorico {
        QString Nome; // file name, without folder
        QDateTime Data; // last write
        qint64 Tamanho = 0;
        QString Linha; // "dd/mm/yyyy hh:nn - name (size)"
    };
    // The "*.fbk" files of the folder, newest first.
    static QList<TItemHistorico> ListarHistorico(const QString& APasta);

    // Where the database and the backups are, and the options file (tests may use their own).
    static QString PastaBackupPadrao();
    static QString ArquivoConfiguracoes();

protected:
    void FormCreate() override;
    void FormShow() override;
    bool FormCloseQuery() override;

private:
    void CriarServicos();
    void CarregarConfiguracoes();
    void SalvarConfiguracoes();
    void AtualizarInformacoes();
    void CarregarHistorico();
    bool ValidarBackup();
    bool ValidarRestore();
    void AdicionarLogBackup(const QString& ALinha);
    void AdicionarLogRestore(const QString& ALinha);
    void HabilitarBackup(bool AHabilitar);
    void HabilitarRestore(bool AHabilitar);
    void BackupConcluido(const QString& AErroMensagem);
    void RestoreConcluido(const QString& AErroMensagem);
    // Opens the shared connection again on the database this window works on. Returns the
    // error message, empty when connected.
    QString Reconectar();
    void Desconectar();
    qint64 TamanhoBanco();
    QString NomeSelecionado() const;

    zorv::db::ConnectionParams FParametros;
    std::unique_ptr<zorv::db::Services> FBackupService;
    std::unique_ptr<zorv::db::Services> FRestoreService;
    bool FBackupEmAndamento = false;
    bool FRestoreEmAndamento = false;
    QString FCaminhoBanco;
    QString FPastaBackup;
    QString FUltimoArquivoBackup;
    QString FUltimoBancoRestore;
};
