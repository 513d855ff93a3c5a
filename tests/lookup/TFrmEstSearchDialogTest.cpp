// The search dialog driven offscreen through its host, a lookup edit, against a fresh
// database: the boxes, the search with bound values, the count check, the keys, and the
// last criteria and presets kept in the user's settings.
#include "DbSupport.h"
#include "LookupTestSupport.h"
#include "lookup/SearchDialogStore.h"
#include "lookup/TIDBEditDialog.h"
#include "platform/ui/Modal.h"
#include <gtest/gtest.h>

#include <QComboBox>
#include <QKeySequenceEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTableView>

using namespace zorv;
using namespace zorv::test;
namespace answer = zorv::ui::answer;

namespace {

// Fixture that gives every test five customers and a lookup edit wired to them. A test queues the
// answers to the coming dialogs in `script`, then calls Execute() on the edit; the queued callback
// acts on the open dialog, and the queued answer closes it. The queue must match the dialogs in
// number and order, since TearDown() fails the test for a leftover answer.
class SearchDialogTest : public DatabaseTest {
protected:
    // Builds the rows first and the host edit second. The codes are 1 to 5 in the order of
    // `names`, and the dates cycle through three days: codes 1 and 4 get 28/03/2027, codes 2 and 5
    // get 29/03, code 3 gets 30/03. The expected code lists in the tests depend on this, so a
    // changed or added name can alter many of them.
    void SetUp() override
    {
        // The base class goes first because the inserts below already use `conn`.
        DatabaseTest::SetUp();
        const char* names[] = {"Silva Souza", "MARIA DA SILVA", "D'AVILA COMERCIO", "João Ávila", "PEDRO SANTOS"};
        for (int i = 0; i < 5; ++i)
            conn.execute(QStringLiteral("INSERT INTO CAD_CLIENTES (CODIGO, NOME, DATACADASTRO) VALUES (:C, :N, :D)"),
                         {{"C", i + 1}, {"N", QString::fromUtf8(names[i])}, {"D", QDate(2027, 3, 28 + i % 3)}});
        window = std::make_unique<QWidget>();
        edit = new TIDBEditDialog(window.get());
        edit->setObjectName(QStringLiteral("EditCliente"));
        edit->SetConnection(&conn);
        edit->SetConnectionDialog(&conn);
        edit->SQLdbCampoParametro = QStringLiteral("CODIGO");
        // CODIGO has to stay the first column, because codes() reads column 0. The ORDER BY is
        // what lets the tests compare code lists in a fixed order.
        edit->SearchQuery = {QStringLiteral("SELECT CODIGO, NOME, DATACADASTRO FROM CAD_CLIENTES"), QStringLiteral("WHERE"),
                             QStringLiteral("%WHERE%"), QStringLiteral("ORDER BY CODIGO")};
        edit->CountQuery = {QStringLiteral("SELECT COUNT(*) FROM CAD_CLIENTES WHERE %WHERE%")};
        auto& fields = edit->SearchDialogFieldList();
        // The order of these calls matters: the dialog opens on the first field added, Nome,
        // although its box lists the fields alphabetically. The text is compared in upper case, so
        // "silva" also finds "Silva Souza".
        fields.Add("NOME", "NOME", "Nome", 40, {}, 0, ftString, true, scContains, scUpper);
        // The default comparison is deliberately one that number fields do not offer; the first
        // test checks that the box then falls back to "=".
        fields.Add("CODIGO", "CODIGO", "Código", 8, {}, 0, ftInteger, true, scBeginsWith, scMixed);
        fields.Add("DATACADASTRO", "DATACADASTRO", "Cadastro", 10, "dd/mm/yyyy", 0, ftDate, true, scEqual, scMixed);
    }
    // Checks the script before anything is torn down. An answer still pending means that an
    // expected dialog did not open, and a message box without an answer means that one opened
    // unexpectedly.
    void TearDown() override
    {
        EXPECT_EQ(script.pending(), 0) << "a dialog the test expected did not open";
        for (const auto& shown : script.shown())
            if (shown.className == QLatin1String("QMessageBox") && !shown.answered)
                ADD_FAILURE() << "unexpected message: " << shown.texts.join(u' ').toStdString();
        // Deletes the edit along with its parent window, before the base class tears the database
        // down, because the edit holds a pointer to `conn`.
        window.reset();
        DatabaseTest::TearDown();
    }

