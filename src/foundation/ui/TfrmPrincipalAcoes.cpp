// The main window's actions, main menu and tool-bar buttons, built from the tables of
// TAcaoPrincipal.cpp, and the point of sale's opening.
#include "TSistemaMensagens.h"
#include "TfrmPrincipal.h"
#include "TfrmUniversal.h"
#include "foundation/TAcaoPrincipal.h"
#include "foundation/TdmConexao.h"

#include "platform/core/Exceptions.h"
#include "platform/ui/Modal.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QScopeGuard>
#include <QToolButton>

#include <cstdlib>
#include <cxxabi.h>
#include <memory>

// Turns the action, menu and button tables into live Qt objects and runs the chosen action. A
// window's class name is the key throughout: the table rows carry it and the TModulosPrincipal
// lookups resolve it to a factory. CriarAcoes builds the actions first, because menus and buttons
// then find them by object name through Acao. A trigger, whether from a shortcut, menu or button,
// reaches ExecutarAcao, which checks the view right and passes the class to a tab, a modal window
// or AbrirPDV.
QString TClasseFormulario::NomeDoTipo(const std::type_info& ATipo)
{
    int status = 0;
    // The demangler allocates its result with malloc, hence std::free as the deleter; on failure
    // the raw type name is used instead.
    std::unique_ptr<char, void (*)(void*)> nome(abi::__cxa_demangle(ATipo.name(), nullptr, nullptr, &status), std::free);
    QString s = QString::fromLatin1(status == 0 && nome ? nome.get() : ATipo.name());
    // Drops the namespace: in "ui::TfrmX" the last "::" is at 2, so mid(4) gives "TfrmX".
    const qsizetype ns = s.lastIndexOf(QStringLiteral("::"));
    return ns >= 0 ? s.mid(ns + 2) : s;
}

// Gives a pointer into the registry, not a copy, or null for an unregistered name; callers must
// test it.
const TClasseFormulario* TModulosPrincipal::Janela(const QString& AClasse) const
{
    const auto it = Janelas.find(AClasse);
    return it == Janelas.end() ? nullptr : &it->second;
}

QWidget* TModulosPrincipal::CriarJanela(const QString& AClasse, QWidget* parent) const
{
    const TClasseFormulario* c = Janela(AClasse);
    if (!c) return nullptr;
    QWidget* janela = c->Criar(parent);
    // FormCreate is virtual and so cannot run from the base constructor; it is run here, once the
    // object is complete. CriarFormulario ignores repeated calls, so showing the window later does
    // not run it again.
    if (auto* u = qobject_cast<TfrmUniversal*>(janela)) u->CriarFormulario();
    return janela;
}

// Unlike CriarJanela, a missing entry throws, since the returned bool is the dialog's own answer
// and could not also report it.
bool TModulosPrincipal::ExecutarDialogo(const QString& AClasse, QWidget* parent) const
{
    const auto it = Dialogos.find(AClasse);
    if (it == Dialogos.end() || !it->second) throw zorv::InvalidOperation(QString::fromUtf8(kAcaoIndisponivel));
    return it->second(parent);
}

namespace {

// A tool-bar button bound to an action: it runs the action, follows its state and tooltip,
// and shows its caption when it has none of its own.
void vincularBotao(QToolButton* botao, QAction* acao)
{
    if (botao->text().isEmpty()) botao->setText(acao->text());
    const auto acompanhar = [botao, acao] {
        botao->setEnabled(acao->isEnabled());
        botao->setToolTip(acao->toolTip() == acao->text() ? QString() : acao->toolTip());
    };
    // The changed signal only tells of later changes, so the present state is copied once by hand.
    acompanhar();
    QObject::connect(acao, &QAction::changed, botao, acompanhar);
    QObject::connect(botao, &QToolButton::clicked, acao, &QAction::trigger);
}

} // namespace

void TfrmPrincipal::CriarAcoes()
{
    for (const TAcaoPrincipal& d : AcoesPrincipal()) {
        auto* a = new QAction(QString::fromUtf8(d.Legenda), this);
        a->setObjectName(QString::fromLatin1(d.Nome));
        a->setProperty("categoria", QString::fromUtf8(d.Categoria));
        if (d.Atalho.toCombined() != 0) {
            a->setShortcut(QKeySequence(d.Atalho));
            a->setShortcutContext(Qt::WindowShortcut);
        }
        // Decided once, here: the modules must be registered before CriarAcoes runs, or their
        // actions stay disabled.
        const bool disponivel = d.Classe && Modulos().Janela(QString::fromLatin1(d.Classe));
        a->setEnabled(disponivel);
        if (!disponivel) a->setToolTip(QString::fromUtf8(kAcaoIndisponivel));
        // The lambda keeps a reference to the table row, so the rows must stay in place for as
        // long as the action lives.
        connect(a, &QAction::triggered, this, [this, &d] { ExecutarAcao(d); });
        addAction(a); // the shortcut works without opening the menu
        FActionList1.append(a);
    }

    auto* sair = new QAction(QStringLiteral("&Sair"), this);
    sair->setObjectName(QStringLiteral("Sair1"));
    sair->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
    sair->setShortcutContext(Qt::WindowShortcut);
    connect(sair, &QAction::triggered, this, &TfrmPrincipal::Sair1Click);
    addAction(sair);

    QMenuBar* barra = menuBar();
    barra->setObjectName(QStringLiteral("MainMenu1"));
    // A named std::function rather than auto, so that the lambda can call itself for submenus.
    const std::function<void(QMenu*, const std::vector<TItemMenuPrincipal>&)> preencher =
        [&](QMenu* menu, const std::vector<TItemMenuPrincipal>& itens) {
            menu->setToolTipsVisible(true); // why a disabled item cannot run
            for (const TItemMenuPrincipal& item : itens) {
                switch (item.Tipo) {
                // Texto is an action's object name here, but the visible caption for submenus and
                // simple items.
                case TItemMenuPrincipal::imAcao: menu->addAction(Acao(QString::fromLatin1(item.Texto))); break;
                case TItemMenuPrincipal::imSeparador: menu->addSeparator(); break;
                case TItemMenuPrincipal::imSubmenu: preencher(menu->addMenu(QString::fromUtf8(item.Texto)), item.Itens); break;
                case TItemMenuPrincipal::imSimples: menu->addAction(QString::fromUtf8(item.Texto)); break;
                case TItemMenuPrincipal::imSair: menu->addAction(sair); break;
                }
            }
        };
    for (const TMenuPrincipal& m : MenusPrincipal()) {
        QMenu* menu = barra->addMenu(QString::fromUtf8(m.Legenda));
        preencher(menu, m.Itens);
        // Hiding a menu leaves its actions' shortcuts working, because the actions also belong to
        // the window.
        menu->menuAction()->setVisible(m.Visivel);
    }

    for (const TBotaoPrincipal& b : BotoesPrincipal()) {
        // The buttons must already exist under the window; a row whose button or action is not
        // found is skipped.
        auto* botao = findChild<QToolButton*>(QString::fromLatin1(b.Botao));
        QAction* acao = Acao(QString::fromLatin1(b.Acao));
        if (botao && acao) vincularBotao(botao, acao);
    }
}

