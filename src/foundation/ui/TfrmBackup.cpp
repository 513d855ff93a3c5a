/*
 * Runs Firebird backups and restores from one window with a page for each job, and lists the
 * backup files in the default folder. Creation copies the connection settings once and builds two
 * service objects from them. A job checks permission and input, sets its in-progress flag, closes
 * the program's shared connection and starts a worker. The worker's signals feed the log and
 * progress label, and its final signal reopens the connection, clears the flag and then shows the
 * result. The two flags let one job run at a time and keep the window open until it ends.
 */
#include "TfrmBackup.h"

#include "TSistemaMensagens.h"
#include "foundation/TBackupThread.h"
#include "foundation/TInfFile.h"
#include "foundation/TdmConexao.h"
#include "platform/core/DataRoot.h"
#include "platform/core/Exceptions.h"
#include "platform/ui/Modal.h"
#include "platform/ui/Widgets.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

using zorv::db::Services;

namespace {

// The load and save routines share this section name, so changing it makes settings already stored
// in the file unreadable and the defaults apply again.
const QString kSecao = QStringLiteral("Backup");

} // namespace

// ---- rules ---------------------------------------------------------------------------------

QString TfrmBackup::FormatarTamanho(qint64 ABytes)
{
    // Takes the decimal mark of the current locale, with a comma as the fallback when the locale
    // gives an empty string. QString::number writes a point whatever the locale, which is why the
    // lambda replaces it.
    const QChar separador = QLocale().decimalPoint().isEmpty() ? u',' : QLocale().decimalPoint().at(0);
    auto comDuasCasas = [&](double v, const char* unidade) {
        return QString::number(v, 'f', 2).replace(u'.', separador) + QLatin1Char(' ') + QLatin1String(unidade);
    };
    // The limits are tested from the largest down, with bytes before KB, so KB is what remains.
    // With a comma locale, 1023 gives "1023 bytes", 1536 gives 1536 / 1024 = "1,50 KB" and 1048576
    // gives "1,00 MB". One byte below a limit stays in the smaller unit and rounds up there:
    // 1048575 shows as "1024,00 KB".
    if (ABytes >= 1073741824LL) return comDuasCasas(double(ABytes) / 1073741824.0, "GB");
    if (ABytes >= 1048576LL) return comDuasCasas(double(ABytes) / 1048576.0, "MB");
    if (ABytes < 1024) return QString::number(ABytes) + QStringLiteral(" bytes");
    return comDuasCasas(double(ABytes) / 1024.0, "KB");
}

QString TfrmBackup::NomeArquivoBackup(const QString& APasta, const QDateTime& AMomento)
{
    // The stamp runs from year to second, so the names sort by time as plain text. A time of
    // 14:07:09 ends the name in "_140709.fbk". Two calls within the same second give the same
    // name, and an existing file is then caught by the overwrite question in ValidarBackup.
    return QDir(APasta).filePath(QStringLiteral("Backup_") + AMomento.toString(QStringLiteral("yyyyMMdd_HHmmss"))
                                 + QStringLiteral(".fbk"));
}

QString TfrmBackup::DestinoRestore(const QString& ABanco, bool ASubstituir)
{
    // Replacing aims at the current database path itself. Otherwise the target is a name derived
    // from it with "_restore", so the restored copy goes beside the database in use. The caller
    // must choose the matching restore mode from the same boolean.
    return ASubstituir ? ABanco : Services::insertBeforeExtension(ABanco, QStringLiteral("_restore"));
}

QList<TfrmBackup::TItemHistorico> TfrmBackup::ListarHistorico(const QString& APasta)
{
    // Reads the folder afresh on each call and keeps nothing. A missing or empty folder gives an
    // empty list, so callers must test for that before taking the first item.
    QList<TItemHistorico> itens;
    // Files saved with another extension do not appear in the history, although they can still be
    // picked by hand on the restore page.
    const QFileInfoList arquivos = QDir(APasta).entryInfoList({QStringLiteral("*.fbk")}, QDir::Files | QDir::NoDotAndDotDot);
    for (const QFileInfo& f : arquivos) {
        TItemHistorico i;
        i.Nome = f.fileName();
        // The date is the file's last modification, not the stamp in its name, so a renamed backup
        // keeps its place in the list.
        i.Data = f.lastModified();
        i.Tamanho = f.size();
        i.Linha = i.Data.toString(QStringLiteral("dd/MM/yyyy HH:mm")) + QStringLiteral(" - ") + i.Nome + QStringLiteral(" (")
                  + FormatarTamanho(i.Tamanho) + QStringLiteral(")");
        itens << i;
    }
    // Newest first: AtualizarInformacoes takes the first item as the last backup. The stable sort
    // leaves files with equal times in the order the directory listing gave them.
    std::stable_sort(itens.begin(), itens.end(),
                     [](const TItemHistorico& a, const TItemHistorico& b) { return a.Data > b.Data; });
    return itens;
}

QString TfrmBackup::PastaBackupPadrao()
{
    // The history, the delete button and the open-folder button all work on this folder, even when
    // the operator saves a backup somewhere else.
    return zorv::DataRoot::path(QStringLiteral("DB/Backups"));
}

QString TfrmBackup::ArquivoConfiguracoes()
{
    // The check box settings live in a file of their own, apart from the configuration file that
    // holds the connection parameters.
    return zorv::DataRoot::path(QStringLiteral("backup.ini"));
}

// ---- window --------------------------------------------------------------------------------