    // Opens the dialog, runs `drive` on it, then answers it with `then`.
    bool run(std::function<void(TFrmEstSearchDialog&)> drive, ui::ModalAnswer then = answer::reject())
    {
        // The callback is queued before Execute(), which returns only when the dialog is closed.
        // The cast is unchecked, so the first dialog to open must be the search dialog; a test
        // with several dialogs queues the others in the order they open.
        script.then(answer::inspect([drive](QDialog& d) { drive(static_cast<TFrmEstSearchDialog&>(d)); }, then));
        return edit->Execute();
    }
    static QStringList items(const QComboBox* box)
    {
        QStringList out;
        for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
        return out;
    }
    // Returns column 0 of the rows in the grid, or an empty list when no search has opened the
    // dataset. It fetches all remaining pages first, so calling it changes recordCount() for a
    // test that looks at paging.
    static QList<int> codes(TFrmEstSearchDialog& d)
    {
        QList<int> out;
        auto* ds = d.SearchDataSet;
        if (!ds->isOpen()) return out;
        ds->fetchAll();
        for (int r = 0; r < ds->recordCount(); ++r) out << ds->value(r, 0).toInt();
        return out;
    }
    // Picks an entry as a user would. setCurrentIndex() alone does not emit activated(), so the
    // signal is sent by hand for slots that listen to it. On an unknown text the ASSERT leaves
    // just this helper, and the calling test goes on.
    static void choose(QComboBox* box, const QString& text)
    {
        const int i = box->findText(text);
        ASSERT_GE(i, 0) << text.toStdString();
        box->setCurrentIndex(i);
        Q_EMIT box->activated(i);
    }

