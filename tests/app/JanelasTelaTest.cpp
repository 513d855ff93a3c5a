// Every window the main window's actions open, on a 1024x768 screen (ctest runs this suite on
// an offscreen screen of that size): none is wider or taller than the screen, and no form in it
// scrolls sideways or runs past the screen's height. Register windows are measured on their
// edit page too, and every page of their tab pages.
//
// No text is cut either: every visible caption, box, choice list, button, group title and tab
// has room for the text it shows (a box for its mask, or for the widest number its caption asks
// for: a formatted CNPJ, CPF, CEP, phone or city code), and no widget lies outside the screen.
#include "PrincipalSupport.h"
#include "Wiring.h"
#include "foundation/TAcaoPrincipal.h"
#include "foundation/ui/TfrmBaseCadastro.h"
#include "platform/ui/ModalHost.h"
#include "platform/ui/Widgets.h"
#include "registers/ui/TFrmBalancoEstoque.h"
#include "registers/ui/TFrmCadEmpresa.h"
#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>

#include <typeinfo>

using namespace zorv;

namespace {

const QSize kTela(1024, 768);

QString tamanho(const QSize& s)
{
    return QStringLiteral("%1x%2").arg(s.width()).arg(s.height());
}

// The widest text a box must have room for by the caption it is shown under (or its name):
// documents and codes are typed in a known form.
QString textoEsperado(const QString& rotulo)
{
    static const std::pair<QRegularExpression, QString> formas[] = {
        {QRegularExpression(QStringLiteral("CNPJ")), QStringLiteral("00.000.000/0000-00")},
        {QRegularExpression(QStringLiteral("CPF")), QStringLiteral("000.000.000-00")},
        {QRegularExpression(QStringLiteral("CEP")), QStringLiteral("00000-000")},
        {QRegularExpression(QStringLiteral("Fone|Telefone|Celular|Fax"), QRegularExpression::CaseInsensitiveOption),
         QStringLiteral("(00) 00000-0000")},
        {QRegularExpression(QStringLiteral("IBGE")), QStringLiteral("0000000")},
    };
    for (const auto& [forma, texto] : formas)
        if (forma.match(rotulo).hasMatch()) return texto;
    return {};
}

QString semAtalho(QString texto)
{
    static const QRegularExpression atalho(QStringLiteral("&(?!&)"));
    return texto.remove(atalho).replace(QStringLiteral("&&"), QStringLiteral("&"));
}

QString nomeDe(const QWidget* w, const QString& texto)
{
    return w->objectName().isEmpty() ? QStringLiteral("\"%1\"").arg(texto) : w->objectName();
}

// The texts of the window cut by the widget that shows them, and the widgets outside the screen.
QStringList cortados(QWidget* janela, const QString& onde)
{
    QStringList cortes;
    const auto cortado = [&](const QWidget* w, const QString& texto, int precisa, int tem) {
        if (precisa > tem)
            cortes << QStringLiteral("%1 / %2: \"%3\" precisa de %4 px, tem %5 px")
                          .arg(onde, nomeDe(w, texto), texto)
                          .arg(precisa)
                          .arg(tem);
    };
    QHash<const QWidget*, QString> rotulos;
    for (QLabel* l : janela->findChildren<QLabel*>())
        if (l->buddy()) rotulos.insert(l->buddy(), l->text());
    const QRect tela = janela->screen()->availableGeometry();
    for (QWidget* w : janela->findChildren<QWidget*>()) {
        if (!w->isVisible() || w->isWindow()) continue;
        // What lies in a scrolled view is reached by scrolling.
        bool rola = false;
        for (QWidget* p = w->parentWidget(); p && !rola; p = p->parentWidget())
            rola = qobject_cast<QAbstractScrollArea*>(p) && !qobject_cast<QAbstractSpinBox*>(w);
        const QRect r(w->mapToGlobal(QPoint(0, 0)), w->size());
        if (!rola && !tela.contains(r))
            cortes << QStringLiteral("%1 / %2 fica fora da tela (%3 em %4,%5)")
                          .arg(onde,
                               w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName(),
                               tamanho(w->size()))
                          .arg(r.x())
                          .arg(r.y());
        const QFontMetrics fm = w->fontMetrics();
        QStyle* estilo = w->style();
        if (auto* l = qobject_cast<QLabel*>(w)) {
            if (l->text().isEmpty()) continue;
            const bool rico =
                l->textFormat() == Qt::RichText || (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text()));
            const QString texto = rico || !l->buddy() ? l->text() : semAtalho(l->text());
            if (l->wordWrap()) {
                // Wrapped: tall enough for its lines, and wide enough for its longest word.
                cortado(l, texto, l->heightForWidth(l->width()), l->height());
                if (rico) continue;
                int palavra = 0;
                for (const QString& p : texto.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
                    palavra = std::max(palavra, fm.horizontalAdvance(p));
                const int recuo = l->indent() > 0 ? l->indent() : (l->frameWidth() > 0 ? fm.horizontalAdvance(u'x') / 2 : 0);
                cortado(l, texto, palavra + 2 * l->margin() + recuo, l->contentsRect().width());
            } else {
                cortado(l, texto, l->minimumSizeHint().width(), l->width());
                cortado(l, texto, fm.height(), l->contentsRect().height());
            }
        } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
            if (e->echoMode() != QLineEdit::Normal) continue;
            QString texto = e->displayText();
            if (texto.isEmpty()) texto = e->placeholderText();
            QWidget* dono = qobject_cast<QAbstractSpinBox*>(e->parentWidget()) ? e->parentWidget() : e;
            const QString esperado = textoEsperado(rotulos.value(dono, dono->objectName()));
            if (fm.horizontalAdvance(esperado) > fm.horizontalAdvance(texto)) texto = esperado;
            if (texto.isEmpty()) continue;
            QStyleOptionFrame opcao;
            opcao.initFrom(e);
            opcao.rect = e->contentsRect();
            opcao.lineWidth = e->hasFrame() ? estilo->pixelMetric(QStyle::PM_DefaultFrameWidth, &opcao, e) : 0;
            const QMargins m = e->textMargins();
            const int tem = estilo->subElementRect(QStyle::SE_LineEditContents, &opcao, e).width() - m.left() - m.right() - 4;
            cortado(dono, texto, fm.horizontalAdvance(texto), tem);
        } else if (auto* c = qobject_cast<QComboBox*>(w)) {
            if (c->isEditable() || c->currentText().isEmpty()) continue;
            QStyleOptionComboBox opcao;
            opcao.initFrom(c);
            opcao.editable = false;
            opcao.frame = c->hasFrame();
            const QRect campo = estilo->subControlRect(QStyle::CC_ComboBox, &opcao, QStyle::SC_ComboBoxEditField, c);
            const int icone = c->itemIcon(c->currentIndex()).isNull() ? 0 : c->iconSize().width() + 4;
            cortado(c, c->currentText(), fm.horizontalAdvance(c->currentText()) + icone, campo.width() - 4);
        } else if (auto* b = qobject_cast<QPushButton*>(w)) {
            const QString texto = ui::CaptionButton::shown(b->text());
            if (texto.isEmpty()) continue;
            QStyleOptionButton opcao;
            opcao.initFrom(b);
            opcao.features = b->isFlat() ? QStyleOptionButton::Flat : QStyleOptionButton::None;
            const int icone = b->icon().isNull() ? 0 : b->iconSize().width() + 4;
            const int tem = estilo->subElementRect(QStyle::SE_PushButtonContents, &opcao, b).width();
            cortado(b, semAtalho(texto), fm.size(Qt::TextShowMnemonic, texto).width() + icone, tem);
        } else if (auto* t = qobject_cast<QToolButton*>(w)) {
            // A button with no icon shows its caption whatever its style.
            const bool soIcone =
                t->toolButtonStyle() == Qt::ToolButtonIconOnly || t->toolButtonStyle() == Qt::ToolButtonFollowStyle;
            if (t->text().isEmpty() || (soIcone && !t->icon().isNull())) continue;
            const int icone =
                t->icon().isNull() || t->toolButtonStyle() == Qt::ToolButtonTextOnly ? 0 : t->iconSize().width() + 4;
            const int moldura = estilo->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, t);
            cortado(t, semAtalho(t->text()), fm.size(Qt::TextShowMnemonic, t->text()).width() + icone, t->width() - 2 * moldura);
        } else if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) {
            auto* b = static_cast<QAbstractButton*>(w);
            if (b->text().isEmpty()) continue;
            cortado(b, semAtalho(b->text()), b->sizeHint().width(), b->width());
        } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
            if (g->title().isEmpty()) continue;
            QStyleOptionGroupBox opcao;
            opcao.initFrom(g);
            opcao.text = g->title();
            opcao.lineWidth = 1;
            opcao.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel
                                | (g->isCheckable() ? QStyle::SC_GroupBoxCheckBox : QStyle::SC_None);
            const QRect titulo = estilo->subControlRect(QStyle::CC_GroupBox, &opcao, QStyle::SC_GroupBoxLabel, g);
            cortado(g, semAtalho(g->title()), titulo.right() + 1, g->width());
        } else if (auto* abas = qobject_cast<QTabBar*>(w)) {
            for (int i = 0; i < abas->count(); ++i) {
                if (!abas->isTabVisible(i)) continue;
                const QString texto = semAtalho(abas->tabText(i));
                int precisa = fm.horizontalAdvance(texto) + estilo->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, abas);
                if (!abas->tabIcon(i).isNull()) precisa += abas->iconSize().width() + 4;
                for (auto lado : {QTabBar::LeftSide, QTabBar::RightSide})
                    if (QWidget* botao = abas->tabButton(i, lado)) precisa += botao->sizeHint().width() + 4;
                const bool deLado = abas->shape() == QTabBar::RoundedEast || abas->shape() == QTabBar::RoundedWest
                                    || abas->shape() == QTabBar::TriangularEast || abas->shape() == QTabBar::TriangularWest;
                cortado(abas, texto, precisa, deLado ? abas->tabRect(i).height() : abas->tabRect(i).width());
            }
        }
    }
    return cortes;
}

