/*
 * Lets the user pick a CSV table, loads it into the database in a worker thread and searches the
 * stored rows by code. btnAtualizarClick checks the path, locks the controls and starts the
 * thread; the thread writes to a shared Resultado and never touches a widget. A timer reads the
 * progress from that object, and when the thread finishes Terminar runs on the window's thread,
 * unlocks the controls and shows the outcome. FWorker doubles as the busy flag: while it is set,
 * keys, closing and a second import are refused.
 */
#include "TFrmAtualizarIBPT.h"

#include "foundation/TdmConexao.h"
#include "foundation/ui/TSistemaMensagens.h"
#include "platform/core/Exceptions.h"
#include "platform/db/LikePattern.h"
#include "platform/ui/Modal.h"
#include "registers/TImportacaoIBPT.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <atomic>

using zorv::db::DatasetModel;

// What the worker hands back to the window.
struct TFrmAtualizarIBPT::Resultado {
    bool aberta = false; // the file yielded lines
    QString versao, chave, fonte;
    QDate inicio, fim;
    QStringList erros; // "line\nerror\n" of each refused line
    QString falha; // the import's error; empty on success
    // The timer reads these on the window's thread while the worker writes them, hence the
    // atomics. The plain fields above need none, because the window reads them only in Terminar,
    // after the thread has finished.
    std::atomic<qint64> feitos{0}, total{0};
};

TFrmAtualizarIBPT::TFrmAtualizarIBPT(QWidget* parent) : TfrmUniversal(parent)
{
    setObjectName(QStringLiteral("FrmAtualizarIBPT"));
    setWindowTitle(QStringLiteral("Atualizar IBPT"));
    auto* raiz = new QVBoxLayout(this);

    auto* topo = new QGridLayout;
    topo->addWidget(new QLabel(QStringLiteral("Caminho do Arquivo")), 0, 0, 1, 3);
    edArquivo = new QLineEdit;
    edArquivo->setObjectName(QStringLiteral("edArquivo"));
    btnArquivo = new QPushButton(QStringLiteral("..."));
    btnArquivo->setObjectName(QStringLiteral("btnArquivo"));
    btnAtualizar = new QPushButton(QStringLiteral("Atualizar"));
    btnAtualizar->setObjectName(QStringLiteral("btnAtualizar"));
    topo->addWidget(edArquivo, 1, 0);
    topo->addWidget(btnArquivo, 1, 1);
    topo->addWidget(btnAtualizar, 1, 2);
    lbVersao = new QLabel(QStringLiteral("Versão:"));
    lbQuantidade = new QLabel(QStringLiteral("Quantidade de itens: "));
    lbVigencia = new QLabel(QStringLiteral("Vigência: "));
    lbChave = new QLabel(QStringLiteral("Chave: "));
    lbFonte = new QLabel(QStringLiteral("Fonte:"));
    auto* rotulos = new QHBoxLayout;
    for (QLabel* l : {lbVersao, lbQuantidade, lbVigencia, lbChave, lbFonte}) rotulos->addWidget(l);
    topo->addLayout(rotulos, 2, 0, 1, 3);
    pbProgresso = new QProgressBar;
    pbProgresso->setVisible(false);
    topo->addWidget(pbProgresso, 3, 0, 1, 3);
    raiz->addLayout(topo);

    pgcDados = new QTabWidget;
    auto* dados = new QWidget;
    auto* ld = new QVBoxLayout(dados);
    auto* busca = new QHBoxLayout;
    edPesquisa = new QLineEdit;
    edPesquisa->setObjectName(QStringLiteral("edPesquisa"));
    edPesquisa->setPlaceholderText(QStringLiteral("Digite aqui o NCM"));
    btnPesquisar = new QPushButton(QStringLiteral("Pesquisar"));
    busca->addWidget(edPesquisa);
    busca->addWidget(btnPesquisar);
    ld->addLayout(busca);
    grdDados = new zorv::ui::DataGrid;
    ld->addWidget(grdDados);
    pgcDados->addTab(dados, QStringLiteral("Dados importados"));
    mmErros = new QPlainTextEdit;
    mmErros->setReadOnly(true);
    pgcDados->addTab(mmErros, QStringLiteral("Erros"));
    raiz->addWidget(pgcDados, 1);

    btnSair = new QPushButton(QStringLiteral("Esc | Sair"));
    btnSair->setObjectName(QStringLiteral("btnSair"));
    auto* rodape = new QHBoxLayout;
    rodape->addStretch();
    rodape->addWidget(btnSair);
    raiz->addLayout(rodape);

    QryIBPT = new zorv::db::Dataset(dmConexao ? &dmConexao->DBConexao : nullptr, this);
    // %1 receives the platform's LikeEscape text, which belongs with the pattern that Pesquisar
    // builds through likeContains; the two must change together. Both sides are put in upper case,
    // so the search ignores case.
    QryIBPT->setSql(QStringLiteral("SELECT * FROM CAD_IBPT WHERE UPPER(ID) LIKE UPPER(:Procurar)%1 ORDER BY 1")
                        .arg(QLatin1String(zorv::db::LikeEscape)));
    grdDados->setDataset(QryIBPT);
    grdDados->setColumns({{QStringLiteral("ID"), QStringLiteral("NCM")},
                          {QStringLiteral("EXTIPI"), QStringLiteral("EX")},
                          {QStringLiteral("TIPO"), QStringLiteral("Tipo")},
                          {QStringLiteral("DESCRICAO"), QStringLiteral("Descrição")},
                          {QStringLiteral("ALIQ_NACIONAL"), QStringLiteral("Nacional"), 2},
                          {QStringLiteral("ALIQ_IMPORTADO"), QStringLiteral("Importado"), 2},
                          {QStringLiteral("ALIQ_ESTADUAL"), QStringLiteral("Estadual"), 2},
                          {QStringLiteral("ALIQ_MUNICIPAL"), QStringLiteral("Municipal"), 2}});

    connect(btnAtualizar, &QPushButton::clicked, this, &TFrmAtualizarIBPT::btnAtualizarClick);
    connect(btnArquivo, &QPushButton::clicked, this, &TFrmAtualizarIBPT::btnArquivoClick);
    connect(btnPesquisar, &QPushButton::clicked, this, &TFrmAtualizarIBPT::Pesquisar);
    connect(edPesquisa, &QLineEdit::textChanged, this, &TFrmAtualizarIBPT::Pesquisar);
    connect(btnSair, &QPushButton::clicked, this, &TfrmUniversal::actSairExecute);

    // While importing, the bar follows the worker's count.
    FRelogio = new QTimer(this);
    FRelogio->setInterval(100);
    connect(FRelogio, &QTimer::timeout, this, [this] {
        // The total stays 0 until the import first reports, and until then the bar keeps the busy
        // look set at the start. With a total of 12000 and 3000 lines done, the range becomes 0 to
        // 12000 and the bar stands at a quarter.
        if (FResultado && FResultado->total > 0) {
            pbProgresso->setRange(0, int(FResultado->total));
            pbProgresso->setValue(int(FResultado->feitos));
        }
    });
}