    // gtest builds a new fixture object for each test, so this is new each time as well. The tests
    // on stored criteria and presets count on finding nothing but what they wrote themselves.
    TempUserSettings settings;
    ui::ModalScript script;
    // Owns the edit through Qt's parent link. Its class name, QWidget, and the edit's object name
    // are both part of the path under which the last search is stored.
    std::unique_ptr<QWidget> window;
    // Not owned here: it is deleted by `window` and must not be used after window.reset().
    TIDBEditDialog* edit;
};

TEST_F(SearchDialogTest, BoxesOpenOnTheFirstSearchableFieldAndItsComparison)
{
    run([](TFrmEstSearchDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Pesquisa"));
        // Alphabetical order, not the order of the Add() calls. Stored field positions refer to
        // this order.
        EXPECT_EQ(items(d.cbxField01), (QStringList{"Cadastro", "Código", "Nome"}));
        EXPECT_EQ(d.cbxField01->currentText(), QStringLiteral("Nome"));
        EXPECT_EQ(d.cbxComparison01->currentText(), QStringLiteral("contenha"));
        EXPECT_EQ(items(d.cbxComparison01).size(), 13);
        EXPECT_FALSE(items(d.cbxComparison01).contains(QStringLiteral("<>")));
        // A number field whose own default is not offered opens with "=".
        choose(d.cbxField01, QStringLiteral("Código"));
        EXPECT_EQ(d.cbxComparison01->currentText(), QStringLiteral("="));
        // One criteria line: no More, Less or operator box.
        EXPECT_FALSE(d.btnMore->isVisibleTo(&d));
        // An operator joins a line to the one after it, so a single line has nothing to join.
        EXPECT_FALSE(d.pnlOperator01->isVisibleTo(&d));
        EXPECT_FALSE(d.btnOK->isEnabled());
    });
    EXPECT_EQ(script.last().className, QStringLiteral("TFrmEstSearchDialog"));
}

TEST_F(SearchDialogTest, TypedValuesAreBoundNeverWritten)
{
    const bool chosen = run(
        [&](TFrmEstSearchDialog& d) {
            d.edtValue01->setText(QStringLiteral("silva"));
            d.SearchClick();
            EXPECT_EQ(codes(d), (QList<int>{1, 2}));
            EXPECT_TRUE(d.btnOK->isEnabled());
            EXPECT_TRUE(d.btnOK->isDefault());
            // The SQL text holds a parameter where the value goes. The next check confirms that
            // the upper-cased value itself does not appear in it.
            EXPECT_TRUE(d.GetResultQuery().contains(QLatin1String("UPPER(NOME) COLLATE WIN_PTBR LIKE CAST(:P1")));
            EXPECT_FALSE(d.GetResultQuery().contains(QLatin1String("SILVA")));

            // These texts have the shape of SQL, and no customer's name contains them. An empty
            // grid shows that they were compared as plain text and did not widen the condition.
            for (const char* typed : {"0) OR (1=1", "1 OR 1=1", "x' OR '1'='1"}) {
                d.edtValue01->setText(QString::fromUtf8(typed));
                d.SearchClick();
                EXPECT_TRUE(codes(d).isEmpty()) << typed;
            }
            d.edtValue01->setText(QStringLiteral("d'avila"));
            choose(d.cbxComparison01, QStringLiteral("inície com"));
            // Set again after the comparison is chosen, so the check does not depend on whether
            // that choice keeps the text. The apostrophe must reach the database as part of the
            // value to find "D'AVILA COMERCIO", code 3.
            d.edtValue01->setText(QStringLiteral("d'avila"));
            d.SearchClick();
            EXPECT_EQ(codes(d), QList<int>{3});

            // A number that is no number: the error box, and the rows stay.
            choose(d.cbxField01, QStringLiteral("Código"));
            d.edtValue01->setText(QStringLiteral("1 OR 1=1"));
            // Queued before the search, because the error box is modal and opens inside
            // SearchClick().
            script.then(answer::button(QMessageBox::Ok));
            d.SearchClick();
            EXPECT_TRUE(script.last().texts.contains(QStringLiteral("Número inválido")));
            // Code 3 is left over from the "d'avila" search: a value that fails to convert does
            // not clear the grid.
            EXPECT_EQ(codes(d), QList<int>{3});

            choose(d.cbxField01, QStringLiteral("Cadastro"));
            d.edtValue01->setText(QStringLiteral("29/03/2027"));
            d.SearchClick();
            EXPECT_EQ(codes(d), (QList<int>{2, 5}));
            // Row 1 is the second of the rows 2 and 5, so OK must hand over code 5. The checks
            // after the dialog closes tell it apart from row 0, which would give code 2.
            d.grdResult->setCurrentIndex(d.SearchDataSet->index(1, 0));
        },
        answer::click(QStringLiteral("btnOK")));
    ASSERT_TRUE(chosen);
    // The field is asked for in lower case on purpose: names of result fields are matched without
    // regard to case.
    EXPECT_EQ(edit->ResultFieldAsInteger(QStringLiteral("codigo")), 5);
    EXPECT_EQ(edit->ResultFieldAsString(QStringLiteral("NOME")), QStringLiteral("PEDRO SANTOS"));
    EXPECT_EQ(edit->ResultFieldAsString(QStringLiteral("DATACADASTRO")), QStringLiteral("29/03/2027"));
    // Equality on a date is searched as a range with an open upper end. For 29/03/2027 it returns
    // codes 2 and 5 and leaves out code 3, dated 30/03.
    EXPECT_TRUE(edit->ResultQuery().contains(QLatin1String("DATACADASTRO >= :P1 AND DATACADASTRO < :P2")));
    // The host's datasets are closed with the dialog.
    EXPECT_EQ(conn.scalar("SELECT COUNT(*) FROM CAD_CLIENTES").toInt(), 5);
}

// Text compares without regard to accents or case, as a shop owner types it; a search that
// finds nothing says so until the next search.
TEST_F(SearchDialogTest, AccentsAndCaseAreIgnoredAndAnEmptyResultIsSaid)
{
    run([&](TFrmEstSearchDialog& d) {
        // Each case gives the typed text and the codes it must find. "ávila" expects two rows,
        // since it matches both the unaccented "D'AVILA" and the accented "João Ávila".
        const struct {
            const char* digitado;
            QList<int> achados;
        } casos[] = {{"joao avila", {4}}, {"JOÃO ÁVILA", {4}}, {"ávila", {3, 4}}, {"Silva", {1, 2}}};
        for (const auto& c : casos) {
            d.edtValue01->setText(QString::fromUtf8(c.digitado));
            d.SearchClick();
            EXPECT_EQ(codes(d), c.achados) << c.digitado;
            EXPECT_TRUE(d.StatusText().isEmpty()) << c.digitado;
        }
        d.edtValue01->setText(QStringLiteral("ninguém"));
        d.SearchClick();
        EXPECT_TRUE(codes(d).isEmpty());
        EXPECT_EQ(d.StatusText(), QStringLiteral("Nenhum registro encontrado"));
        EXPECT_FALSE(d.btnOK->isEnabled());
        d.edtValue01->setText(QStringLiteral("pedro"));
        d.SearchClick();
        EXPECT_TRUE(d.StatusText().isEmpty());
        EXPECT_EQ(codes(d), QList<int>{5});
    });

    // The city search: "sao paulo" finds São Paulo, the way the registers' city look-ups ask.
    edit->SearchQuery = {QStringLiteral("SELECT * FROM VIEW_MUNICIPIO_ESTADO"), QStringLiteral("WHERE"),
                         QStringLiteral("%WHERE%"), QStringLiteral("ORDER BY CODIGO_MUNICIPIO")};
    // The old query counts CAD_CLIENTES, not the view searched now. Leaving it empty is allowed
    // here because this test sets no Max; with a limit set, Execute() throws when the count query
    // is missing.
    edit->CountQuery.clear();
    edit->SearchDialogFieldList().Clear();
    edit->SearchDialogFieldList().Add("CODIGO_MUNICIPIO", "CODIGO_MUNICIPIO", "Código", 10, {}, 0, ftInteger, true, scEqual,
                                      scMixed);
    edit->SearchDialogFieldList().Add("NOME_MUNICIPIO", "NOME_MUNICIPIO", "Municipio", 40, {}, 0, ftString, true, scBeginsWith,
                                      scUpper);
    run([&](TFrmEstSearchDialog& d) {
        // Chosen explicitly, because the first field in the new list is the numeric code.
        choose(d.cbxField01, QStringLiteral("Municipio"));
        d.edtValue01->setText(QStringLiteral("sao paulo"));
        d.SearchClick();
        // Checks that the code is among the rows and not that it is the sole one, as other city
        // names can begin with the same words. It relies on the view having the city code as its
        // first column.
        EXPECT_TRUE(codes(d).contains(3550308)) << d.StatusText().toStdString();
    });
}

TEST_F(SearchDialogTest, TextTheDatabaseCannotHoldIsSaidSo)
{
    run([&](TFrmEstSearchDialog& d) {
        choose(d.cbxComparison01, QStringLiteral("inície com"));
        d.edtValue01->setText(QStringLiteral("SILVA 😀"));
        script.then(answer::button(QMessageBox::Ok));
        d.SearchClick();
        const QString shown = script.last().texts.join(u'\n');
        EXPECT_TRUE(shown.contains(QStringLiteral("O texto contém caracteres que o banco de dados não aceita")))
            << shown.toStdString();
        EXPECT_FALSE(shown.contains(QStringLiteral("invalid search query"))) << shown.toStdString();
    });
}

// A value as long as a criterion holds is searched; a longer one cannot be typed or pasted, and
// one that reached the box some other way is refused in Portuguese, never with the engine's words.
TEST_F(SearchDialogTest, AValueLongerThanACriterionHoldsIsSaidInPortuguese)
{
    run([&](TFrmEstSearchDialog& d) {
        choose(d.cbxComparison01, QStringLiteral("="));
        d.edtValue01->clear();
        // insert() respects the box's maximum length, as a paste does, so 501 characters into the
        // empty box leave 500. That is exactly the longest value allowed, and it is searched
        // without a message.
        d.edtValue01->insert(QString(501, u'A')); // a paste
        EXPECT_EQ(d.edtValue01->text().size(), 500);
        d.SearchClick();
        EXPECT_TRUE(codes(d).isEmpty());
        EXPECT_EQ(d.StatusText(), QStringLiteral("Nenhum registro encontrado"));

        // setText() also cuts at the maximum length. Without the raised limit the 501 characters
        // would shrink to 500 and the dialog's own length check would not be reached.
        d.edtValue01->setMaxLength(32767);
        d.edtValue01->setText(QString(501, u'A'));
        script.then(answer::button(QMessageBox::Ok));
        d.SearchClick();
        const QString shown = script.last().texts.join(u'\n');
        EXPECT_TRUE(shown.contains(QStringLiteral("O valor pesquisado tem 501 caracteres; o máximo é 500.")))
            << shown.toStdString();
        EXPECT_FALSE(shown.contains(QStringLiteral("truncation"))) << shown.toStdString();
        EXPECT_FALSE(shown.contains(QStringLiteral("invalid search query"))) << shown.toStdString();
    });
}

// Upper-casing may lengthen what is searched: 500 "ß" become 1.000 characters ("SS"), 500 "ﬃ"
// 1.500 ("FFI"). The length is checked once the value is cased: refused in Portuguese with the
// length compared, never with the engine's "string right truncation ... actual 1000" (what the
// search showed before); 250 "ß", 500 once cased, are searched.
TEST_F(SearchDialogTest, AValueLongerOnceUpperCasedIsSaidInPortuguese)
{
    run([&](TFrmEstSearchDialog& d) {
        d.edtValue01->setMaxLength(32767);
        // The expected lengths follow from casing: 500 "ß" at two characters each give 1000, and
        // 500 "ﬃ" at three each give 1500. The last case, 250 "ß", comes to exactly 500 and must
        // pass.
        const struct {
            const char* comparacao;
            QString valor;
            int tamanho; // once cased; 0: searched
        } casos[] = {
            {"=", QString(500, QChar(0x00DF)), 1000},     {"contenha", QString(500, QChar(0x00DF)), 1000},
            {"=", QString(500, QChar(0xFB03)), 1500},     {"inície com", QString(500, QChar(0xFB03)), 1500},
            {"contenha", QString(250, QChar(0x00DF)), 0},
        };
        for (const auto& c : casos) {
            SCOPED_TRACE(std::string(c.comparacao) + " " + std::to_string(c.tamanho));
            choose(d.cbxComparison01, QString::fromUtf8(c.comparacao));
            d.edtValue01->setText(c.valor);
            // The accepted case must not queue an answer: no box opens, and the unused answer
            // would make TearDown() fail.
            if (c.tamanho == 0) {
                d.SearchClick();
                EXPECT_TRUE(codes(d).isEmpty());
                EXPECT_EQ(d.StatusText(), QStringLiteral("Nenhum registro encontrado"));
                continue;
            }
            script.then(answer::button(QMessageBox::Ok));
            d.SearchClick();
            const QString shown = script.last().texts.join(u'\n');
            EXPECT_TRUE(shown.contains(
                QStringLiteral("O valor pesquisado tem %1 caracteres; o máximo é 500. Digite um trecho menor.").arg(c.tamanho)))
                << shown.toStdString();
            EXPECT_FALSE(shown.contains(QStringLiteral("truncation"))) << shown.toStdString();
        }
    });
}

// The database's texts are WIN1252: an emoji (4 bytes in UTF-8) or a letter of another alphabet
// has no place there. Such a value is refused in Portuguese alone, with the value box in focus,
// never with the engine's "Cannot transliterate character between character sets" after
// "Detalhes:" (what 250 emoji showed before); the accented letters and signs of WIN1252 are
// searched.
TEST_F(SearchDialogTest, ACharacterTheDatabaseCannotHoldIsSaidInPortugueseOnly)
{
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // U+1F600
    run([&](TFrmEstSearchDialog& d) {
        d.edtValue01->setMaxLength(32767);
        // An emoji takes two UTF-16 units in a QString, so 250 of them have a length of 500, just
        // within the limit. The refusal therefore has to come from the character check and not
        // from the length check.
        const struct {
            const char* nome;
            const char* comparacao;
            QString valor;
            bool aceito;
        } casos[] = {
            {"250 emoji", "contenha", emoji.repeated(250), false},
            {"250 emoji, equal", "=", emoji.repeated(250), false},
            {"one emoji in a name", "inície com", QStringLiteral("SILVA ") + emoji, false},
            {"Greek", "contenha", QStringLiteral("Ωμέγα"), false},
            {"a C1 control", "contenha", QString(QChar(0x0081)), false},
            {"WIN1252's own signs", "contenha", QStringLiteral("Ávila “€” – ™"), true},
        };
        for (const auto& c : casos) {
            SCOPED_TRACE(c.nome);
            choose(d.cbxComparison01, QString::fromUtf8(c.comparacao));
            d.edtValue01->setText(c.valor);
            if (c.aceito) {
                d.SearchClick();
                EXPECT_TRUE(codes(d).isEmpty());
                EXPECT_EQ(d.StatusText(), QStringLiteral("Nenhum registro encontrado"));
                continue;
            }
            script.then(answer::button(QMessageBox::Ok));
            d.SearchClick();
            const QString shown = script.last().texts.join(u'\n');
            EXPECT_TRUE(shown.contains(QStringLiteral("O texto contém caracteres que o banco de dados não aceita (emojis, "
                                                      "letras de outros alfabetos ou símbolos especiais). Retire esses "
                                                      "caracteres e tente de novo.")))
                << shown.toStdString();
            EXPECT_FALSE(shown.contains(QStringLiteral("Detalhes"))) << shown.toStdString();
            EXPECT_FALSE(shown.contains(QStringLiteral("transliterate"), Qt::CaseInsensitive)) << shown.toStdString();
            EXPECT_FALSE(shown.contains(QStringLiteral("invalid search query"))) << shown.toStdString();
        }
    });
}

TEST_F(SearchDialogTest, CountCheckAtTheLimit)
{
    // The limit is tested from both sides: "silva" counts 2 rows and is shown, while "a" occurs in
    // all five names and is turned down.
    edit->Max = 2;
    run([&](TFrmEstSearchDialog& d) {
        d.edtValue01->setText(QStringLiteral("silva"));
        d.SearchClick();
        EXPECT_EQ(codes(d), (QList<int>{1, 2})); // a count equal to Max passes
        EXPECT_TRUE(d.StatusText().isEmpty());
        d.edtValue01->setText(QStringLiteral("a"));
        d.SearchClick();
        EXPECT_EQ(d.StatusText(), QStringLiteral("O número de registros 5 excedeu o limite maximo de 2. "
                                                 "Use mais critérios específico de pesquisa."));
        EXPECT_EQ(codes(d), (QList<int>{1, 2})); // the grid keeps the previous rows
        // A search within the limit must clear the message and replace the rows that were kept.
        d.edtValue01->setText(QStringLiteral("pedro"));
        d.SearchClick();
        EXPECT_TRUE(d.StatusText().isEmpty());
        EXPECT_EQ(codes(d), QList<int>{5});
    });
    edit->Max = 1;
    edit->CountQuery.clear();
    // No answer is queued, because Execute() is expected to throw instead of opening the dialog: a
    // limit cannot be checked without a count query.
    try {
        edit->Execute();
        ADD_FAILURE();
    } catch (const EEstSearchDialogException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("No count query is defined for the search dialog"));
    }
}