// What of the window does not fit the screen, as it shows now. With ZORV_TELAS_PNG naming a
// folder, the window is also saved there as a picture, to be looked at.
QStringList medir(QWidget* janela, const QString& onde)
{
    if (const QString pasta = qEnvironmentVariable("ZORV_TELAS_PNG"); !pasta.isEmpty()) {
        QString nome = onde;
        nome.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("_"));
        QString arquivo = pasta + u'/' + nome + QStringLiteral(".png");
        for (int i = 2; QFile::exists(arquivo); ++i) arquivo = pasta + u'/' + nome + QString::number(i) + QStringLiteral(".png");
        janela->window()->grab().save(arquivo);
    }
    QStringList fora = cortados(janela, onde);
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
    // The dashboard's tab shows as the main window opens.
    const QStringList principalFora = medir(principal.get(), QStringLiteral("janela principal"));
    EXPECT_TRUE(principalFora.isEmpty()) << principalFora.join(u'\n').toStdString();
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
    const QStringList todasFora = medir(principal.get(), QStringLiteral("janela principal"));
    EXPECT_TRUE(todasFora.isEmpty()) << todasFora.join(u'\n').toStdString();
}

// The first company's register, as the start-up opens it on a new row.
TEST_F(JanelasTelaTest, TheFirstCompanysWindowFitsA1024x768Screen)
{
    QStringList fora;
    bool medida = false;
    script.then([&](QDialog& d) {
        medida = qobject_cast<TFrmCadEmpresa*>(&d) != nullptr;
        if (medida) fora = medirPaginas(&d, QStringLiteral("TFrmCadEmpresa"));
        d.reject();
    });
    TFrmCadEmpresa::CadastrarPrimeiraEmpresa();
    EXPECT_TRUE(medida);
    EXPECT_TRUE(fora.isEmpty()) << fora.join(u'\n').toStdString();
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
