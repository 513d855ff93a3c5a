// Every window the main window's actions open, on a 1024x768 screen (ctest runs this suite on
// an offscreen screen of that size): none is wider or taller than the screen, and no form in it
// scrolls sideways or runs past the screen's height. Register windows are measured on their
// edit page too, and every page of their tab pages.
#include "PrincipalSupport.h"
#include "Wiring.h"
#include "foundation/TAcaoPrincipal.h"
#include "foundation/TfrmBaseCadastro.h"
#include "platform/ui/ModalHost.h"
#include "registers/TFrmBalancoEstoque.h"
#include <gtest/gtest.h>

#include <QAction>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>

#include <typeinfo>

using namespace zorv;

namespace {

const QSize kTela(1024, 768);

QString tamanho(const QSize& s)
{
    return QStringLiteral("%1x%2").arg(s.width()).arg(s.height());
}

// What of the window does not fit the screen, as it shows now.
QStringList medir(QWidget* janela, const QString& onde)
{
    QStringList fora;
    QWidget* topo = janela->window();
    const QRect tela = topo->screen()->availableGeometry();
    const QSize minimo = topo->minimumSizeHint().expandedTo(topo->minimumSize());
    if (minimo.width() > tela.width() || minimo.height() > tela.height())
        fora << QStringLiteral("%1: a janela precisa de %2").arg(onde, tamanho(minimo));
    if (!tela.contains(topo->frameGeometry()))
        fora << QStringLiteral("%1: a janela ocupa %2 em %3,%4")
                    .arg(onde, tamanho(topo->frameGeometry().size()))
                    .arg(topo->frameGeometry().x())
                    .arg(topo->frameGeometry().y());
    // A grid's captions are words a user reads, never the columns' own names.
    for (QAbstractItemView* grade : janela->findChildren<QAbstractItemView*>()) {
        auto* tabela = qobject_cast<QTableView*>(grade);
        if (!tabela || !tabela->isVisible() || !tabela->model()) continue;
        for (int c = 0; c < tabela->model()->columnCount(); ++c) {
            if (tabela->isColumnHidden(c)) continue;
            const QString titulo = tabela->model()->headerData(c, Qt::Horizontal).toString();
            static const QRegularExpression cru(QStringLiteral("^[A-Z0-9_$]*_[A-Z0-9_$]*$|^[A-Z][A-Z0-9]{5,}$"));
            if (cru.match(titulo).hasMatch())
                fora << QStringLiteral("%1: a grade %2 mostra a coluna %3 com o nome do banco")
                            .arg(onde, tabela->objectName(), titulo);
        }
    }
    for (QScrollArea* area : janela->findChildren<QScrollArea*>()) {
        if (!area->widget() || !area->isVisible()) continue;
        const QSize conteudo = area->widget()->minimumSizeHint().expandedTo(area->widget()->minimumSize());
        const QSize visivel = area->maximumViewportSize();
        if (conteudo.width() > visivel.width() || conteudo.height() > tela.height())
            fora << QStringLiteral("%1: %2 precisa de %3 e mostra %4")
                        .arg(onde, area->objectName().isEmpty() ? QStringLiteral("uma área de rolagem") : area->objectName(),
                             tamanho(conteudo), tamanho(visivel));
    }
    return fora;
}

// The window measured as it opens, then on every page of its page controls (a register's
// edit page among them). Page controls are visited from the outside in, each left on its
// last page, so the pages inside it are measured as they show.
QStringList medirPaginas(QWidget* janela, const QString& nome)
{
    QStringList fora = medir(janela, nome);
    for (QWidget* paginas : janela->findChildren<QWidget*>()) {
        auto* abas = qobject_cast<QTabWidget*>(paginas);
        auto* pilha = qobject_cast<QStackedWidget*>(paginas);
        if ((!abas && !pilha) || (pilha && qobject_cast<QTabWidget*>(pilha->parentWidget()))) continue;
        const int n = abas ? abas->count() : pilha->count();
        for (int i = 0; i < n; ++i) {
            abas ? abas->setCurrentIndex(i) : pilha->setCurrentIndex(i);
            QCoreApplication::processEvents();
            const QString pagina = abas ? abas->tabText(i) : (pilha->widget(i)->objectName());
            fora << medir(janela, nome + QStringLiteral(" / ") + pagina);
        }
    }
    fora.removeDuplicates();
    return fora;
}

class JanelasTelaTest : public test::PrincipalTest {
protected:
    void RegistrarJanelas(TModulosPrincipal&) override { app::registrarModulos(); }
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::primaryScreen()->geometry().size(), kTela)
            << "this suite runs on a 1024x768 screen: QT_QPA_PLATFORM=offscreen:configfile=tests/app/tela-1024x768.json";
        PrincipalTest::SetUp();
        principal->showMaximized();
        QCoreApplication::processEvents();
    }
    static bool habilitada(const QAction* a) { return a && a->isEnabled(); }
};

} // namespace