TEST_F(SearchDialogTest, KeysOfTheValueBox)
{
    // Set before the search so that its first read brings 2 of the 5 matching rows and leaves more
    // to fetch.
    run([&](TFrmEstSearchDialog& d) {
        // The grid reads a page at a time, the next one as it moves on.
        d.SearchDataSet->pageSize = 2;
        d.edtValue01->setText(QStringLiteral("a"));
        d.SearchClick();
        EXPECT_EQ(d.SearchDataSet->recordCount(), 2);
        EXPECT_TRUE(d.SearchDataSet->canFetchMore({}));
        // The key goes to the value box but moves the grid, which makes the dataset read on past
        // the first two rows.
        QTest::keyClick(d.edtValue01, Qt::Key_PageDown);
        EXPECT_GE(d.SearchDataSet->recordCount(), 3);
        d.grdResult->setCurrentIndex(d.SearchDataSet->index(0, 0));
        // codes() fetches everything, so the arrow keys below move through five loaded rows and no
        // longer depend on paging. From row 0, two steps down and one up end on row 1.
        ASSERT_EQ(codes(d).size(), 5);
        QTest::keyClick(d.edtValue01, Qt::Key_Down);
        QTest::keyClick(d.edtValue01, Qt::Key_Down);
        EXPECT_EQ(d.grdResult->currentIndex().row(), 2);
        QTest::keyClick(d.edtValue01, Qt::Key_Up);
        EXPECT_EQ(d.grdResult->currentIndex().row(), 1);
        // Ctrl+Up from the first field goes to the last; Shift+Down from the last comparison
        // goes to the first.
        choose(d.cbxField01, QStringLiteral("Cadastro"));
        QTest::keyClick(d.edtValue01, Qt::Key_Up, Qt::ControlModifier);
        EXPECT_EQ(d.cbxField01->currentText(), QStringLiteral("Nome"));
        d.cbxComparison01->setCurrentIndex(d.cbxComparison01->count() - 1);
        QTest::keyClick(d.edtValue01, Qt::Key_Down, Qt::ShiftModifier);
        EXPECT_EQ(d.cbxComparison01->currentIndex(), 0);
        // The first comparison is "inície com" because Ctrl+Up has just moved the field from a
        // date to the text field Nome; each kind of field has its own list.
        EXPECT_EQ(d.cbxComparison01->currentText(), QStringLiteral("inície com"));
    });
}

