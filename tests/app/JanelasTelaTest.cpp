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
#include "finance/ui/TFrmDashboard.h"
#include "foundation/TAcaoPrincipal.h"
#include "foundation/ui/TfrmBaseCadastro.h"
#include "foundation/ui/TfrmUniversal.h"
#include "platform/core/DataRoot.h"
#include "platform/core/Money.h"
#include "platform/db/Connection.h"
#include "platform/ui/ModalHost.h"
#include "platform/ui/Widgets.h"
#include "registers/ui/TFrmBalancoEstoque.h"
#include "registers/ui/TFrmCadEmpresa.h"
#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QAction>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QGroupBox>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QToolTip>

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
            // A list of long texts made compact (ui::compactCombo) shows each whole in its tooltip.
            if (c->sizeAdjustPolicy() == QComboBox::AdjustToMinimumContentsLengthWithIcon && c->toolTip() == c->currentText())
                continue;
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
                // A tab beyond the bar's end lies behind its scroll buttons (the main window's
                // own tabs, one per window open, may scroll).
                if (!qobject_cast<QMainWindow*>(ui::formOf(abas)) && !abas->rect().contains(abas->tabRect(i)))
                    cortes << QStringLiteral("%1 / %2: a aba \"%3\" fica escondida").arg(onde, nomeDe(abas, texto), texto);
            }
        } else if (auto* grafico = qobject_cast<QChartView*>(w)) {
            // A chart shortens with "..." the labels it has no room for. The title and the legend
            // say what is drawn and read whole; an axis may shorten a long name, never to nothing.
            QGraphicsItem* legenda = grafico->chart()->legend();
            for (QGraphicsItem* item : grafico->scene()->items()) {
                auto* rotulo = dynamic_cast<QGraphicsTextItem*>(item);
                if (!rotulo || !rotulo->isVisible()) continue;
                const QString texto = rotulo->toPlainText();
                if (!texto.endsWith(QStringLiteral("..."))) continue;
                bool naLegenda = false;
                for (QGraphicsItem* p = rotulo->parentItem(); p && !naLegenda; p = p->parentItem()) naLegenda = p == legenda;
                const bool titulo =
                    !grafico->chart()->title().isEmpty() && grafico->chart()->title().startsWith(texto.chopped(3));
                if (naLegenda || titulo || texto == QStringLiteral("..."))
                    cortes << QStringLiteral("%1 / %2: \"%3\" cortado").arg(onde, grafico->objectName(), texto);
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

// A window wider than the screen (a picker filled with long names made one so).
class TFrmLarga : public TfrmUniversal {
public:
    explicit TFrmLarga(QWidget* parent = nullptr) : TfrmUniversal(parent)
    {
        setWindowTitle(QStringLiteral("Larga"));
        setMinimumWidth(kTela.width() + 300);
    }
};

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

    // What a shop's first week leaves in the database, with the long names real shops have.
    void DadosDaLoja()
    {
        db::ConnectionParams p;
        p.database = DataRoot::defaultDatabase();
        db::Connection c;
        c.open(p);
        const QString razao = QStringLiteral("PAPELARIA E LIVRARIA BOA ESPERANCA COMERCIO DE MATERIAIS ESCOLARES LTDA");
        c.execute(QStringLiteral("UPDATE CONFIG_EMPRESAS SET RAZAO_SOCIAL = :R, NOME_FANTASIA = 'PAPELARIA BOA ESPERANCA', "
                                 "END_CIDADE = 'SAO JOSE DOS CAMPOS', END_UF = 'SP', END_IDCIDADE = 3549904 WHERE EMPRESA = 1"),
                  {{QStringLiteral("R"), razao}});
        c.execute(QStringLiteral("INSERT INTO CAD_BANCOS (CODIGO, NOME) VALUES (1, 'BANCO DO BRASIL S.A.')"));
        c.execute(QStringLiteral("INSERT INTO CONTA_CORRENTE (EMPRESA, BANCO, AGENCIA, AGENCIA_DIG, CTA_CORRENTE, "
                                 "CTA_CORRENTE_DIG, NOME_CORRENTISTA, NOME_AGENCIA, SALDOINICIAL) VALUES (1, 1, '1234', '5', "
                                 "'123456', 'X', :R, 'AGENCIA CENTRO SAO JOSE DOS CAMPOS', 1500)"),
                  {{QStringLiteral("R"), razao}});
        for (const char* nome :
             {"MARIA APARECIDA DOS SANTOS OLIVEIRA FERREIRA", "DISTRIBUIDORA DE PAPEIS E EMBALAGENS SAO FRANCISCO LTDA"})
            c.execute(QStringLiteral("INSERT INTO CAD_CLIENTES (NOME, NOME_FANTASIA, END_CIDADE, END_UF) VALUES (:N, :N, "
                                     "'SAO JOSE DOS CAMPOS', 'SP')"),
                      {{QStringLiteral("N"), QString::fromLatin1(nome)}});
        c.execute(QStringLiteral("INSERT INTO CAD_FORNECEDOR (NOME, CPF_CNPJ) VALUES "
                                 "('TILIBRA PRODUTOS DE PAPELARIA LTDA', '44.990.901/0001-43')"));
        c.execute(QStringLiteral("INSERT INTO CAD_TRANSPORTADORA (NOME) VALUES ('TRANSPORTADORA RAPIDO VALE DO PARAIBA LTDA')"));
        c.execute(QStringLiteral("INSERT INTO CAD_COLABORADOR (NOME, CLASSIFICACAO) VALUES ('JOAO CARLOS DE ALMEIDA PEREIRA', "
                                 "'VENDEDOR')"));
        c.execute(QStringLiteral("INSERT INTO CAD_GRUPO (DESCRICAO) VALUES ('MATERIAL ESCOLAR E DE ESCRITORIO')"));
        int n = 0;
        for (const char* descricao : {"CADERNO UNIVERSITARIO 10 MATERIAS 200 FOLHAS CAPA DURA", "CANETA ESFEROGRAFICA AZUL 1.0MM",
                                      "PAPEL SULFITE A4 75G RESMA 500 FOLHAS", "COLA BRANCA ESCOLAR LAVAVEL 90G"})
            c.execute(
                QStringLiteral("INSERT INTO CAD_PRODUTOS (EMPRESA, REFERENCIA, DESCRICAO, PRC_VENDA, ESTOQUESALDO, ATIVO) "
                               "VALUES (1, :R, :D, 12.5, 100, 'SIM')"),
                {{QStringLiteral("R"), QString::number(1001 + n++)}, {QStringLiteral("D"), QString::fromLatin1(descricao)}});
        // Sales of the month by every kind of payment, their best sellers, and an open register.
        const char* const pagamentos[] = {"VALORDINHEIRO", "VALORCARTAOCREDITO", "VALORCARTAODEBITO", "VALORPRAZO", "VLR_PIX"};
        for (int v = 0; v < 5; ++v) {
            const int venda = c.scalar(QStringLiteral("INSERT INTO VENDAS (EMPRESA, EMISSAO, OPERACAO, STATUS, TOTAL_NF, %1) "
                                                      "VALUES (1, CURRENT_DATE, 'SAIDA', 'FECHADO', :T, :T) RETURNING CODIGO")
                                           .arg(QString::fromLatin1(pagamentos[v])),
                                       {{QStringLiteral("T"), Money::parse(QStringLiteral("12345,67"))}})
                                  .toInt();
            c.execute(QStringLiteral("INSERT INTO VENDAS_ITENS (CODIGO, ITEM, ID_PRODUTO, QUANTIDADE) SELECT :V, 1, CODIGO, :Q "
                                     "FROM CAD_PRODUTOS WHERE REFERENCIA = :R"),
                      {{QStringLiteral("V"), venda},
                       {QStringLiteral("Q"), 10 - v},
                       {QStringLiteral("R"), QString::number(1001 + v % 4)}});
        }
        const int caixa =
            c.scalar(QStringLiteral("INSERT INTO CAIXA (EMPRESA, ID_USUARIO, NOME_TERMINAL, STATUS, DATA_ABRE_CAIXA) "
                                    "VALUES (1, 1, 'CAIXA01', 'ABERTO', CURRENT_DATE) RETURNING ID"))
                .toInt();
        c.execute(
            QStringLiteral("INSERT INTO CAIXA_MOVIMENTO (ID_CAIXA, EMPRESA, DATA, TIPO_MOVIMENTO, DC, VLR_CREDITO, VLR_DEBITO, "
                           "ESPECIE) VALUES (:C, 1, CURRENT_DATE, 'A VISTA', 'CREDITO', 12345.67, 0, 'DINHEIRO')"),
            {{QStringLiteral("C"), caixa}});
        c.execute(
            QStringLiteral("INSERT INTO CAIXA_MOVIMENTO (ID_CAIXA, EMPRESA, DATA, TIPO_MOVIMENTO, DC, VLR_CREDITO, VLR_DEBITO, "
                           "ESPECIE) VALUES (:C, 1, CURRENT_DATE, 'SANGRIA', 'DEBITO', 0, 2345.67, 'DINHEIRO')"),
            {{QStringLiteral("C"), caixa}});
        c.close();
        ASSERT_TRUE(SessaoEmpresa->DefinirEmpresaAtiva(1));
    }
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

// A shop's first week as its data fills the windows (a long legal name, a bank account, long
// names of customers, suppliers, staff and products, sales and an open register of the month):
// each window of the actions opens inside the main window, which stays within the screen while
// the window shows and once its tab is closed; nothing the windows show is cut.
TEST_F(JanelasTelaTest, EveryWindowInsideTheMainWindowKeepsItWithinTheScreen)
{
    DadosDaLoja();
    auto* painel = principal->findChild<TFrmDashboard*>();
    ASSERT_NE(painel, nullptr);
    QSignalSpy desenhado(painel, &TFrmDashboard::Desenhado);
    painel->AtualizarGrafico();
    ASSERT_TRUE(desenhado.wait(20000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !painel->Carregando(); }, 20000));
    QStringList fora = medir(principal.get(), QStringLiteral("Dashboard"));
    const auto principalNaTela = [&](const QString& onde) {
        const QRect tela = principal->screen()->availableGeometry();
        if (!tela.contains(principal->frameGeometry()))
            fora << QStringLiteral("%1: a janela principal ocupa %2 em %3,%4")
                        .arg(onde, tamanho(principal->frameGeometry().size()))
                        .arg(principal->frameGeometry().x())
                        .arg(principal->frameGeometry().y());
    };
    int abertas = 0;
    for (const TAcaoPrincipal& d : AcoesPrincipal()) {
        QAction* acao = principal->Acao(QString::fromLatin1(d.Nome));
        if (!habilitada(acao) || !d.Classe) continue;
        SCOPED_TRACE(d.Nome);
        const QString classe = QString::fromLatin1(d.Classe);
        if (d.Modo == TModoAbertura::maAba) {
            const int abas = principal->PageControl()->count();
            acao->trigger();
            QCoreApplication::processEvents();
            QWidget* janela = janelaAtiva();
            ASSERT_NE(janela, nullptr) << textosMostrados().join(u'|').toStdString();
            ASSERT_EQ(principal->PageControl()->count(), abas + 1);
            ++abertas;
            fora << medirPaginas(janela, classe);
            principalNaTela(classe + QStringLiteral(" aberta"));
            principal->FecharAba(principal->PageControl()->currentWidget());
            QCoreApplication::processEvents();
            EXPECT_EQ(principal->PageControl()->count(), abas) << textosMostrados().join(u'|').toStdString();
            principalNaTela(classe + QStringLiteral(" fechada"));
        } else {
            const ui::ModalAnswer olhar = [&](QDialog& d) {
                QWidget* janela = &d;
                if (auto* host = qobject_cast<ui::ModalHost*>(&d); host && host->content()) janela = host->content();
                if (TClasseFormulario::NomeDoTipo(typeid(*janela)) == classe) fora << medirPaginas(janela, classe);
                d.reject();
            };
            for (int i = 0; i < 10; ++i) script.then(olhar);
            acao->trigger();
            script.clear();
            principalNaTela(classe + QStringLiteral(" fechada"));
        }
    }
    EXPECT_GE(abertas, 20);
    fora.removeDuplicates();
    EXPECT_TRUE(fora.isEmpty()) << fora.join(u'\n').toStdString();
}

// A window wider than the screen widens the main window while its tab is open; once the tab
// is closed the main window is back within the screen, maximised or not, its own title-bar
// buttons in reach.
TEST_F(JanelasTelaTest, ClosingAWindowWiderThanTheScreenBringsTheMainWindowBack)
{
    const QRect livre = principal->screen()->availableGeometry();
    const auto onde = [&] {
        const QRect q = principal->frameGeometry();
        return tamanho(q.size()).toStdString() + " em " + std::to_string(q.x()) + "," + std::to_string(q.y());
    };
    for (const bool maximizada : {true, false}) {
        SCOPED_TRACE(maximizada ? "maximizada" : "normal");
        if (maximizada) {
            principal->showMaximized();
        } else {
            principal->showNormal();
            principal->setGeometry(livre.adjusted(20, 20, -20, -20));
        }
        QCoreApplication::processEvents();
        ASSERT_TRUE(livre.contains(principal->frameGeometry())) << onde();
        const int abas = principal->PageControl()->count();
        principal->AbrirFormulario<TFrmLarga>(QStringLiteral("Larga"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !livre.contains(principal->frameGeometry()); }, 5000))
            << "the main window did not grow: " << onde();
        principal->FecharAba(principal->PageControl()->currentWidget());
        QCoreApplication::processEvents();
        EXPECT_EQ(principal->PageControl()->count(), abas);
        EXPECT_TRUE(livre.contains(principal->frameGeometry())) << onde();
        EXPECT_EQ(principal->isMaximized(), maximizada);
    }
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

// The dashboard on a 1024x768 screen after a month of ten best sellers with the long names real
// shops give products: each name reads on its bar, the best seller on top, in a font its row
// holds (cut with an ellipsis to the room the row has, never to the ellipsis alone), and its
// row's tooltip holds the whole name and the quantity.
TEST_F(JanelasTelaTest, TheDashboardsTenBestSellersShowTheirNames)
{
    DadosDaLoja();
    const char* const outros[] = {"MOCHILA ESCOLAR INFANTIL COM RODINHAS ESTAMPADA",
                                  "LAPIS PRETO HB N2 CAIXA COM 12 UNIDADES",
                                  "BORRACHA BRANCA MACIA GRANDE",
                                  "APONTADOR COM DEPOSITO DUPLO",
                                  "ESTOJO ESCOLAR DUPLO ZIPER",
                                  "MARCA TEXTO AMARELO FLUORESCENTE"};
    {
        db::ConnectionParams p;
        p.database = DataRoot::defaultDatabase();
        db::Connection c;
        c.open(p);
        int n = 0;
        for (const char* descricao : outros) {
            const int produto =
                c.scalar(
                     QStringLiteral("INSERT INTO CAD_PRODUTOS (EMPRESA, REFERENCIA, DESCRICAO, PRC_VENDA, ESTOQUESALDO, "
                                    "ATIVO) VALUES (1, :R, :D, 12.5, 100, 'SIM') RETURNING CODIGO"),
                     {{QStringLiteral("R"), QString::number(2001 + n)}, {QStringLiteral("D"), QString::fromLatin1(descricao)}})
                    .toInt();
            const int venda = c.scalar(QStringLiteral("INSERT INTO VENDAS (EMPRESA, EMISSAO, OPERACAO, STATUS, TOTAL_NF, "
                                                      "VALORDINHEIRO) VALUES (1, CURRENT_DATE, 'SAIDA', 'FECHADO', 25, 25) "
                                                      "RETURNING CODIGO"))
                                  .toInt();
            ++n;
            c.execute(QStringLiteral("INSERT INTO VENDAS_ITENS (CODIGO, ITEM, ID_PRODUTO, QUANTIDADE) VALUES (:V, 1, :P, :Q)"),
                      {{QStringLiteral("V"), venda}, {QStringLiteral("P"), produto}, {QStringLiteral("Q"), n}});
        }
    }
    auto* painel = principal->findChild<TFrmDashboard*>();
    ASSERT_NE(painel, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !painel->Carregando(); }, 20000));
    QSignalSpy desenhado(painel, &TFrmDashboard::Desenhado);
    painel->AtualizarGrafico();
    ASSERT_TRUE(desenhado.wait(20000));
    QCoreApplication::processEvents();
    // Nothing of the page is cut, the charts' labels included.
    const QStringList fora = medir(principal.get(), QStringLiteral("Dashboard"));
    EXPECT_TRUE(fora.isEmpty()) << fora.join(u'\n').toStdString();

    // The month's best sellers, the first on top: the four of the week's sales, then these.
    QStringList nomes{QStringLiteral("CADERNO UNIVERSITARIO 10 MATERIAS 200 FOLHAS CAPA DURA"),
                      QStringLiteral("CANETA ESFEROGRAFICA AZUL 1.0MM"), QStringLiteral("PAPEL SULFITE A4 75G RESMA 500 FOLHAS"),
                      QStringLiteral("COLA BRANCA ESCOLAR LAVAVEL 90G")};
    QStringList quantidades{QStringLiteral("16"), QStringLiteral("9"), QStringLiteral("8"), QStringLiteral("7")};
    for (int k = 5; k >= 0; --k) {
        nomes << QString::fromLatin1(outros[k]);
        quantidades << QString::number(k + 1);
    }
    QWidget* escritos = painel->NomesMaisVendidos;
    ASSERT_TRUE(escritos->isVisible());
    EXPECT_TRUE(painel->ProdutosMaisVendidos->rect().contains(
        QRect(escritos->mapTo(painel->ProdutosMaisVendidos, QPoint(0, 0)), escritos->size())));
    const auto linhas = painel->LinhasMaisVendidos();
    ASSERT_EQ(linhas.size(), nomes.size());
    int acima = -1;
    for (qsizetype k = 0; k < linhas.size(); ++k) {
        const auto& l = linhas.at(k);
        SCOPED_TRACE(l.Nome.toStdString() + " shown as " + l.Mostrado.toStdString());
        EXPECT_EQ(l.Nome, nomes.at(k));
        EXPECT_EQ(l.Quantidade, quantidades.at(k));
        // Whole, or its beginning (a dozen letters at least) and the ellipsis.
        const QString inicio = l.Mostrado.endsWith(QChar(0x2026)) ? l.Mostrado.chopped(1) : l.Mostrado;
        EXPECT_TRUE(l.Nome.startsWith(inicio));
        EXPECT_TRUE(inicio == l.Nome || inicio.trimmed().size() >= 12);
        // Its text fits its row, within the drawing, below the row above.
        EXPECT_LE(l.AlturaTexto, l.Area.height());
        EXPECT_GE(l.AlturaTexto, 10);
        EXPECT_TRUE(escritos->rect().contains(l.Area));
        EXPECT_GE(l.Area.top(), acima);
        acima = l.Area.bottom();
        // The row's tooltip: the whole name and the quantity.
        QToolTip::hideText();
        QHelpEvent dica(QEvent::ToolTip, l.Area.center(), escritos->mapToGlobal(l.Area.center()));
        QCoreApplication::sendEvent(escritos, &dica);
        EXPECT_EQ(QToolTip::text(), l.Nome + QStringLiteral("\nQuantidade vendida: ") + l.Quantidade);
    }
    QToolTip::hideText();
}