QAction* TfrmPrincipal::Acao(const QString& ANome) const
{
    for (QAction* a : actions())
        if (a->objectName() == ANome) return a;
    return nullptr;
}

bool TfrmPrincipal::EhAtalhoPrincipal(const QKeyEvent* AEvento) const
{
    // A keypad key carries an extra modifier: Ctrl+Keypad+5 is compared as Ctrl+5, which the exact
    // match below needs.
    const Qt::KeyboardModifiers mods = AEvento->modifiers() & ~(Qt::KeypadModifier | Qt::GroupSwitchModifier);
    const QKeySequence tecla(QKeyCombination(mods, Qt::Key(AEvento->key())));
    for (const QAction* a : actions())
        if (a->isEnabled() && a->shortcuts().contains(tecla)) return true;
    return false;
}

void TfrmPrincipal::ExecutarAcao(const TAcaoPrincipal& AAcao)
{
    // The action's window is looked up when it runs: what was registered is what opens.
    const TClasseFormulario* classe = AAcao.Classe ? Modulos().Janela(QString::fromLatin1(AAcao.Classe)) : nullptr;
    if (!classe) return;
    // A row with an empty Formulario passes the permission check for everyone. An Abort ends the
    // action silently.
    try {
        // Nothing of the window is built for an operator without its view right.
        if (!TfrmUniversal::TemPermissaoFormulario(QString::fromLatin1(AAcao.Formulario), QStringLiteral("VISUALIZAR"))) {
            TSistemaMensagens::Erro(QStringLiteral("Você não tem permissão para acessar esta tela."),
                                    QString::fromUtf8(AAcao.Legenda));
            return;
        }
        switch (AAcao.Modo) {
        case TModoAbertura::maAba: AbrirFormulario(*classe, QString::fromUtf8(AAcao.Titulo)); break;
        case TModoAbertura::maModal: AbrirFormularioModal(*classe, QString::fromUtf8(AAcao.Titulo)); break;
        // AbrirPDV looks up its own class; the one found above only had to exist.
        case TModoAbertura::maPDV: AbrirPDV(); break;
        case TModoAbertura::maSemHandler: break;
        }
    } catch (const zorv::Abort&) {
    } catch (const std::exception& e) {
        // What the openers leave uncaught (a modal window that cannot be built, a failure inside
        // the PDV) ends in the standard error box, never past the event loop.
        QString titulo = QApplication::applicationName();
        if (titulo.isEmpty()) titulo = QStringLiteral("Zorv");
        zorv::ui::messageBox(QMessageBox::Critical, titulo, zorv::messageOf(e), QMessageBox::Ok, QMessageBox::NoButton, this);
    }
}

void TfrmPrincipal::AbrirPDV()
{
    const TClasseFormulario* pdv = Modulos().Janela(QStringLiteral("TFrmPDV"));
    // One point of sale at a time: a second F5 while it is open (or opening) does nothing.
    static bool aberto = false;
    if (!pdv || aberto) return;
    // Set before the query and the notice, because the message box runs an event loop in which F5
    // can arrive again. The guard clears it on every way out, exceptions included.
    aberto = true;
    const auto fechado = qScopeGuard([] { aberto = false; });
    zorv::db::Dataset* q = dmConexao->QryNFCe_OFF;
    // Closing first makes open run the query again, so the notice reflects the present rows. It
    // only informs; the point of sale opens either way.
    q->close();
    q->open();
    if (!q->isEmpty())
        TSistemaMensagens::Informar(QStringLiteral("Existem NFC-e OFFline emitidos em data anterior!\r\n"
                                                   "Segundo normativa: É necessário transmiti-los\r\n"
                                                   "em no máximo 24 horas após emissão."),
                                    QStringLiteral("NFC-e OFFline"));
    // Full screen, and with no error title: a failure while it runs is not caught in ExibirModal
    // but rises to ExecutarAcao.
    ExibirModal(*pdv, true, nullptr);
}

void TfrmPrincipal::Sair1Click()
{
    close();
}
