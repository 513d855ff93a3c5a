// The tabbed work area of the main window: module windows docked one tab per window class,
// modal opening, closing a tab (from its window's exit through a queued request, or from the
// tab pop-up menu), undocking, and what follows a change of the active tab.
//
// A tab is a plain page of PageControl holding one window: the window is a child of the page
// (freeing the page frees the window). An undocked window stays a child of its page as a
// window of its own (Qt::Window), so it is freed with the page too; its tab is hidden.
#include "TfrmPrincipal.h"

#include "TSistemaMensagens.h"
#include "TfrmUniversal.h"
#include "foundation/TGerenciadorLog.h"
#include "platform/core/Exceptions.h"
#include "platform/ui/Modal.h"
#include "platform/ui/ModalHost.h"
#include "platform/ui/Widgets.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QScopeGuard>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Marks the window a page holds.
const char* const kJanelaDaAba = "zorvJanelaAba";

struct CursorAmpulheta {
    CursorAmpulheta() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~CursorAmpulheta() { QApplication::restoreOverrideCursor(); }
};

} // namespace

void TfrmPrincipal::ConfigurarAbas()
{
    connect(FPageControl, &QTabWidget::currentChanged, this, [this] {
        if (!FAtivandoAba) PageControlChange();
    });

    FPopupMenuPrincipal = new QMenu(this);
    FPopupMenuPrincipal->setObjectName(QStringLiteral("PopupMenuPrincipal"));
    auto item = [this](const char* nome, const char* legenda, const QKeySequence& atalho, void (TfrmPrincipal::*efeito)()) {
        auto* a = new QAction(QString::fromUtf8(legenda), this);
        a->setObjectName(QString::fromLatin1(nome));
        if (!atalho.isEmpty()) {
            a->setShortcut(atalho);
            a->setShortcutContext(Qt::WindowShortcut);
            addAction(a); // the shortcut works without opening the menu
        }
        connect(a, &QAction::triggered, this, efeito);
        FPopupMenuPrincipal->addAction(a);
        return a;
    };
    item("mnuFechar", "Fechar", QKeySequence(Qt::CTRL | Qt::Key_F4), &TfrmPrincipal::mnuFecharClick);
    item("mnuFecharTodas", "Fechar Todas", QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_F4), &TfrmPrincipal::mnuFecharTodasClick);
    item("mnuFecharTodasExcetoEssa", "Fechar Todas Exceto Esta", {}, &TfrmPrincipal::mnuFecharTodasExcetoEssaClick);
    FPopupMenuPrincipal->addSeparator();
    item("mnuDesacoplar", "Desacoplar Formulário", {}, &TfrmPrincipal::mnuDesacoplarFormularioClick);

    QTabBar* barra = FPageControl->tabBar();
    barra->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(barra, &QWidget::customContextMenuRequested, this, [this, barra](const QPoint& pos) {
        const int i = barra->tabAt(pos);
        if (i < 0) return;
        FPageControl->setCurrentIndex(i); // the menu acts on the tab clicked
        FPopupMenuPrincipal->popup(barra->mapToGlobal(pos));
    });
}

void TfrmPrincipal::AtivarAba(QWidget* Aba)
{
    if (!Aba || FPageControl->indexOf(Aba) < 0) return;
    FAtivandoAba = true;
    FPageControl->setCurrentWidget(Aba);
    FAtivandoAba = false;
}

QWidget* TfrmPrincipal::FormularioDaAba(const QWidget* Aba) const
{
    if (!Aba) return nullptr;
    for (QObject* filho : Aba->children()) {
        if (!filho->isWidgetType() || !filho->property(kJanelaDaAba).toBool()) continue;
        return static_cast<QWidget*>(filho);
    }
    return nullptr;
}

QWidget* TfrmPrincipal::AbaDoFormulario(const QWidget* AJanela) const
{
    if (!AJanela || AJanela->isWindow()) return nullptr;
    QWidget* pai = AJanela->parentWidget();
    return pai && FPageControl->indexOf(pai) >= 0 ? pai : nullptr;
}

QWidget* TfrmPrincipal::LocalizarAbaFormulario(std::type_index ATipo) const
{
    for (int i = 0; i < FPageControl->count(); ++i) {
        QWidget* aba = FPageControl->widget(i);
        QWidget* janela = FormularioDaAba(aba);
        if (janela && !janela->isWindow() && std::type_index(typeid(*janela)) == ATipo) return aba;
    }
    return nullptr;
}

