/*
 * Opens the message dialog modally under a scripted reply and checks, while it is on screen, what
 * it derives from its string fields: buttons, colours, sound, figure and size. The table-driven
 * cases go through show(), which fills the fields, queues one reply with an optional look at the
 * live dialog, runs execModal and hands back what the run left behind. The layout and growth tests
 * build the dialog themselves but keep the same order: fields, then script entry, then execModal.
 * Checks on visibility and final geometry sit inside the inspect callback because they mean
 * something only while the dialog is shown.
 */
#include "foundation/ui/TFrmAvisoSistema.h"

#include "platform/ui/Modal.h"

#include "TestSupport.h"

#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

#include <functional>

using zorv::ui::ModalScript;
namespace answer = zorv::ui::answer;

namespace {

// Shows a dialog with the given fields through the test hook; `look` sees it on screen.
struct DialogRun {
    bool answer = false;
    // -1 is neither QDialog::Rejected (0) nor QDialog::Accepted (1), so an unset result cannot
    // pass for a real one.
    int result = -1;
    QStringList texts;
};

// The callback captures the dialog and `look` by reference; both outlive it because execModal
// returns before this function does. An empty `look` is skipped, for callers that care only about
// the outcome.
DialogRun show(const QString& tipo, const QString& icone, const zorv::ui::ModalAnswer& reply,
               const std::function<void(TFrmAvisoSistema&)>& look = {})
{
    ModalScript script;
    TFrmAvisoSistema frm;
    frm.sTituloJanela = QStringLiteral("Janela");
    frm.sTituloMensagem = QStringLiteral("Cabeçalho");
    frm.sMSG = QStringLiteral("Texto");
    frm.sTipo = tipo;
    frm.sCaminhoIcone = icone;
    script.then(answer::inspect(
        [&](QDialog&) {
            if (look) look(frm);
        },
        reply));
    const int result = zorv::ui::execModal(frm);
    // The order of the braces has to follow the fields of DialogRun: answer, modal result,
    // recorded texts.
    return {frm.bRespostaMSG, result, script.last().texts};
}

TEST(TFrmAvisoSistema, ButtonSetsByType)
{
    // Three button sets are expected: OK alone, Sim/Não, and Confirmar/Cancelar for an empty type
    // or one without a set of its own, such as EXCLUIR. The "ok" row pins down that case does not
    // matter.
    struct Case {
        QString tipo;
        QString confirm;
        QString cancel; // "" when the cancel panel is hidden
        // 137 beside the cancel panel, 267 without it. The difference of 130 is the width of
        // pnl_cancelar, so the confirm button takes over the room of the hidden panel.
        int confirmWidth;
    } cases[] = {
        {"OK", "OK (ENTER)", "", 267},
        {"ok", "OK (ENTER)", "", 267},
        {"PERGUNTA", "Sim (ENTER)", "Não (ESC)", 137},
        {"Confirmacao", "Sim (ENTER)", "Não (ESC)", 137},
        {"", "Confirmar (ENTER)", "Cancelar (ESC)", 137},
        {"EXCLUIR", "Confirmar (ENTER)", "Cancelar (ESC)", 137},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tipo.toStdString());
        // Every row is closed by a plain reject, because only the appearance is under test and the
        // returned answer is ignored.
        show(c.tipo, "INFO", answer::reject(), [&](TFrmAvisoSistema& frm) {
            EXPECT_EQ(frm.btn_Confirma->text(), c.confirm);
            EXPECT_EQ(frm.btn_Confirma->width(), c.confirmWidth);
            // isVisible() also depends on the parents being shown, so this check would fail for
            // every two-button type outside the callback.
            EXPECT_EQ(frm.pnl_cancelar->isVisible(), !c.cancel.isEmpty());
            if (!c.cancel.isEmpty()) {
                EXPECT_EQ(frm.btn_Cancela->text(), c.cancel);
            }
        });
    }
}

TEST(TFrmAvisoSistema, EnterConfirmsEscCancelsOrConfirmsAnOkDialog)
{
    // Key_Return and Key_Enter are separate codes in Qt (main keyboard and keypad), hence a row
    // for each. Escape on an OK dialog expects true: with a single button there is nothing to
    // refuse.
    struct Case {
        QString tipo;
        int key;
        bool expected;
    } cases[] = {
        {"PERGUNTA", Qt::Key_Return, true}, {"PERGUNTA", Qt::Key_Enter, true}, {"PERGUNTA", Qt::Key_Escape, false},
        {"", Qt::Key_Escape, false},        {"OK", Qt::Key_Escape, true},      {"OK", Qt::Key_Return, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tipo.toStdString() + " " + std::to_string(c.key));
        const DialogRun run = show(c.tipo, "INFO", answer::key(c.key));
        EXPECT_EQ(run.answer, c.expected);
        // The dialog reports its outcome twice, in bRespostaMSG and in the modal result, and
        // callers may read either, so the two have to agree.
        EXPECT_EQ(run.result, c.expected ? QDialog::Accepted : QDialog::Rejected);
    }
    // Other keys leave it open (the hook then rejects it).
    const DialogRun run = show("PERGUNTA", "INFO", answer::key(Qt::Key_A));
    EXPECT_FALSE(run.answer);
}