TfrmBackup::TfrmBackup(QWidget* parent) : TfrmUniversal(parent)
{
    // The constructor builds the widgets and wires the signals, but reads no settings and touches
    // no database; FormCreate does that. The widgets belong to the window through their Qt parents
    // or layouts, so none is deleted by hand.
    setWindowTitle(QStringLiteral("Sistema de Backup e Restore"));
    resize(780, 720);
    auto* raiz = new QVBoxLayout(this);

    auto* cabecalho = new QLabel(QStringLiteral("Sistema de Backup e Restore"), this);
    QFont f = cabecalho->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 4);
    cabecalho->setFont(f);
    raiz->addWidget(cabecalho);
    raiz->addWidget(new QLabel(QStringLiteral("Gerenciamento Profissional de Backups - Firebird"), this));

    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    raiz->addWidget(PageControl, 1);

    // Backup page.
    tsBackup = new QWidget(PageControl);
    // Object names are set on the widgets so that they can be found by name through Qt, for
    // instance with findChild or a style sheet. Renaming one changes what such lookups find.
    tsBackup->setObjectName(QStringLiteral("tsBackup"));
    PageControl->addTab(tsBackup, QStringLiteral("  BACKUP  "));
    auto* pb = new QVBoxLayout(tsBackup);

    auto* gInfo = new QGroupBox(QStringLiteral("  Informações do Banco de Dados  "), tsBackup);
    auto* fInfo = new QGridLayout(gInfo);
    lblValorBanco = zorv::ui::named<QLabel>(QStringLiteral("lblValorBanco"), gInfo, QString());
    lblValorTamanho = zorv::ui::named<QLabel>(QStringLiteral("lblValorTamanho"), gInfo, QString());
    lblValorUltimoBackup = zorv::ui::named<QLabel>(QStringLiteral("lblValorUltimoBackup"), gInfo, QString());
    btnAtualizar = zorv::ui::named<QPushButton>(QStringLiteral("btnAtualizar"), gInfo, QStringLiteral("Atualizar"));
    fInfo->addWidget(new QLabel(QStringLiteral("Banco de Dados:"), gInfo), 0, 0);
    fInfo->addWidget(lblValorBanco, 0, 1);
    fInfo->addWidget(new QLabel(QStringLiteral("Tamanho:"), gInfo), 1, 0);
    fInfo->addWidget(lblValorTamanho, 1, 1);
    fInfo->addWidget(new QLabel(QStringLiteral("Último Backup:"), gInfo), 2, 0);
    fInfo->addWidget(lblValorUltimoBackup, 2, 1);
    fInfo->addWidget(btnAtualizar, 0, 2);
    fInfo->setColumnStretch(1, 1);
    pb->addWidget(gInfo);

    auto* gHist = new QGroupBox(QStringLiteral("  Histórico de Backups  "), tsBackup);
    auto* lHist = new QHBoxLayout(gHist);
    lstHistorico = new QListWidget(gHist);
    lstHistorico->setObjectName(QStringLiteral("lstHistorico"));
    auto* bHist = new QVBoxLayout();
    btnAbrirPasta = zorv::ui::named<QPushButton>(QStringLiteral("btnAbrirPasta"), gHist, QStringLiteral("Abrir Pasta"));
    btnExcluirBackup =
        zorv::ui::named<QPushButton>(QStringLiteral("btnExcluirBackup"), gHist, QStringLiteral("Excluir Selecionado"));
    bHist->addWidget(btnAbrirPasta);
    bHist->addWidget(btnExcluirBackup);
    bHist->addStretch();
    lHist->addWidget(lstHistorico, 1);
    lHist->addLayout(bHist);
    pb->addWidget(gHist);

    auto* gConf = new QGroupBox(QStringLiteral("  Configurações do Backup  "), tsBackup);
    auto* lConf = new QVBoxLayout(gConf);
    auto* linhaCaminho = new QHBoxLayout();
    linhaCaminho->addWidget(new QLabel(QStringLiteral("Caminho do Backup:"), gConf));
    edtCaminhoBackup = new QLineEdit(gConf);
    edtCaminhoBackup->setObjectName(QStringLiteral("edtCaminhoBackup"));
    btnProcurarBackup = zorv::ui::named<QPushButton>(QStringLiteral("btnProcurarBackup"), gConf, QStringLiteral("..."));
    linhaCaminho->addWidget(edtCaminhoBackup, 1);
    linhaCaminho->addWidget(btnProcurarBackup);
    lConf->addLayout(linhaCaminho);
    auto* linhaOpcoes = new QHBoxLayout();
    chkCompactar = zorv::ui::named<QCheckBox>(QStringLiteral("chkCompactar"), gConf, QStringLiteral("Compactar (Convert)"));
    chkVerificar = zorv::ui::named<QCheckBox>(QStringLiteral("chkVerificar"), gConf, QStringLiteral("Verificar Integridade"));
    chkMetadata = zorv::ui::named<QCheckBox>(QStringLiteral("chkMetadata"), gConf, QStringLiteral("Apenas Metadados"));
    linhaOpcoes->addWidget(chkCompactar);
    linhaOpcoes->addWidget(chkVerificar);
    linhaOpcoes->addWidget(chkMetadata);
    linhaOpcoes->addStretch();
    lConf->addLayout(linhaOpcoes);
    pb->addWidget(gConf);

    auto* gAvanc = new QGroupBox(QStringLiteral("  Opções Avançadas  "), tsBackup);
    auto* lAvanc = new QVBoxLayout(gAvanc);
    lAvanc->addWidget(new QLabel(QStringLiteral("Opções para situações específicas:"), gAvanc));
    auto* linhaAvanc = new QHBoxLayout();
    chkIgnoreLimbo =
        zorv::ui::named<QCheckBox>(QStringLiteral("chkIgnoreLimbo"), gAvanc, QStringLiteral("Ignorar Transações em Limbo"));
    chkIgnoreChecksums =
        zorv::ui::named<QCheckBox>(QStringLiteral("chkIgnoreChecksums"), gAvanc, QStringLiteral("Ignorar Checksums"));
    // Stays disabled for the life of the window. HabilitarBackup leaves this box out of its list,
    // because enabling it there after a job would make the unavailable option clickable.
    chkIgnoreChecksums->setEnabled(false);
    chkIgnoreChecksums->setToolTip(QStringLiteral("Opção não disponível no FireDAC"));
    linhaAvanc->addWidget(chkIgnoreLimbo);
    linhaAvanc->addWidget(chkIgnoreChecksums);
    linhaAvanc->addStretch();
    lAvanc->addLayout(linhaAvanc);
    pb->addWidget(gAvanc);

    auto* gLogB = new QGroupBox(QStringLiteral("  Log de Operações  "), tsBackup);
    auto* lLogB = new QVBoxLayout(gLogB);
    memoLogBackup = new QPlainTextEdit(gLogB);
    memoLogBackup->setObjectName(QStringLiteral("memoLogBackup"));
    memoLogBackup->setReadOnly(true);
    lLogB->addWidget(memoLogBackup);
    pb->addWidget(gLogB, 1);

    pbBackup = new QProgressBar(tsBackup);
    pbBackup->setObjectName(QStringLiteral("pbBackup"));
    // A range of 0 to 100 is the resting state. While a job runs the range becomes 0 to 0, which
    // Qt draws as a moving busy bar, because the worker reports lines of text and no percentage.
    pbBackup->setRange(0, 100);
    pbBackup->setValue(0);
    lblProgressoBackup = zorv::ui::named<QLabel>(QStringLiteral("lblProgressoBackup"), tsBackup, QString());
    pb->addWidget(pbBackup);
    pb->addWidget(lblProgressoBackup);
    auto* botoesB = new QHBoxLayout();
    botoesB->addStretch();
    btnExecutarBackup =
        zorv::ui::named<QPushButton>(QStringLiteral("btnExecutarBackup"), tsBackup, QStringLiteral("Executar Backup"));
    btnLimparLogBackup =
        zorv::ui::named<QPushButton>(QStringLiteral("btnLimparLogBackup"), tsBackup, QStringLiteral("Limpar Log"));
    botoesB->addWidget(btnExecutarBackup);
    botoesB->addWidget(btnLimparLogBackup);
    pb->addLayout(botoesB);

    // Restore page.
    tsRestore = new QWidget(PageControl);
    // The restore page has its own log, bar and label, so a restore leaves the record of the last
    // backup on the other page untouched.
    tsRestore->setObjectName(QStringLiteral("tsRestore"));
    PageControl->addTab(tsRestore, QStringLiteral("  RESTORE  "));
    auto* pr = new QVBoxLayout(tsRestore);
    auto* aviso =
        new QLabel(QStringLiteral("Atenção: O processo de restore irá restaurar um backup do banco de dados.\n"
                                  "Se a opção \"Substituir banco existente\" estiver marcada, o banco atual será SOBRESCRITO!\n"
                                  "Certifique-se de ter um backup atualizado antes de continuar!"),
                   tsRestore);
    aviso->setObjectName(QStringLiteral("lblAviso"));
    QFont fa = aviso->font();
    fa.setBold(true);
    aviso->setFont(fa);
    pr->addWidget(aviso);

    auto* gRest = new QGroupBox(QStringLiteral("  Configurações do Restore  "), tsRestore);
    auto* lRest = new QVBoxLayout(gRest);
    auto* linhaArquivo = new QHBoxLayout();
    linhaArquivo->addWidget(new QLabel(QStringLiteral("Arquivo de Backup:"), gRest));
    edtArquivoBackup = new QLineEdit(gRest);
    edtArquivoBackup->setObjectName(QStringLiteral("edtArquivoBackup"));
    btnProcurarRestore = zorv::ui::named<QPushButton>(QStringLiteral("btnProcurarRestore"), gRest, QStringLiteral("..."));
    linhaArquivo->addWidget(edtArquivoBackup, 1);
    linhaArquivo->addWidget(btnProcurarRestore);
    lRest->addLayout(linhaArquivo);
    chkSubstituir =
        zorv::ui::named<QCheckBox>(QStringLiteral("chkSubstituir"), gRest,
                                   QStringLiteral("Substituir banco existente (ATENÇÃO: Dados atuais serão perdidos!)"));
    lRest->addWidget(chkSubstituir);
    pr->addWidget(gRest);

    auto* gLogR = new QGroupBox(QStringLiteral("  Log de Operações  "), tsRestore);
    auto* lLogR = new QVBoxLayout(gLogR);
    memoLogRestore = new QPlainTextEdit(gLogR);
    memoLogRestore->setObjectName(QStringLiteral("memoLogRestore"));
    memoLogRestore->setReadOnly(true);
    lLogR->addWidget(memoLogRestore);
    pr->addWidget(gLogR, 1);

    pbRestore = new QProgressBar(tsRestore);
    pbRestore->setObjectName(QStringLiteral("pbRestore"));
    pbRestore->setRange(0, 100);
    pbRestore->setValue(0);
    lblProgressoRestore = zorv::ui::named<QLabel>(QStringLiteral("lblProgressoRestore"), tsRestore, QString());
    pr->addWidget(pbRestore);
    pr->addWidget(lblProgressoRestore);
    auto* botoesR = new QHBoxLayout();
    botoesR->addStretch();
    btnExecutarRestore =
        zorv::ui::named<QPushButton>(QStringLiteral("btnExecutarRestore"), tsRestore, QStringLiteral("Executar Restore"));
    btnLimparLogRestore =
        zorv::ui::named<QPushButton>(QStringLiteral("btnLimparLogRestore"), tsRestore, QStringLiteral("Limpar Log"));
    botoesR->addWidget(btnExecutarRestore);
    botoesR->addWidget(btnLimparLogRestore);
    pr->addLayout(botoesR);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // Qt's event loop keeps running while a worker works; the timer only marks a running job.
    connect(Timer1, &QTimer::timeout, this, [] {});

    // Connected once here, and the handlers do their own permission and state checks, so enabling
    // a button by mistake does not start a second job.
    connect(btnExecutarBackup, &QPushButton::clicked, this, &TfrmBackup::btnExecutarBackupClick);
    connect(btnExecutarRestore, &QPushButton::clicked, this, &TfrmBackup::btnExecutarRestoreClick);
    connect(btnAtualizar, &QPushButton::clicked, this, &TfrmBackup::btnAtualizarClick);
    connect(btnExcluirBackup, &QPushButton::clicked, this, &TfrmBackup::btnExcluirBackupClick);
    connect(btnAbrirPasta, &QPushButton::clicked, this, &TfrmBackup::btnAbrirPastaClick);
    connect(btnProcurarBackup, &QPushButton::clicked, this, &TfrmBackup::btnProcurarBackupClick);
    connect(btnProcurarRestore, &QPushButton::clicked, this, &TfrmBackup::btnProcurarRestoreClick);
    connect(lstHistorico, &QListWidget::itemClicked, this, &TfrmBackup::lstHistoricoClick);
    // The clear buttons act on the log widget directly and stay enabled during a job; the lines
    // that arrive afterwards are simply added to the emptied log.
    connect(btnLimparLogBackup, &QPushButton::clicked, memoLogBackup, &QPlainTextEdit::clear);
    connect(btnLimparLogRestore, &QPushButton::clicked, memoLogRestore, &QPlainTextEdit::clear);
}