int TfrmPrincipal::ContarFormulariosClasse(std::type_index ATipo) const
{
    int n = 0;
    for (int i = 0; i < FPageControl->count(); ++i) {
        QWidget* janela = FormularioDaAba(FPageControl->widget(i));
        if (janela && std::type_index(typeid(*janela)) == ATipo) ++n;
    }
    return n;
}

void TfrmPrincipal::NumerarAbas(std::type_index ATipo)
{
    if (ContarFormulariosClasse(ATipo) <= 1) return;
    int n = 0;
    for (int i = 0; i < FPageControl->count(); ++i) {
        QWidget* janela = FormularioDaAba(FPageControl->widget(i));
        if (janela && std::type_index(typeid(*janela)) == ATipo)
            FPageControl->setTabText(i, QStringLiteral("%1 (%2)").arg(janela->windowTitle()).arg(++n));
    }
}

QWidget* TfrmPrincipal::AbrirFormularioEmAba(const TClasseFormulario& AClasse, int AImagem)
{
    Q_UNUSED(AImagem);
    CursorAmpulheta ampulheta;
    if (QWidget* aba = LocalizarAbaFormulario(AClasse.Tipo)) {
        AtivarAba(aba);
        return FormularioDaAba(aba);
    }

    // The window is built before its tab exists: a window that cannot be built leaves no
    // empty tab behind.
    auto* aba = new QWidget;
    aba->setObjectName(QStringLiteral("Aba"));
    auto* layout = new QVBoxLayout(aba);
    layout->setContentsMargins(0, 0, 0, 0);
    QWidget* janela = nullptr;
    try {
        janela = AClasse.Criar(aba);
        if (!janela) throw zorv::InvalidOperation(QStringLiteral("A janela não foi criada."));
        if (auto* u = qobject_cast<TfrmUniversal*>(janela)) u->CriarFormulario();
    } catch (...) {
        delete aba;
        throw;
    }
    janela->setProperty(kJanelaDaAba, true);
    zorv::ui::markAsForm(janela); // its lookup edits keep their searches under its class
    janela->hide();
    janela->setWindowFlags(Qt::Widget);
    layout->addWidget(janela);
    {
        FAtivandoAba = true;
        FPageControl->addTab(aba, janela->windowTitle());
        FAtivandoAba = false;
    }
    FPageControl->setTabVisible(FPageControl->indexOf(aba), true);
    janela->show();

    // A window that goes away on its own (closed in code, an undocked window closed) takes
    // its tab with it once it is gone.
    QPointer<QWidget> abaViva(aba);
    connect(janela, &QObject::destroyed, this, [this, abaViva] {
        QMetaObject::invokeMethod(
            this,
            [this, abaViva] {
                if (abaViva && !FormularioDaAba(abaViva)) FecharAba(abaViva);
            },
            Qt::QueuedConnection);
    });

    NumerarAbas(AClasse.Tipo);
    AtivarAba(aba);
    PageControlChange();
    janela->setVisible(true);
    return janela;
}

void TfrmPrincipal::AbrirFormulario(const TClasseFormulario& AClasse, const QString& ATitulo)
{
    try {
        AbrirFormularioEmAba(AClasse, 0);
    } catch (const std::exception& e) {
        const QString msg = zorv::messageOf(e);
        TGerenciadorLog::LogarSistema(0, QStringLiteral("SISTEMA"), QStringLiteral("Erro ao abrir %1:").arg(ATitulo),
                                      QStringLiteral("ERRO_CRITICO"), msg, TNivelLog::nlCritico);
        TSistemaMensagens::Erro(QStringLiteral("Erro ao abrir %1: %2").arg(ATitulo, msg));
    }
}

int TfrmPrincipal::AbrirFormularioModal(const TClasseFormulario& AClasse, const QString& ATitulo)
{
    return ExibirModal(AClasse, false, &ATitulo);
}