TEST(TFrmAvisoSistema, ColoursAndSoundByIconName)
{
    using S = TFrmAvisoSistema::TSom;
    using F = TFrmAvisoSistema::TFigura;
    // Accented and mixed-case names map like their plain relatives: "crítico" equals ERRO and
    // "Atenção" equals AVISO. EXCLUIR borrows the error figure but has its own colours and sound,
    // PERGUNTA differs from INFO only in sound and figure, and an empty name behaves as INFO.
    struct Case {
        QString icone;
        QColor accent;
        QColor text;
        S sound;
        F figure; // the mark beside the text, drawn in the accent colour
    } cases[] = {
        {"ERRO", QColor(0xCC, 0x20, 0x20), QColor(0xAA, 0, 0), S::Erro, F::Erro},
        {"crítico", QColor(0xCC, 0x20, 0x20), QColor(0xAA, 0, 0), S::Erro, F::Erro},
        {"AVISO", QColor(0xFF, 0xAA, 0), QColor(0xCC, 0x66, 0), S::Exclamacao, F::Aviso},
        {"Atenção", QColor(0xFF, 0xAA, 0), QColor(0xCC, 0x66, 0), S::Exclamacao, F::Aviso},
        {"SUCESSO", QColor(0, 0xAA, 0), QColor(0, 0x88, 0), S::Padrao, F::Sucesso},
        {"EXCLUIR", QColor(0xCC, 0, 0), QColor(0x88, 0, 0), S::Asterisco, F::Erro},
        {"PERGUNTA", QColor(0x62, 0xA6, 0xF4), QColor(0x20, 0x40, 0x7A), S::Pergunta, F::Pergunta},
        {"INFO", QColor(0x62, 0xA6, 0xF4), QColor(0x20, 0x40, 0x7A), S::Asterisco, F::Informacao},
        {"", QColor(0x62, 0xA6, 0xF4), QColor(0x20, 0x40, 0x7A), S::Asterisco, F::Informacao},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.icone.toStdString());
        // The type stays "OK" throughout, so any difference between rows comes from the icon name
        // alone.
        show("OK", c.icone, answer::accept(), [&](TFrmAvisoSistema& frm) {
            EXPECT_EQ(frm.pnl_confirmar->palette().color(QPalette::Window), c.accent);
            EXPECT_EQ(frm.pnl_LinhaTopo->palette().color(QPalette::Window), c.accent);
            for (QLabel* l : {frm.Label1, frm.lbl_Pergunta, frm.lbl_Texto})
                EXPECT_EQ(l->palette().color(QPalette::WindowText), c.text) << l->objectName().toStdString();
            EXPECT_EQ(frm.btn_Confirma->palette().color(QPalette::ButtonText), QColor(Qt::white));
            EXPECT_EQ(frm.SomTocado(), c.sound);
            EXPECT_EQ(frm.FiguraMostrada(), c.figure);
            // The disc of the picture, above its mark, in the accent colour.
            EXPECT_EQ(frm.img_confirmacao->pixmap().toImage().pixelColor(25, 6), c.accent);
        });
    }
}