TfrmBackup::~TfrmBackup()
{
    // Settings are saved only if FormCreate ran. A window that was constructed and dropped still
    // has its initial unticked boxes, and saving those would overwrite the stored choices. The
    // child widgets still exist here, since QObject deletes them after this body.
    if (FormularioCriado()) SalvarConfiguracoes();
}

void TfrmBackup::FormCreate()
{
    // The base class goes first. The steps below then depend on one another: the folder is fixed
    // before the suggested path is built from it, and the services are created before FormShow
    // displays the database name and size.
    TfrmUniversal::FormCreate();
    DefinirCodigoFormulario(objectName()); // its rights: the FORMULARIO row of its name
    FBackupEmAndamento = false;
    FRestoreEmAndamento = false;
    FPastaBackup = PastaBackupPadrao();
    // Creates the parent folders too and does nothing when the folder already exists, so the
    // history and the suggested path have a place from the first run.
    QDir().mkpath(FPastaBackup);
    CriarServicos();
    // The suggested name is stamped when the window is created, not when the backup starts. A
    // second backup from the same window with the path unchanged therefore finds the first file
    // and asks before replacing it.
    edtCaminhoBackup->setText(NomeArquivoBackup(FPastaBackup, QDateTime::currentDateTime()));
    PageControl->setCurrentWidget(tsBackup);
    CarregarConfiguracoes();
    // Stopped until a job starts it. The later start() calls pass no interval and rely on the 100
    // ms set here.
    Timer1->stop();
    Timer1->setInterval(100);
}