TEST_F(SearchDialogTest, MoreLinesJoinWithTheirOperators)
{
    // Must be set before the dialog opens; with more than one line allowed, the More button
    // appears.
    edit->SetMaxCriteria(3);
    run([&](TFrmEstSearchDialog& d) {
        ASSERT_TRUE(d.btnMore->isVisibleTo(&d));
        EXPECT_FALSE(d.btnLess->isEnabled());
        d.btnMore->click();
        ASSERT_EQ(d.LineCount(), 2);
        EXPECT_EQ(d.FieldBox(2)->currentText(), QStringLiteral("Nome"));
        EXPECT_EQ(d.ComparisonBox(2)->currentText(), QStringLiteral("contenha"));
        EXPECT_EQ(d.OperatorBox(2)->currentText(), QStringLiteral("and all"));
        EXPECT_TRUE(d.OperatorBox(1)->isVisibleTo(&d));
        EXPECT_FALSE(d.OperatorBox(2)->isVisibleTo(&d));
        d.edtValue01->setText(QStringLiteral("silva"));
        d.ValueEdit(2)->setText(QStringLiteral("souza"));
        d.SearchClick();
        // "and" leaves code 1, the one name with both words. With "or" and "pedro" below, codes 1
        // and 2 match the first line and code 5 the second.
        EXPECT_EQ(codes(d), QList<int>{1});
        choose(d.OperatorBox(1), QStringLiteral("or"));
        d.ValueEdit(2)->setText(QStringLiteral("pedro"));
        d.SearchClick();
        EXPECT_EQ(codes(d), (QList<int>{1, 2, 5}));
        // Adds the third line, which reaches the maximum, so More is disabled; Less then takes it
        // away again.
        d.btnMore->click();
        EXPECT_FALSE(d.btnMore->isEnabled());
        d.btnLess->click();
        EXPECT_EQ(d.LineCount(), 2);
    });
}