TEST_F(JanelasTelaTest, EveryWindowOfTheActionsFitsA1024x768Screen)
{
    EXPECT_TRUE(medir(principal.get(), QStringLiteral("janela principal")).isEmpty());
    int medidas = 0;
    for (const TAcaoPrincipal& d : AcoesPrincipal()) {
        QAction* acao = principal->Acao(QString::fromLatin1(d.Nome));
        if (!habilitada(acao) || !d.Classe) continue;
        SCOPED_TRACE(d.Nome);
        const QString classe = QString::fromLatin1(d.Classe);
        QStringList fora;
        bool medida = false;
        if (d.Modo == TModoAbertura::maAba) {
            acao->trigger();
            QCoreApplication::processEvents();
            QWidget* janela = janelaAtiva();
            ASSERT_NE(janela, nullptr) << textosMostrados().join(u'|').toStdString();
            fora = medirPaginas(janela, classe);
            medida = true;
            if (auto* cadastro = dynamic_cast<TfrmBaseCadastro*>(janela))
                cadastro->PagePrincipal->setCurrentWidget(cadastro->TabPesquisa);
        } else {
            // Modal windows and the point of sale: measured while they show, whatever the
            // messages shown on the way (each answered by closing it).
            const ui::ModalAnswer olhar = [&](QDialog& d) {
                QWidget* janela = &d;
                if (auto* host = qobject_cast<ui::ModalHost*>(&d); host && host->content()) janela = host->content();
                if (TClasseFormulario::NomeDoTipo(typeid(*janela)) == classe) {
                    fora = medirPaginas(janela, classe);
                    medida = true;
                }
                d.reject();
            };
            for (int i = 0; i < 10; ++i) script.then(olhar);
            acao->trigger();
            script.clear();
        }
        EXPECT_TRUE(medida) << classe.toStdString() << " did not open";
        EXPECT_TRUE(fora.isEmpty()) << fora.join(u'\n').toStdString();
        medidas += medida;
    }
    EXPECT_GE(medidas, 20);
    // The main window with every tab open still fits.
    EXPECT_TRUE(medir(principal.get(), QStringLiteral("janela principal")).isEmpty());
}

// The inventory count's search dialog is wider than it was centred for: it opens inside the
// screen, its buttons in reach.
TEST_F(JanelasTelaTest, TheInventoryCountsSearchOpensInsideTheScreen)
{
    principal->Acao(QStringLiteral("AcBalancoEstoque"))->trigger();
    auto* balanco = dynamic_cast<TFrmBalancoEstoque*>(janelaAtiva());
    ASSERT_NE(balanco, nullptr);
    textosMostrados();
    bool aberta = false;
    script.then(ui::answer::inspect(
        [&](QDialog& d) {
            aberta = true;
            const QRect tela = d.screen()->availableGeometry();
            EXPECT_TRUE(tela.contains(d.frameGeometry()))
                << tamanho(d.size()).toStdString() << " at " << d.x() << "," << d.y() << " frame " << d.frameGeometry().x() << ","
                << d.frameGeometry().y() << " " << tamanho(d.frameGeometry().size()).toStdString();
            for (QPushButton* b : d.findChildren<QPushButton*>()) {
                if (!b->isVisible()) continue;
                const QRect r(b->mapToGlobal(QPoint(0, 0)), b->size());
                EXPECT_TRUE(tela.contains(r)) << b->text().toStdString();
            }
        },
        ui::answer::reject()));
    balanco->actProcurarExecute();
    EXPECT_TRUE(aberta);
}