TEST(TFrmAvisoSistema, LayoutPlaceholdersAndTextWidth)
{
    ModalScript script;
    TFrmAvisoSistema frm;
    // Blank text counts as missing: the title and the message hold only spaces, sTituloMensagem is
    // left unset, and all three labels must show their placeholders.
    frm.sTituloJanela = QStringLiteral("  ");
    frm.sMSG = QString(60, QLatin1Char(' ')) + QStringLiteral(" ");
    script.then(answer::inspect(
        [&](QDialog&) {
            EXPECT_EQ(frm.size(), QSize(500, 300));
            EXPECT_TRUE(frm.windowFlags() & Qt::FramelessWindowHint);
            EXPECT_EQ(frm.pnl_Topo->height(), 38);
            EXPECT_EQ(frm.pnl_LinhaTopo->height(), 2);
            EXPECT_EQ(frm.pnl_botoes->width(), 273);
            EXPECT_EQ(frm.pnl_cancelar->width(), 130);
            EXPECT_EQ(frm.img_confirmacao->size(), QSize(50, 50));
            EXPECT_EQ(frm.Label1->text(), "Zorv - CONFIRMAÇÃO");
            EXPECT_EQ(frm.lbl_Pergunta->text(), "Título da Pergunta");
            EXPECT_EQ(frm.lbl_Texto->text(), "Digite aqui o texto da pergunta ou a pergunta detalhada");
            EXPECT_EQ(frm.Label1->font().pointSize(), 12);
            EXPECT_TRUE(frm.lbl_Pergunta->font().bold());
            EXPECT_EQ(frm.lbl_Texto->font().pointSize(), 11);
            // 400 is the designed width of 500 less 100 of margin, the same bound the loop below
            // writes as d.width() - 100.
            EXPECT_LE(frm.lbl_Texto->width(), 400);
        },
        answer::key(Qt::Key_Escape)));
    zorv::ui::execModal(frm);
    EXPECT_EQ(script.last().title, "Zorv - CONFIRMAÇÃO");

    // A long text wraps inside the text area (wider only for a word that would not fit); a
    // short one keeps its own width.
    const QString longText = QString(40, QLatin1Char('x')).append(QStringLiteral(" palavra")).repeated(8);
    // Each repeat of the long text has 48 characters, 384 in all. No space separates the repeats,
    // so "palavra" joins the next 40 letters into words of 47 characters.
    for (const QString& text : {longText, QStringLiteral("Curto")}) {
        TFrmAvisoSistema d;
        d.sMSG = text;
        script.then(answer::inspect(
            [&](QDialog&) {
                EXPECT_LE(d.lbl_Texto->width(), d.width() - 100);
                EXPECT_GT(d.lbl_Texto->width(), 0);
                if (text == longText) {
                    // More than two line heights proves that the text really wrapped instead of
                    // being cut at the edge.
                    EXPECT_GT(d.lbl_Texto->height(), d.lbl_Texto->fontMetrics().height() * 2);
                } else {
                    EXPECT_LT(d.lbl_Texto->width(), 200);
                }
            },
            answer::accept()));
        zorv::ui::execModal(d);
    }
}

TEST(TFrmAvisoSistema, TheMainWindowConfiguresTheButtonsOfEveryNewDialog)
{
    QStringList seen;
    // The configurator is static and holds `seen` by reference, so it must be removed before this
    // test returns.
    TFrmAvisoSistema::DefinirConfiguradorBotoes([&](QWidget* w) {
        for (auto* b : w->findChildren<QPushButton*>()) seen << b->objectName();
    });
    {
        // Construction alone has to trigger the configurator; the dialog is never shown.
        TFrmAvisoSistema frm;
    }
    TFrmAvisoSistema::DefinirConfiguradorBotoes({});
    // Sorting makes the comparison independent of the order in which findChildren walks the tree.
    seen.sort();
    EXPECT_EQ(seen, QStringList({"btn_Cancela", "btn_Confirma"}));
}

} // namespace

TEST(TFrmAvisoSistema, TheDialogGrowsToItsText)
{
    ModalScript script;
    // A long explanation with a long path: nothing of it may be cut.
    const QString path = QStringLiteral("Zorv_copia_de_seguranca_feita_antes_da_atualizacao_de_dezembro_de_2026.FDB");
    // The path ends the text as one run without spaces, so wrapping alone cannot make it fit and
    // the dialog has to widen as well as grow taller.
    const QString text = QStringLiteral("O arquivo do banco de dados está incompleto (vazio ou cortado, como numa cópia "
                                        "interrompida). Restaure a última cópia de segurança (backup) do banco de dados.\n")
                             .repeated(4)
                         + QStringLiteral("Detalhes: I/O error during \"read\" operation for file \"%1\"").arg(path);
    TFrmAvisoSistema d;
    d.sMSG = text;
    script.then(answer::inspect(
        [&](QDialog&) {
            EXPECT_GT(d.height(), 300);
            EXPECT_GT(d.width(), 500); // the path is wider than the designed text area
            // Measures the wrapped text at the label's real width; the height of 100000 is only a
            // ceiling high enough never to limit the result.
            const QRect needed = d.lbl_Texto->fontMetrics().boundingRect(QRect(0, 0, d.lbl_Texto->width(), 100000),
                                                                         Qt::TextWordWrap, d.lbl_Texto->text());
            EXPECT_GE(d.lbl_Texto->height(), needed.height());
            EXPECT_GE(d.lbl_Texto->width(), needed.width());
            // The buttons below the text, at the bottom.
            EXPECT_GE(d.pnl_botoes->y(), d.lbl_Texto->y() + d.lbl_Texto->height());
            // The gap of 10 below the buttons is exact, so the panel must move down with the
            // bottom edge as the dialog grows.
            EXPECT_EQ(d.pnl_botoes->y() + d.pnl_botoes->height() + 10, d.height());
            EXPECT_EQ(d.pnl_Topo->width(), d.width());
        },
        answer::accept()));
    zorv::ui::execModal(d);
}