TEST_F(SearchDialogTest, LastSearchIsKeptPerWindowAndEdit)
{
    // run() closes the dialog with a reject, so this also shows that the criteria are kept when
    // the user cancels.
    run([&](TFrmEstSearchDialog& d) {
        choose(d.cbxField01, QStringLiteral("Código"));
        choose(d.cbxComparison01, QStringLiteral(">="));
        d.edtValue01->setText(QStringLiteral("3"));
    });
    const QString path = edit->FullRegistryPath();
    EXPECT_EQ(path, QStringLiteral("Software\\Vureruze\\") + QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName()
                        + QStringLiteral("\\LastSearch\\QWidget\\EditCliente"));
    {
        // The settings object lives in its own block, so it is gone before the next dialog reads
        // the same keys.
        auto s = lookup::openUserSettings();
        s->beginGroup(QStringLiteral("LastSearch/QWidget/EditCliente"));
        EXPECT_EQ(s->value("StoreVersion").toInt(), 0);
        EXPECT_EQ(s->value("CriteriaCount").toInt(), 1);
        // The last search stores positions in the boxes: Cadastro is 0, Código 1 and Nome 2. A
        // host that adds or renames a field can shift them, which is a reason to change its
        // StoreVersion.
        EXPECT_EQ(s->value("Field01").toInt(), 1); // "Código" in the sorted box
        EXPECT_EQ(s->value("Comparison01").toInt(), 4); // ">=" among the number comparisons
        // With the edit's default Store setting the typed value is not written, and the next run
        // finds the box empty. Values are kept once Store is dsFieldsAndValues, as tested further
        // down.
        EXPECT_FALSE(s->contains("Value01"));
        EXPECT_FALSE(s->contains("Operator01"));
        EXPECT_EQ(s->value("Presets/PresetCount").toInt(), 0);
    }
    run([](TFrmEstSearchDialog& d) {
        EXPECT_EQ(d.cbxField01->currentText(), QStringLiteral("Código"));
        EXPECT_EQ(d.cbxComparison01->currentText(), QStringLiteral(">="));
        EXPECT_TRUE(d.edtValue01->text().isEmpty());
        d.edtValue01->setText(QStringLiteral("4"));
    });
    edit->Store = dsFieldsAndValues;
    // The first run stores the value under the new setting and the second one reads it back.
    run([](TFrmEstSearchDialog& d) { d.edtValue01->setText(QStringLiteral("2")); });
    run([](TFrmEstSearchDialog& d) { EXPECT_EQ(d.edtValue01->text(), QStringLiteral("2")); });
    // Another version ignores what was stored.
    edit->StoreVersion = 1;
    run([](TFrmEstSearchDialog& d) {
        EXPECT_EQ(d.cbxField01->currentText(), QStringLiteral("Nome"));
        EXPECT_TRUE(d.edtValue01->text().isEmpty());
    });
    // Another window class keeps its own.
    QFrame other;
    // Same object name but a QFrame as its window, so the paths differ by the window's class
    // alone. The frame owns the edit and deletes it at the end of the test.
    auto* twin = new TIDBEditDialog(&other);
    twin->setObjectName(QStringLiteral("EditCliente"));
    EXPECT_NE(twin->FullRegistryPath(), edit->FullRegistryPath());
}