int TfrmPrincipal::ExibirModal(const TClasseFormulario& AClasse, bool ATelaCheia, const QString* ATituloErro)
{
    // What the window changed (a sale at the counter, a payment) shows on the dashboard when it
    // is the tab in sight as the window closes; hidden, it is drawn when its tab is shown.
    const auto painel = qScopeGuard([this] {
        if (FPageControl && FPageControl->currentWidget() == FTabDashboard) AtualizarDashboard();
    });
    zorv::ui::ModalHost host(this);
    QWidget* janela = AClasse.Criar(&host);
    if (!janela) throw zorv::InvalidOperation(QStringLiteral("A janela não foi criada."));
    // A window that is a dialog of its own is shown as it is, owned by the main window.
    QPointer<QDialog> dialogoProprio = qobject_cast<QDialog*>(janela);
    const auto liberar = qScopeGuard([&dialogoProprio] { delete dialogoProprio.data(); });
    if (dialogoProprio) dialogoProprio->setParent(this, dialogoProprio->windowFlags());
    if (auto* u = qobject_cast<TfrmUniversal*>(janela)) u->CriarFormulario();
    QDialog* dialogo = dialogoProprio.data();
    if (!dialogo) {
        host.setContent(janela);
        dialogo = &host;
    }
    if (ATelaCheia) {
        // Without a window manager full screen is only a hint: take the screen too.
        dialogo->setWindowFlag(Qt::FramelessWindowHint);
        if (QScreen* tela = screen()) dialogo->setGeometry(tela->geometry());
        dialogo->setWindowState(Qt::WindowFullScreen);
    }
    if (!ATituloErro) return zorv::ui::execModal(*dialogo);
    try {
        return zorv::ui::execModal(*dialogo);
    } catch (const std::exception& e) {
        const QString texto = QStringLiteral("Erro ao abrir %1: %2").arg(*ATituloErro, zorv::messageOf(e));
        TGerenciadorLog::LogarSistema(0, QStringLiteral("FORMULARIO"), QStringLiteral("ERRO_ABRE"),
                                      QStringLiteral("ERRO_CRITICO"), texto, TNivelLog::nlCritico);
        TSistemaMensagens::Erro(texto);
    }
    return QDialog::Rejected;
} // the dialog, and the window in it, are freed here

void TfrmPrincipal::FecharAba(QWidget* Aba)
{
    const int indice = Aba ? FPageControl->indexOf(Aba) : -1;
    if (indice < 0 || Aba == FTabDashboard) return;

    // The page shown next: closing the active tab shows the visible tab before it, or the
    // Dashboard; closing another tab leaves the active one.
    QWidget* proxima = FPageControl->currentWidget();
    if (proxima == Aba) {
        proxima = FTabDashboard;
        for (int i = indice - 1; i >= 0; --i) {
            if (FPageControl->isTabVisible(i)) {
                proxima = FPageControl->widget(i);
                break;
            }
        }
    }

    // The window is asked first, docked or undocked; a refusal keeps the tab.
    if (QWidget* janela = FormularioDaAba(Aba)) {
        try {
            if (!janela->close()) return;
        } catch (const std::exception& e) {
            TGerenciadorLog::LogarSistema(0, QStringLiteral("SISTEMA"), QStringLiteral("FECHAR_ABA"), QStringLiteral("ERRO"),
                                          QStringLiteral("Erro ao fechar formulário: ") + zorv::messageOf(e), TNivelLog::nlError);
        }
    }

    AtivarAba(proxima);
    try {
        FAtivandoAba = true;
        delete Aba; // the window goes with it
        FAtivandoAba = false;
    } catch (const std::exception& e) {
        FAtivandoAba = false;
        TGerenciadorLog::LogarSistema(0, QStringLiteral("SISTEMA"), QStringLiteral("FECHAR_ABA"), QStringLiteral("ERRO"),
                                      QStringLiteral("Erro ao liberar aba: ") + zorv::messageOf(e), TNivelLog::nlError);
    }
    PageControlChange();
    VoltarParaATela();
}