TFrmAtualizarIBPT::~TFrmAtualizarIBPT()
{
    // Destroying a QThread that still runs aborts the program, so the window waits for the import
    // to end, however long it takes. FormCloseQuery refuses an ordinary close meanwhile; this
    // covers a window destroyed by another route, such as its parent going away.
    if (FWorker) {
        FWorker->wait();
        delete FWorker;
    }
}

void TFrmAtualizarIBPT::FormCreate()
{
    TfrmUniversal::FormCreate();
    DefinirCodigoFormulario(objectName()); // its rights: the FORMULARIO row of its name
    pgcDados->setCurrentIndex(0);
    Pesquisar();
}

bool TFrmAtualizarIBPT::FormKeyDown(QKeyEvent* AEvento)
{
    if (FWorker) return true; // nothing while the import runs
    if ((AEvento->key() == Qt::Key_Return || AEvento->key() == Qt::Key_Enter) && edPesquisa->hasFocus()) {
        Pesquisar();
        return true;
    }
    return TfrmUniversal::FormKeyDown(AEvento);
}

bool TFrmAtualizarIBPT::FormCloseQuery()
{
    return FWorker == nullptr;
}

void TFrmAtualizarIBPT::Pesquisar()
{
    if (!dmConexao) return;
    try {
        // Closed first so that the query runs again with the new pattern. This happens at each
        // change of the search box, and an error ends in a message here instead of leaving a Qt
        // slot as an exception.
        QryIBPT->close();
        QryIBPT->bind(QStringLiteral("Procurar"), zorv::db::likeContains(edPesquisa->text().trimmed()));
        QryIBPT->open();
    } catch (const std::exception& e) {
        TSistemaMensagens::TratarErro(e, QStringLiteral("Pesquisa IBPT"));
    }
}

void TFrmAtualizarIBPT::btnArquivoClick()
{
    QFileDialog dlg(this, QStringLiteral("Abrir arquivo"), QFileInfo(edArquivo->text()).path(),
                    QStringLiteral("Tabela IBPTax (*.csv)"));
    dlg.setDefaultSuffix(QStringLiteral("csv"));
    dlg.setFileMode(QFileDialog::ExistingFile);
    // Cancelling the dialog gives the same message as an empty choice, and the path already in the
    // box is kept. value(0) yields an empty string when the list is empty, where indexing would go
    // out of range.
    if (zorv::ui::execModal(dlg) != QDialog::Accepted || dlg.selectedFiles().value(0).isEmpty()) {
        TSistemaMensagens::Informar(QStringLiteral("Arquivo Inválido!"));
        return;
    }
    edArquivo->setText(dlg.selectedFiles().value(0));
}