TEST_F(SearchDialogTest, PresetsFromTheHostAndTheUser)
{
    TEstSearchPresetCriteria criteria;
    criteria.Add("NOME", scContains, "silva", soAnd);
    criteria.Add("CODIGO", scGreater, "1", soAnd);
    const TShortCut ctrlF3 = QKeyCombination(Qt::ControlModifier, Qt::Key_F3).toCombined();
    // A preset supplied by the host. It has two criteria, so it raises the dialog's maximum from
    // one line to two.
    edit->SearchPresetList().Add("Silvas", ctrlF3, criteria);
    edit->ShowPresetsCustomization = true;

    // The user stores the current criteria as "Clientes SP".
    script.then(answer::inspect(
        [&](QDialog& dlg) {
            auto& d = static_cast<TFrmEstSearchDialog&>(dlg);
            EXPECT_EQ(items(d.cbxPreset), QStringList{QStringLiteral("Silvas (Ctrl+F3)")});
            EXPECT_TRUE(d.cbxPreset->isVisibleTo(&d));
            EXPECT_EQ(d.MaxCriteria, 2); // raised by the preset
            // The window must be active for the value box to take the focus, and the shortcut is
            // sent to that box.
            ASSERT_TRUE(showActive(&d));
            d.edtValue01->setFocus();
            QTest::keyClick(d.edtValue01, Qt::Key_F3, Qt::ControlModifier);
            ASSERT_EQ(d.LineCount(), 2);
            EXPECT_EQ(d.edtValue01->text(), QStringLiteral("silva"));
            EXPECT_EQ(d.ComparisonBox(2)->currentText(), QStringLiteral(">"));
            d.SearchClick();
            // "silva" alone finds codes 1 and 2; the preset's second line, code greater than 1,
            // leaves 2.
            EXPECT_EQ(codes(d), QList<int>{2});
            // Opens the customize dialog from within this callback, so that dialog's answer has to
            // be the next one in the queue.
            d.CustomizeClick();
        },
        answer::reject()));
    script.then(answer::inspect(
        [](QDialog& dlg) {
            auto& c = static_cast<TFrmEstSearchDialogPresetCustomize&>(dlg);
            EXPECT_EQ(c.windowTitle(), QStringLiteral("Customize"));
            // Nothing can be removed yet: the one preset listed comes from the host, not from the
            // user.
            EXPECT_FALSE(c.rbRemove->isEnabled());
            c.edtDescription->setText(QStringLiteral("Clientes SP"));
            c.hkShortcut->setKeySequence(QKeySequence(Qt::CTRL | Qt::Key_F4));
        },
        answer::click(QStringLiteral("btnOK"))));
    edit->Execute();
    {
        auto s = lookup::openUserSettings();
        s->beginGroup(QStringLiteral("LastSearch/QWidget/EditCliente/Presets"));
        // One, not two: the host's preset is not written to the user's settings.
        EXPECT_EQ(s->value("PresetCount").toInt(), 1);
        EXPECT_EQ(s->value("Preset01/Name").toString(), QStringLiteral("Clientes SP"));
        EXPECT_EQ(s->value("Preset01/CriteriaCount").toInt(), 2);
        // Presets store the field's name and the comparison's enum value, unlike the last search
        // with its box positions, so the order of the boxes does not affect them. They also keep
        // the value under the default Store setting.
        EXPECT_EQ(s->value("Preset01/Field02").toString(), QStringLiteral("CODIGO"));
        EXPECT_EQ(s->value("Preset01/Comparison02").toInt(), int(scGreater));
        EXPECT_EQ(s->value("Preset01/Value01").toString(), QStringLiteral("silva"));
    }

    // Next time it is listed; a second one with the same name (case and blanks aside) is
    // refused; then the first is removed.
    script.then(answer::inspect(
        [&](QDialog& dlg) {
            auto& d = static_cast<TFrmEstSearchDialog&>(dlg);
            EXPECT_EQ(items(d.cbxPreset), (QStringList{"Silvas (Ctrl+F3)", "Clientes SP (Ctrl+F4)"}));
            // The first call meets the duplicate name and its error box, the second removes the
            // preset. The three answers queued below follow that order.
            d.CustomizeClick();
            d.CustomizeClick();
            EXPECT_EQ(items(d.cbxPreset), QStringList{QStringLiteral("Silvas (Ctrl+F3)")});
        },
        answer::reject()));
    script.then(answer::inspect(
        [](QDialog& dlg) {
            auto& c = static_cast<TFrmEstSearchDialogPresetCustomize&>(dlg);
            c.edtDescription->setText(QStringLiteral("  clientes sp "));
            // Called directly to show that a refused name leaves the dialog open. The error box
            // appears during this call and takes the next queued answer; afterwards the dialog
            // itself is closed by the reject.
            c.accept();
            EXPECT_TRUE(c.isVisible());
        },
        answer::reject()));
    script.then(answer::button(QMessageBox::Ok)); // the error box
    script.then(answer::inspect(
        [](QDialog& dlg) {
            auto& c = static_cast<TFrmEstSearchDialogPresetCustomize&>(dlg);
            ASSERT_TRUE(c.rbRemove->isEnabled());
            c.rbRemove->setChecked(true);
        },
        answer::click(QStringLiteral("btnOK"))));
    edit->Execute();
    const auto& shown = script.shown();
    // Guards the index below. Both Execute() calls are counted: 0 and 1 are the search and
    // customize dialogs of the first; 2 search, 3 customize, 4 the error box and 5 customize
    // belong to the second.
    ASSERT_GE(shown.size(), 6u);
    EXPECT_EQ(shown[4].className, QStringLiteral("QMessageBox"));
    EXPECT_TRUE(shown[4].texts.contains(QStringLiteral("Description is already in use")));
    EXPECT_EQ(lookup::readPresets(edit->FullRegistryPath(), 0).size(), 0u);
}