void TfrmBackup::FormShow()
{
    // Runs after FormCreate, because both calls need the folder and the connection parameters that
    // it sets.
    AtualizarInformacoes();
    CarregarHistorico();
}

bool TfrmBackup::FormCloseQuery()
{
    // The worker reports to this window and the connection is reopened here when it ends.
    if (FBackupEmAndamento || FRestoreEmAndamento) {
        // At most one flag is set, because each job refuses to start while the other runs, so
        // testing the backup flag is enough to choose the message.
        TSistemaMensagens::Avisar(FBackupEmAndamento ? QStringLiteral("Aguarde o término do backup em andamento!")
                                                     : QStringLiteral("Aguarde o término do restore em andamento!"));
        // Refusing to close keeps alive the window that receives the worker's signals and owns the
        // service objects handed to the worker.
        return false;
    }
    return true;
}

void TfrmBackup::CriarServicos()
{
    // The database the program is using: the shared connection's own settings, or those of
    // config.ini when it never connected.
    if (dmConexao && (dmConexao->DBConexao.isOpen() || !dmConexao->DBConexao.params().database.isEmpty()))
        FParametros = dmConexao->DBConexao.params();
    else
        FParametros = TdmConexao::ParametrosConexao(TInfFile(zorv::DataRoot::configFile()));
    // The parameters are a copy taken once. The size query, the restore target and Reconectar all
    // use this copy, so the program comes back to the same database after a job even though the
    // connection was closed in between.
    FCaminhoBanco = FParametros.database;
    // Backup and restore have separate service objects, both built from the same parameters and
    // owned by the window.
    FBackupService = std::make_unique<Services>(FParametros);
    FRestoreService = std::make_unique<Services>(FParametros);
}

void TfrmBackup::CarregarConfiguracoes()
{
    // The keys must match those written by SalvarConfiguracoes. A missing key gives the default in
    // the call: compacting on, the other options off. If reading fails halfway, the boxes already
    // set keep their values, the rest stay as they were, and the window still opens.
    try {
        TInfFile ini(ArquivoConfiguracoes());
        chkCompactar->setChecked(ini.LerItemINI(kSecao, QStringLiteral("Compactar"), true).toBool());
        chkVerificar->setChecked(ini.LerItemINI(kSecao, QStringLiteral("Verificar"), false).toBool());
        chkMetadata->setChecked(ini.LerItemINI(kSecao, QStringLiteral("Metadata"), false).toBool());
        chkIgnoreLimbo->setChecked(ini.LerItemINI(kSecao, QStringLiteral("IgnoreLimbo"), false).toBool());
        chkIgnoreChecksums->setChecked(ini.LerItemINI(kSecao, QStringLiteral("IgnoreChecksums"), false).toBool());
    } catch (...) {}
}

void TfrmBackup::SalvarConfiguracoes()
{
    // Called from the destructor, where an escaping exception would end the program. Hence
    // everything is caught, and a failed save costs only the stored settings.
    try {
        TInfFile ini(ArquivoConfiguracoes());
        ini.GravarItemINI(kSecao, QStringLiteral("UltimoCaminho"), edtCaminhoBackup->text());
        ini.GravarItemINI(kSecao, QStringLiteral("Compactar"), chkCompactar->isChecked());
        ini.GravarItemINI(kSecao, QStringLiteral("Verificar"), chkVerificar->isChecked());
        ini.GravarItemINI(kSecao, QStringLiteral("Metadata"), chkMetadata->isChecked());
        ini.GravarItemINI(kSecao, QStringLiteral("IgnoreLimbo"), chkIgnoreLimbo->isChecked());
        ini.GravarItemINI(kSecao, QStringLiteral("IgnoreChecksums"), chkIgnoreChecksums->isChecked());
    } catch (...) {}
}