void TFrmAtualizarIBPT::btnAtualizarClick()
{
    // The checks that may return come before the controls are locked, so an early return leaves
    // nothing to undo. From the locking on, Terminar is the place that unlocks.
    if (FWorker) return;
    if (!ConferirPermissao(QStringLiteral("ALTERAR"), QStringLiteral("atualizar a tabela IBPT"))) return;
    const QString caminho = edArquivo->text().trimmed();
    if (caminho.isEmpty()) {
        TSistemaMensagens::Informar(QStringLiteral("Selecione um arquivo!"));
        return;
    }
    if (!QFileInfo::exists(caminho)) {
        TSistemaMensagens::Informar(QStringLiteral("Arquivo não encontrado!"));
        return;
    }
    // The suffix is what follows the last dot, compared in upper case: "tabela.csv" and
    // "TABELA.v2.CSV" both pass.
    if (QFileInfo(caminho).suffix().toUpper() != QLatin1String("CSV")) {
        TSistemaMensagens::Informar(QStringLiteral("Arquivo deve ser .CSV!"));
        return;
    }
    if (!dmConexao) return;
    mmErros->clear();
    btnAtualizar->setEnabled(false);
    btnArquivo->setEnabled(false);
    edArquivo->setEnabled(false);
    // A range of 0 to 0 makes Qt draw a moving busy bar, right for the time before the number of
    // lines is known.
    pbProgresso->setRange(0, 0);
    pbProgresso->setVisible(true);
    setCursor(Qt::WaitCursor);

    // Owned jointly by the window and the worker's function, so it lives as long as either still
    // needs it.
    auto r = std::make_shared<Resultado>();
    FResultado = r;
    // Copied here, on the window's thread, so that the worker opens a connection of its own and
    // never reaches for dmConexao, which the window goes on using.
    const zorv::db::ConnectionParams params = dmConexao->DBConexao.params();
    FWorker = QThread::create([r, caminho, params] {
        zorv::fiscal::IbptTable tabela;
        tabela.setErrorHandler(
            [r](const QString& linha, const QString& erro) { r->erros << linha + QLatin1Char('\n') + erro + QLatin1Char('\n'); });
        r->aberta = tabela.open(caminho);
        if (!r->aberta) return;
        r->versao = tabela.versao();
        r->chave = tabela.chave();
        r->fonte = tabela.fonte();
        r->inicio = tabela.vigenciaInicio();
        r->fim = tabela.vigenciaFim();
        // An exception that left the thread's function would end the program, so the failure
        // travels to Terminar as text in falha.
        try {
            zorv::db::Connection c;
            c.open(params);
            TImportacaoIBPT::Importar(c, tabela, [r](qint64 feitos, qint64 total) {
                r->total = total;
                r->feitos = feitos;
            });
        } catch (const std::exception& e) {
            r->falha = zorv::messageOf(e);
        }
    });
    // finished is emitted from the worker's thread; the queued connection brings Terminar to the
    // window's thread, where widgets may be touched. It is connected before start() so that even a
    // very short run is noticed.
    connect(FWorker, &QThread::finished, this, &TFrmAtualizarIBPT::Terminar, Qt::QueuedConnection);
    FRelogio->start();
    FWorker->start();
}

void TFrmAtualizarIBPT::Terminar()
{
    // The local pointer keeps the result alive after the member is reset. FWorker is cleared
    // before the messages below, so the window already counts as free while one of them waits for
    // the user.
    const auto r = FResultado;
    FRelogio->stop();
    FWorker->deleteLater();
    FWorker = nullptr;
    FResultado.reset();
    btnAtualizar->setEnabled(true);
    btnArquivo->setEnabled(true);
    edArquivo->setEnabled(true);
    pbProgresso->setVisible(false);
    unsetCursor();
    // Refused lines are listed whatever the outcome, since an import can succeed with some of them
    // left out.
    for (const QString& e : r->erros) mmErros->appendPlainText(e);
    // With no lines read there is no version or period to show: the labels and the grid keep what
    // they had, and the signal alone tells of the failure.
    if (!r->aberta) {
        Q_EMIT ImportacaoConcluida(false);
        return;
    }
    lbVersao->setText(QStringLiteral("Versão: ") + r->versao);
    lbVigencia->setText(QStringLiteral("Vigência: ")
                        + QStringLiteral("%1 a %2").arg(r->inicio.toString(QStringLiteral("dd/MM/yyyy")),
                                                        r->fim.toString(QStringLiteral("dd/MM/yyyy"))));
    lbChave->setText(QStringLiteral("Chave: ") + r->chave);
    lbFonte->setText(QStringLiteral("Fonte: ") + r->fonte);
    // The grid is read again before the outcome is examined, so it shows what the table holds
    // after a failure as well as after a success.
    Pesquisar();
    if (!r->falha.isEmpty()) {
        mmErros->appendPlainText(QStringLiteral("ERRO GERAL: ") + r->falha);
        TSistemaMensagens::Informar(QStringLiteral("Erro na importação: ") + r->falha);
        Q_EMIT ImportacaoConcluida(false);
        return;
    }
    // The number is asked of the database through the window's own connection, not taken from the
    // worker's progress count.
    lbQuantidade->setText(QStringLiteral("Quantidade de itens: ")
                          + QString::number(TImportacaoIBPT::ContarLinhas(dmConexao->DBConexao)));
    TSistemaMensagens::Informar(QStringLiteral("Importação realizada com sucesso!"));
    Q_EMIT ImportacaoConcluida(true);
}