TEST_F(SearchDialogTest, DamagedStoredPresetIsSkipped)
{
    {
        // Written before the dialog opens, in the layout the dialog itself uses. The block ends
        // the settings object before the dialog reads the keys.
        auto s = lookup::openUserSettings();
        s->beginGroup(QStringLiteral("LastSearch/QWidget/EditCliente/Presets"));
        s->setValue("PresetCount", 2);
        s->setValue("Preset01/Name", "Sem critérios");
        // A count that is not a number makes the first preset unusable. PresetCount still says 2,
        // so the reader has to go on to the next entry instead of stopping here.
        s->setValue("Preset01/CriteriaCount", "muitos");
        s->setValue("Preset02/Name", "Nomes");
        // A shortcut of 0 means none, so the box shows the plain name without a key in brackets.
        s->setValue("Preset02/Shortcut", 0);
        s->setValue("Preset02/CriteriaCount", 1);
        s->setValue("Preset02/Field01", "NOME");
        s->setValue("Preset02/Comparison01", int(scBeginsWith));
        s->setValue("Preset02/Value01", "MARIA");
        s->setValue("Preset02/Operator01", 0);
    }
    run([&](TFrmEstSearchDialog& d) {
        EXPECT_EQ(items(d.cbxPreset), QStringList{QStringLiteral("Nomes")});
        d.cbxPreset->setCurrentIndex(0);
        // Index 0 is the position among the listed presets, so it means "Nomes" although that was
        // stored as Preset02. The call is made directly because setCurrentIndex() does not emit
        // activated().
        d.ApplyPreset(0);
        d.SearchClick();
        // "MARIA DA SILVA" is the one name that begins with the stored value, which shows that
        // field, comparison and value were all read back.
        EXPECT_EQ(codes(d), QList<int>{2});
    });
}

} // namespace