void TfrmPrincipal::VoltarParaATela()
{
    QScreen* tela = screen();
    if (!tela || isFullScreen() || isMinimized()) return;
    // The minimum of what is left, now rather than after the layout passes a closed tab posts
    // from the tabs up to this window, one parent at a time.
    for (QWidget* w = FPageControl; w && w != this; w = w->parentWidget()) w->updateGeometry();
    if (layout()) layout()->activate();
    const QRect livre = tela->availableGeometry();
    if (livre.contains(frameGeometry())) return;
    if (isMaximized()) {
        showNormal();
        showMaximized();
        return;
    }
    const QMargins moldura(geometry().left() - frameGeometry().left(), geometry().top() - frameGeometry().top(),
                           frameGeometry().right() - geometry().right(), frameGeometry().bottom() - geometry().bottom());
    const QSize cabe = livre.marginsRemoved(moldura).size();
    resize(size().boundedTo(cabe).expandedTo(minimumSize()));
    QRect quadro = frameGeometry();
    quadro.moveLeft(std::clamp(quadro.left(), livre.left(), std::max(livre.left(), livre.right() - quadro.width() + 1)));
    quadro.moveTop(std::clamp(quadro.top(), livre.top(), std::max(livre.top(), livre.bottom() - quadro.height() + 1)));
    move(quadro.topLeft());
}

void TfrmPrincipal::FecharAba(QWidget* Aba, bool TodasExcetoEssa)
{
    if (!TodasExcetoEssa) {
        FecharAba(Aba);
        return;
    }
    for (int i = FPageControl->count() - 1; i >= 0; --i) {
        QWidget* pagina = FPageControl->widget(i);
        if (pagina != Aba && pagina != FTabDashboard) FecharAba(pagina);
    }
}

void TfrmPrincipal::SolicitarFecharAba(QWidget* Aba)
{
    QPointer<QWidget> aba(Aba);
    QMetaObject::invokeMethod(
        this, [this, aba] { WMFecharAba(aba); }, Qt::QueuedConnection);
}

void TfrmPrincipal::WMFecharAba(QWidget* Aba)
{
    if (Aba && Aba != FTabDashboard) FecharAba(Aba);
}

void TfrmPrincipal::DesacoplarFormulario(QWidget* Aba)
{
    if (!Aba || Aba == FTabDashboard) return;
    QWidget* janela = FormularioDaAba(Aba);
    if (!janela || janela->isWindow()) return;
    const QSize tamanho = janela->size();
    janela->hide();
    janela->setParent(Aba, Qt::Window); // a window of its own, still owned by its page
    janela->resize(tamanho);
    if (QScreen* tela = screen()) janela->move(tela->availableGeometry().center() - janela->rect().center());
    FPageControl->setTabVisible(FPageControl->indexOf(Aba), false);
    janela->show();
}

void TfrmPrincipal::PageControlChange()
{
    QWidget* aba = FPageControl->currentWidget();
    const int indice = FPageControl->currentIndex();
    const QString texto = FCaptionAplicacao + QStringLiteral(" - ") + (indice >= 0 ? FPageControl->tabText(indice) : QString());
    setWindowTitle(texto);
    if (QWidget* janela = FormularioDaAba(aba); janela && janela->isWindow()) janela->show();
    if (aba && aba == FTabDashboard) AtualizarDashboard();
}

void TfrmPrincipal::AtualizarDashboard()
{
    if (!FDashboard) return;
    try {
        QMetaObject::invokeMethod(FDashboard, "AtualizarGrafico");
    } catch (const std::exception& e) {
        const QString msg = zorv::messageOf(e);
        TGerenciadorLog::LogarSistema(0, QStringLiteral("SISTEMA"), QStringLiteral("Erro ao atualizar dashboard"),
                                      QStringLiteral("ERRO_CRITICO"), msg, TNivelLog::nlCritico);
        TSistemaMensagens::Erro(QStringLiteral("Erro ao atualizar dashboard: ") + msg);
    }
}

void TfrmPrincipal::mnuFecharClick()
{
    QWidget* aba = FPageControl->currentWidget();
    if (aba && aba != FTabDashboard) FecharAba(aba);
}

void TfrmPrincipal::mnuFecharTodasClick()
{
    for (int i = FPageControl->count() - 1; i >= 0; --i) {
        QWidget* aba = FPageControl->widget(i);
        if (aba != FTabDashboard) FecharAba(aba);
    }
}

void TfrmPrincipal::mnuFecharTodasExcetoEssaClick()
{
    FecharAba(FPageControl->currentWidget(), true);
}

void TfrmPrincipal::mnuDesacoplarFormularioClick()
{
    DesacoplarFormulario(FPageControl->currentWidget());
}