qint64 TfrmBackup::TamanhoBanco()
{
    // A local file gives its own size, or 0 when it is missing. A remote database whose path also
    // exists on this computer is measured from that file, and the engine is asked only when the
    // path does not exist here.
    const QFileInfo arquivo(FCaminhoBanco);
    if (!FParametros.isRemote() || arquivo.exists()) return arquivo.exists() ? arquivo.size() : 0;
    // A server's database file is not on this computer: the engine knows its size.
    if (dmConexao && dmConexao->DBConexao.isOpen())
        return dmConexao->DBConexao.scalar(QStringLiteral("select MON$PAGE_SIZE * MON$PAGES from MON$DATABASE")).toInt64();
    // A remote database with the connection closed cannot be measured, so the window shows "0
    // bytes". With it open, a page size of 8192 and 1000 pages give 8192000 bytes, shown as 7,81
    // MB with a comma locale.
    return 0;
}

void TfrmBackup::AtualizarInformacoes()
{
    // The size may come from a query that can fail. The error goes to the backup log instead of a
    // message box, because this also runs while the window is being shown and after a backup.
    // Labels set before the failure keep their new text.
    try {
        lblValorBanco->setText(FParametros.displayName());
        lblValorTamanho->setText(FormatarTamanho(TamanhoBanco()));
        const QList<TItemHistorico> itens = ListarHistorico(FPastaBackup);
        lblValorUltimoBackup->setText(itens.isEmpty() ? QStringLiteral("Nenhum backup encontrado")
                                                      : itens.first().Data.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
    } catch (const std::exception& e) {
        AdicionarLogBackup(QStringLiteral("[ERRO] Falha ao atualizar informações: ") + zorv::messageOf(e));
    }
}

void TfrmBackup::CarregarHistorico()
{
    // Clearing deletes the items, so a pointer to a list item must not be kept across this call.
    // The selection is lost as well.
    lstHistorico->clear();
    for (const TItemHistorico& i : ListarHistorico(FPastaBackup)) {
        // Passing the list as the parent both inserts the item at the end and gives the list its
        // ownership, so the newest-first order is kept.
        auto* item = new QListWidgetItem(i.Linha, lstHistorico);
        // The file name travels with the line: a name holding " - " or "(" is not cut.
        item->setData(Qt::UserRole, i.Nome);
    }
}

QString TfrmBackup::NomeSelecionado() const
{
    // Returns the bare file name stored with the item, or an empty string when there is no current
    // item. Callers add the folder themselves.
    const QListWidgetItem* item = lstHistorico->currentItem();
    return item ? item->data(Qt::UserRole).toString() : QString();
}

void TfrmBackup::lstHistoricoClick(QListWidgetItem* AItem)
{
    if (!AItem) return;
    // A click in the history, which sits on the backup page, fills the path on the restore page.
    // The page does not change and no restore starts.
    edtArquivoBackup->setText(QDir(FPastaBackup).filePath(AItem->data(Qt::UserRole).toString()));
}

void TfrmBackup::btnAtualizarClick()
{
    AtualizarInformacoes();
    CarregarHistorico();
    TSistemaMensagens::Informar(QStringLiteral("Informações atualizadas com sucesso!"));
}

void TfrmBackup::btnExcluirBackupClick()
{
    // Permission comes before any other check, so an operator without the right learns nothing
    // about the selection and reaches no question.
    if (!ConferirPermissao(QStringLiteral("EXCLUIR"), QStringLiteral("excluir backups"))) return;
    // In a Qt list the current item and the selected one can differ: an item may stay current
    // after its selection is removed. Both are tested so that a file the operator does not see
    // highlighted is not deleted.
    if (!lstHistorico->currentItem() || !lstHistorico->currentItem()->isSelected()) {
        TSistemaMensagens::Avisar(QStringLiteral("Selecione um backup para excluir!"));
        return;
    }
    try {
        // The name is read before the question and used for both the question and the path, so the
        // file removed is the one the operator confirmed.
        const QString nome = NomeSelecionado();
        if (!TSistemaMensagens::Confirmar(QStringLiteral("Deseja realmente excluir este backup?\r\n") + nome,
                                          QStringLiteral("Confirmação")))
            return;
        const QString arquivo = QDir(FPastaBackup).filePath(nome);
        // The list is a snapshot, so the file may have gone since it was filled. That case gets
        // its own message, and a file that exists but cannot be removed, for example because it is
        // locked, raises the system's error text.
        if (QFileInfo::exists(arquivo)) {
            QFile f(arquivo);
            if (!f.remove()) throw zorv::InOutError(f.errorString());
            TSistemaMensagens::Sucesso(QStringLiteral("Backup excluído com sucesso!"));
            // The list and the last-backup label are read again from the folder, since the deleted
            // file may have been the newest one.
            CarregarHistorico();
            AtualizarInformacoes();
        } else {
            TSistemaMensagens::Erro(QStringLiteral("Arquivo não encontrado!"));
        }
    } catch (const std::exception& e) {
        TSistemaMensagens::Erro(QStringLiteral("Erro ao excluir backup:\r\n") + zorv::messageOf(e));
    }
}

void TfrmBackup::btnAbrirPastaClick()
{
    if (!QDir(FPastaBackup).exists()) {
        TSistemaMensagens::Avisar(QStringLiteral("Pasta de backups não encontrada!"));
        return;
    }
    // fromLocalFile turns the path into a proper file URL, which a plain string with a drive
    // letter or spaces would not be.
    QDesktopServices::openUrl(QUrl::fromLocalFile(FPastaBackup));
}

void TfrmBackup::btnProcurarBackupClick()
{
    QFileDialog dlg(this, QString(), FPastaBackup, QStringLiteral("Backup Firebird (*.fbk);;Todos (*)"));
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setDefaultSuffix(QStringLiteral("fbk"));
    // The dialog starts on the path now in the field. Cancelling leaves that field as it was.
    dlg.selectFile(edtCaminhoBackup->text());
    if (zorv::ui::execModal(dlg) != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return;
    QString nome = dlg.selectedFiles().first();
    // A name with no suffix gets one: "copia" becomes "copia.fbk". A name such as "copia.v2"
    // already counts as having the suffix "v2" and is kept, so it will not match the history's
    // filter.
    if (QFileInfo(nome).suffix().isEmpty()) nome += QStringLiteral(".fbk");
    edtCaminhoBackup->setText(nome);
}

void TfrmBackup::btnProcurarRestoreClick()
{
    QFileDialog dlg(this, QString(), FPastaBackup, QStringLiteral("Backup Firebird (*.fbk);;Todos (*)"));
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    // Requires a file that exists at the moment of choosing. The path can also be typed or change
    // later, so ValidarRestore checks it again.
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setDefaultSuffix(QStringLiteral("fbk"));
    if (zorv::ui::execModal(dlg) != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return;
    edtArquivoBackup->setText(dlg.selectedFiles().first());
}

void TfrmBackup::AdicionarLogBackup(const QString& ALinha)
{
    // Also serves as the slot for the worker's log lines. Those are emitted from the worker while
    // the window lives in the interface thread, so Qt's automatic connection queues them and the
    // widget is touched in its own thread.
    memoLogBackup->appendPlainText(ALinha);
    // Moves to the end after each line, so the newest output stays visible, even if the operator
    // had scrolled up.
    memoLogBackup->verticalScrollBar()->setValue(memoLogBackup->verticalScrollBar()->maximum());
}

void TfrmBackup::AdicionarLogRestore(const QString& ALinha)
{
    memoLogRestore->appendPlainText(ALinha);
    memoLogRestore->verticalScrollBar()->setValue(memoLogRestore->verticalScrollBar()->maximum());
}

void TfrmBackup::HabilitarBackup(bool AHabilitar)
{
    // Lists what can alter or start a backup. The history, the refresh button and the log buttons
    // stay usable during the job. Called with false before the worker starts and with true on both
    // ways out, the start-up failure and the final signal.
    for (QWidget* w : std::initializer_list<QWidget*>{edtCaminhoBackup, btnProcurarBackup, chkCompactar, chkVerificar,
                                                      chkMetadata, chkIgnoreLimbo, btnExecutarBackup})
        w->setEnabled(AHabilitar);
}

void TfrmBackup::HabilitarRestore(bool AHabilitar)
{
    // Covers the restore page alone. The backup button stays enabled during a restore, and its
    // handler is what turns the click away.
    for (QWidget* w : std::initializer_list<QWidget*>{edtArquivoBackup, btnProcurarRestore, chkSubstituir, btnExecutarRestore})
        w->setEnabled(AHabilitar);
}

void TfrmBackup::Desconectar()
{
    if (dmConexao) dmConexao->Desconectar();
}

QString TfrmBackup::Reconectar()
{
    if (!dmConexao) return QString();
    // An empty result means there is nothing to report: no connection module, a connection already
    // open, or a successful reopening. Callers treat any other text as the failure message.
    if (dmConexao->EstaConectado()) return QString();
    // Right after a job the engine may still be releasing the database for a moment.
    QString erro;
    // Ten attempts with a 200 ms wait after each failure add up to 2 seconds of waiting, plus the
    // time the attempts take. The first success returns at once. This runs in the interface
    // thread, so the window does not respond meanwhile.
    for (int tentativa = 0; tentativa < 10; ++tentativa) {
        try {
            dmConexao->DBConexao.open(FParametros);
            return QString();
        } catch (const std::exception& e) {
            // Each failure overwrites the one before, so the text returned is the reason of the
            // last attempt.
            erro = zorv::messageOf(e);
        }
        QThread::msleep(200);
    }
    return erro;
}

bool TfrmBackup::ValidarBackup()
{
    // Surrounding spaces are removed here and again by the caller, so the path tested and the path
    // written are the same. A field with nothing but spaces counts as empty.
    const QString caminho = edtCaminhoBackup->text().trimmed();
    if (caminho.isEmpty()) {
        TSistemaMensagens::Avisar(QStringLiteral("Informe o caminho para salvar o backup!"));
        edtCaminhoBackup->setFocus();
        return false;
    }
    // The question is asked only when the file exists, and a refusal stops the job before anything
    // has changed: no flag set, no connection closed.
    if (QFileInfo::exists(caminho)
        && !TSistemaMensagens::Confirmar(QStringLiteral("O arquivo já existe. Deseja substituí-lo?"),
                                         QStringLiteral("Confirmação")))
        return false;
    return true;
}

bool TfrmBackup::ValidarRestore()
{
    const QString arquivo = edtArquivoBackup->text().trimmed();
    if (arquivo.isEmpty()) {
        TSistemaMensagens::Avisar(QStringLiteral("Selecione um arquivo de backup!"));
        edtArquivoBackup->setFocus();
        return false;
    }
    // Accepts only a regular file, so an existing folder is refused as well as a missing path.
    if (!QFileInfo(arquivo).isFile()) {
        TSistemaMensagens::Erro(QStringLiteral("Arquivo de backup não encontrado!"));
        edtArquivoBackup->setFocus();
        return false;
    }
    // The confirmation belongs to the replacing mode, where the current database is the target. It
    // comes last, so the operator is not asked to accept the loss of data for a file that could
    // not be used anyway.
    if (chkSubstituir->isChecked()
        && !TSistemaMensagens::Confirmar(
            QStringLiteral("ATENÇÃO!\r\n\r\nO banco de dados atual será SUBSTITUÍDO!\r\n"
                           "Todos os dados atuais serão PERDIDOS!\r\n\r\nDeseja realmente continuar?"),
            QStringLiteral("Confirmação")))
        return false;
    return true;
}

void TfrmBackup::btnExecutarBackupClick()
{
    // The checks run from permission to job state to input to connection. None of them changes
    // anything, so an early return needs no clean-up; from the try block on, every exit must undo
    // the flag and the disabled controls.
    if (!ConferirPermissao(QStringLiteral("INCLUIR"), QStringLiteral("fazer backup"))) return;
    if (FBackupEmAndamento) {
        TSistemaMensagens::Avisar(QStringLiteral("Já existe um backup em andamento!"));
        return;
    }
    // One job at a time: the end of either one opens the connection the other needs closed.
    if (FRestoreEmAndamento) {
        TSistemaMensagens::Avisar(QStringLiteral("Já existe um restore em andamento!"));
        return;
    }
    if (!ValidarBackup()) return;
    if (!dmConexao || !dmConexao->EstaConectado()) {
        TSistemaMensagens::Erro(QStringLiteral("Banco de dados não está conectado!"));
        return;
    }
    try {
        const QString caminho = edtCaminhoBackup->text().trimmed();
        // Kept in a field because the final signal comes long after this handler has returned, and
        // the success message must name the file of this job.
        FUltimoArquivoBackup = caminho;
        HabilitarBackup(false);
        // Set before the connection is closed and the worker starts, so closing the window or
        // starting another job is refused from this moment on.
        FBackupEmAndamento = true;
        memoLogBackup->clear();
        AdicionarLogBackup(QStringLiteral("=== INICIANDO PROCESSO DE BACKUP ==="));
        AdicionarLogBackup(LinhaLogComHora(QStringLiteral("] Banco: ") + FParametros.displayName()));
        AdicionarLogBackup(LinhaLogComHora(QStringLiteral("] Destino: ") + caminho));

        // The flags start empty and combine independently: with compacting and metadata-only
        // ticked, the worker receives Convert | MetadataOnly.
        Services::BackupOptions opcoes;
        if (chkCompactar->isChecked()) {
            AdicionarLogBackup(LinhaLogComHora(QStringLiteral("] Opção: Compactação ativada")));
            opcoes |= Services::Convert;
        }
        if (chkVerificar->isChecked()) {
            AdicionarLogBackup(LinhaLogComHora(QStringLiteral("] Opção: Verificação ativada")));
            opcoes |= Services::NoGarbageCollect;
        }
        if (chkMetadata->isChecked()) {
            AdicionarLogBackup(LinhaLogComHora(QStringLiteral("] Opção: Apenas metadados")));
            opcoes |= Services::MetadataOnly;
        }
        if (chkIgnoreLimbo->isChecked()) {
            AdicionarLogBackup(LinhaLogComHora(QStringLiteral("] Opção: Ignorar transações em limbo")));
            opcoes |= Services::IgnoreLimbo;
        }
        // Adds a log line and no flag. The box cannot be clicked, so it is ticked here only when
        // the stored settings loaded it that way.
        if (chkIgnoreChecksums->isChecked())
            AdicionarLogBackup(LinhaLogComHora(QStringLiteral("] Aviso: Opção \"Ignorar Checksums\" não disponível no FireDAC")));

        pbBackup->setRange(0, 0);
        lblProgressoBackup->setText(QStringLiteral("Executando backup..."));
        Timer1->start();
        AdicionarLogBackup(LinhaLogComHora(QStringLiteral("] Desconectando banco de dados...")));
        // Closes the shared connection before the worker exists, so from here to Reconectar the
        // rest of the program has no database through it.
        Desconectar();

        auto* worker = new TBackupThread(*FBackupService, caminho, opcoes);
        connect(worker, &TBackupThread::Log, this, &TfrmBackup::AdicionarLogBackup);
        // Naming the window as context makes the lambda run in the window's thread and drops the
        // connection if the window is destroyed.
        connect(worker, &TBackupThread::Progresso, this, [this](const QString& linha) {
            lblProgressoBackup->setText(QStringLiteral("Executando backup... ") + linha.trimmed());
        });
        // The signals are connected before start(), because a job that fails at once could
        // otherwise finish with nobody listening, and the flag and the disabled controls would
        // stay as they are.
        connect(worker, &TBackupThread::Concluido, this, &TfrmBackup::BackupConcluido);
        worker->start();
    } catch (const std::exception& e) {
        // Undoes what was done before the failure. The bar returns to 0, unlike after a finished
        // job. The connection is reopened before the first message box, since a box waits for the
        // operator while the rest of the program needs the database.
        const QString msg = zorv::messageOf(e);
        Timer1->stop();
        FBackupEmAndamento = false;
        HabilitarBackup(true);
        pbBackup->setRange(0, 100);
        pbBackup->setValue(0);
        lblProgressoBackup->clear();
        AdicionarLogBackup(QStringLiteral("[ERRO] ") + msg);
        const QString erroConexao = Reconectar();
        TSistemaMensagens::Erro(QStringLiteral("Erro ao iniciar backup:\r\n") + msg);
        if (!erroConexao.isEmpty())
            TSistemaMensagens::Erro(QStringLiteral("Não foi possível reconectar ao banco de dados:\r\n") + erroConexao);
    }
}

void TfrmBackup::BackupConcluido(const QString& AErroMensagem)
{
    // The single end of a started backup: an empty message means success and any other text is the
    // error. The range leaves the busy state first, because a value has no meaning while the range
    // is 0 to 0. The bar fills after a failure too, and the label tells the outcome.
    Timer1->stop();
    pbBackup->setRange(0, 100);
    pbBackup->setValue(100);
    if (!AErroMensagem.isEmpty()) {
        lblProgressoBackup->setText(QStringLiteral("Backup falhou!"));
        AdicionarLogBackup(QStringLiteral("[ERRO] Backup falhou: ") + AErroMensagem);
    } else {
        lblProgressoBackup->setText(QStringLiteral("Backup concluído com sucesso!"));
        AdicionarLogBackup(QStringLiteral("=== BACKUP CONCLUÍDO COM SUCESSO ==="));
    }
    // The connection comes back before any message waits for the operator.
    AdicionarLogBackup(LinhaLogComHora(QStringLiteral("] Reconectando banco de dados...")));
    const QString erroConexao = Reconectar();
    if (!erroConexao.isEmpty()) AdicionarLogBackup(QStringLiteral("[ERRO] Falha ao reconectar: ") + erroConexao);
    // Cleared after the reconnection attempt, whether or not it worked, so that no new job starts
    // between the two and a lost connection does not leave the window impossible to close.
    FBackupEmAndamento = false;
    HabilitarBackup(true);
    if (!AErroMensagem.isEmpty()) {
        TSistemaMensagens::Erro(QStringLiteral("Erro ao executar backup:\r\n") + AErroMensagem);
    } else {
        // The refresh comes after Reconectar because the size of a remote database is asked
        // through the connection. The new file then heads the history if it was saved in the
        // default folder.
        AtualizarInformacoes();
        CarregarHistorico();
        TSistemaMensagens::Sucesso(QStringLiteral("Backup realizado com sucesso!\r\nArquivo: ") + FUltimoArquivoBackup);
    }
    // A lost connection is reported apart from the job's result, because a successful backup can
    // still be followed by a failed reconnection.
    if (!erroConexao.isEmpty())
        TSistemaMensagens::Erro(QStringLiteral("Não foi possível reconectar ao banco de dados:\r\n") + erroConexao);
}

void TfrmBackup::btnExecutarRestoreClick()
{
    // Restoring asks for the right to alter, while making a backup asks for the right to include.
    // Unlike the backup, it does not require an open connection, so it can be started when the
    // database cannot be reached.
    if (!ConferirPermissao(QStringLiteral("ALTERAR"), QStringLiteral("restaurar o banco de dados"))) return;
    if (FRestoreEmAndamento) {
        TSistemaMensagens::Avisar(QStringLiteral("Já existe um restore em andamento!"));
        return;
    }
    if (FBackupEmAndamento) {
        TSistemaMensagens::Avisar(QStringLiteral("Já existe um backup em andamento!"));
        return;
    }
    if (!ValidarRestore()) return;
    try {
        const QString arquivo = edtArquivoBackup->text().trimmed();
        // Read once and used for the target, the log line and the mode. All three must agree: the
        // current path goes with Replace and the separate name with Create.
        const bool substituir = chkSubstituir->isChecked();
        HabilitarRestore(false);
        FRestoreEmAndamento = true;
        memoLogRestore->clear();
        AdicionarLogRestore(QStringLiteral("=== INICIANDO PROCESSO DE RESTORE ==="));
        AdicionarLogRestore(LinhaLogComHora(QStringLiteral("] Backup: ") + arquivo));
        const QString destino = DestinoRestore(FCaminhoBanco, substituir);
        if (substituir)
            AdicionarLogRestore(LinhaLogComHora(QStringLiteral("] Opção: Substituir banco existente")));
        else
            AdicionarLogRestore(LinhaLogComHora(QStringLiteral("] Destino: ") + destino));

        // Held for the success message, which shows the target path and so tells the operator
        // where the separate copy was written.
        FUltimoBancoRestore = destino;
        pbRestore->setRange(0, 0);
        lblProgressoRestore->setText(QStringLiteral("Executando restore..."));
        Timer1->start();
        AdicionarLogRestore(LinhaLogComHora(QStringLiteral("] Desconectando banco de dados...")));
        // Needed in both modes, since the final handler reopens the connection whichever target
        // was used. With replacement it also releases the program's own hold on the database being
        // overwritten.
        Desconectar();

        auto* worker = new TRestoreThread(*FRestoreService, arquivo, destino,
                                          substituir ? Services::RestoreMode::Replace : Services::RestoreMode::Create);
        // Same wiring as for the backup, connected before start() and sent to the restore page's
        // log, label and final handler.
        connect(worker, &TRestoreThread::Log, this, &TfrmBackup::AdicionarLogRestore);
        connect(worker, &TRestoreThread::Progresso, this, [this](const QString& linha) {
            lblProgressoRestore->setText(QStringLiteral("Executando restore... ") + linha.trimmed());
        });
        connect(worker, &TRestoreThread::Concluido, this, &TfrmBackup::RestoreConcluido);
        worker->start();
    } catch (const std::exception& e) {
        // The message is taken first, then the controls, flag and connection are put back before
        // any box is shown. A failure here means the worker's final signal cannot be relied on to
        // do it.
        const QString msg = zorv::messageOf(e);
        Timer1->stop();
        FRestoreEmAndamento = false;
        HabilitarRestore(true);
        pbRestore->setRange(0, 100);
        pbRestore->setValue(0);
        lblProgressoRestore->clear();
        AdicionarLogRestore(QStringLiteral("[ERRO] ") + msg);
        const QString erroConexao = Reconectar();
        TSistemaMensagens::Erro(QStringLiteral("Erro ao iniciar restore:\r\n") + msg);
        if (!erroConexao.isEmpty())
            TSistemaMensagens::Erro(QStringLiteral("Não foi possível reconectar ao banco de dados:\r\n") + erroConexao);
    }
}

void TfrmBackup::RestoreConcluido(const QString& AErroMensagem)
{
    // Follows the order of BackupConcluido: progress, log, reconnection, flag and controls, then
    // messages.
    Timer1->stop();
    pbRestore->setRange(0, 100);
    pbRestore->setValue(100);
    if (!AErroMensagem.isEmpty()) {
        lblProgressoRestore->setText(QStringLiteral("Restore falhou!"));
        AdicionarLogRestore(QStringLiteral("[ERRO] Restore falhou: ") + AErroMensagem);
    } else {
        lblProgressoRestore->setText(QStringLiteral("Restore concluído com sucesso!"));
        AdicionarLogRestore(QStringLiteral("=== RESTORE CONCLUÍDO COM SUCESSO ==="));
    }
    AdicionarLogRestore(LinhaLogComHora(QStringLiteral("] Reconectando banco de dados...")));
    // Reopens the database the program was using, from the parameters copied at creation. After a
    // restore to a separate name the program therefore goes on with the original database, not
    // with the restored copy; after a replacement the same path holds the restored data.
    const QString erroConexao = Reconectar();
    if (!erroConexao.isEmpty()) AdicionarLogRestore(QStringLiteral("[ERRO] Falha ao reconectar: ") + erroConexao);
    FRestoreEmAndamento = false;
    HabilitarRestore(true);
    if (!AErroMensagem.isEmpty())
        TSistemaMensagens::Erro(QStringLiteral("Erro ao executar restore:\r\n") + AErroMensagem);
    else
        TSistemaMensagens::Sucesso(QStringLiteral("Restore realizado com sucesso!\r\nBanco: ") + FUltimoBancoRestore);
    // Shown after the restore's own result, and possible after either outcome. The reason is
    // already in the log by then, so it remains readable once the box is closed.
    if (!erroConexao.isEmpty())
        TSistemaMensagens::Erro(QStringLiteral("Não foi possível reconectar ao banco de dados:\r\n") + erroConexao);
}
