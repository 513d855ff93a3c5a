/*
 * Drives the program's message dialogs, error texts, message file and wait window, and checks what
 * the user would see and what is recorded. A ModalScript plays the user: answers queued with
 * then() are used up in order as dialogs open, and shown() and last() tell what each dialog
 * displayed. What was recorded is read back from the message file, so tests that compare whole
 * lists start by removing it. ConfigMensagem and the user name provider are global and are reset
 * around each test, while FrmStatus lives on from one test to the next. The wait window tests use
 * real windows and the event loop instead of scripted answers.
 */
#include "foundation/ui/TSistemaMensagens.h"

#include "foundation/ui/TEsperaTela.h"
#include "foundation/ui/TFrmAvisoSistema.h"
#include "foundation/ui/TFrmStatus.h"
#include "platform/core/DataRoot.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Error.h"
#include "platform/ui/Modal.h"

#include "MessageFileSupport.h"
#include "TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QSemaphore>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <new>
#include <stdexcept>

// The window system's entry point for mouse input, exported by Qt GUI for its test library.
Q_GUI_EXPORT void qt_handleMouseEvent(QWindow* window, const QPointF& local, const QPointF& global, Qt::MouseButtons state,
                                      Qt::MouseButton button, QEvent::Type type, Qt::KeyboardModifiers mods, int timestamp);

using zorv::test::messageFileEntries;
using zorv::ui::ModalScript;
namespace answer = zorv::ui::answer;

namespace {

// Gives each test default message settings, no user name and no message file. The settings are
// reset on the way out as well, so a changed switch does not leak into other suites of the same
// process.
class SistemaMensagensTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ConfigMensagem = TConfigMensagem::Padrao();
        TSistemaMensagens::DefinirProvedorNomeUsuario({});
        // Entries left by an earlier test would break the comparisons with complete entry lists.
        zorv::test::removeMessageFile();
    }
    void TearDown() override
    {
        ConfigMensagem = TConfigMensagem::Padrao();
        TSistemaMensagens::DefinirProvedorNomeUsuario({});
    }

    // An answer that copies the dialog's fields, then presses the key.
    zorv::ui::ModalAnswer capture(int key)
    {
        // The fields are read while the dialog is open, since the caller gets no dialog back. The
        // lambda writes into the fixture, so the answer must be used up within the same test.
        return answer::inspect(
            [this](QDialog& d) {
                auto* frm = dynamic_cast<TFrmAvisoSistema*>(&d);
                // A failed ASSERT leaves only this lambda, not the test that queued the answer.
                ASSERT_NE(frm, nullptr) << "not the system's dialog: " << d.metaObject()->className();
                msg = frm->sMSG;
                icone = frm->sCaminhoIcone;
                tipo = frm->sTipo;
            },
            answer::key(key));
    }

    ModalScript script;
    // These hold the values of the latest captured dialog. Answers queued without capture() leave
    // them as they were.
    QString msg, icone, tipo;
};

// ---- one-button messages ---------------------------------------------------------------------

struct OneButtonCase {
    const char* name;
    // Takes the message first and then the title; an empty title selects the default heading.
    std::function<void(const QString&, const QString&)> show;
    QString windowTitle; // also the heading when no title is given
    QString fileKind;
    QString filePrefix;
    // The icon does not always follow the kind: Atencao shows AVISO and Sucesso shows INFO.
    QString icon;
};

TEST_F(SistemaMensagensTest, OneButtonMessagesShowTheirKindAndAreRecorded)
{
    const std::vector<OneButtonCase> cases = {
        {"Informar", TSistemaMensagens::Informar, "Informação", "INFO", "INFO: ", "INFO"},
        {"Avisar", TSistemaMensagens::Avisar, "Aviso", "AVISO", "AVISO: ", "AVISO"},
        {"Erro", TSistemaMensagens::Erro, "Erro", "ERRO", "ERRO: ", "ERRO"},
        {"Atencao", TSistemaMensagens::Atencao, "Atenção", "ATENÇÃO", "ATENÇÃO: ", "AVISO"},
        {"Sucesso", TSistemaMensagens::Sucesso, "Sucesso", "SUCESSO", "SUCESSO: ", "INFO"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The list of shown dialogs is emptied for each case because exactly two are expected
        // below.
        script.clear();
        zorv::test::removeMessageFile();
        // Esc on a one-button dialog confirms it.
        script.then(capture(Qt::Key_Escape)).then(answer::key(Qt::Key_Return));
        c.show(QStringLiteral("X"), QString());
        c.show(QStringLiteral("Y"), QStringLiteral("Meu título"));

        // This must stop the test on failure, as both entries are indexed afterwards.
        ASSERT_EQ(script.shown().size(), 2u);
        const auto& first = script.shown()[0];
        EXPECT_EQ(first.className, "TFrmAvisoSistema");
        EXPECT_EQ(first.title, c.windowTitle);
        // The texts come in the order title bar, heading, message, button. Without a title the
        // heading repeats the window title, hence the same text twice.
        EXPECT_EQ(first.texts, QStringList({c.windowTitle, c.windowTitle, "X", "OK (ENTER)"}));
        EXPECT_EQ(first.result, QDialog::Accepted);
        EXPECT_TRUE(first.answered);
        // Only the first of the two answers captured the fields, so these values belong to the
        // message without a title.
        EXPECT_EQ(icone, c.icon);
        EXPECT_EQ(tipo, "OK");
        EXPECT_EQ(script.shown()[1].texts, QStringList({c.windowTitle, "Meu título", "Y", "OK (ENTER)"}));
        // An entry holds the kind, the prefix and the message, but not the title: Atencao with "Y"
        // and "Meu título" gives "[ATENÇÃO] ATENÇÃO: Y".
        EXPECT_EQ(messageFileEntries(),
                  QStringList({"[" + c.fileKind + "] " + c.filePrefix + "X", "[" + c.fileKind + "] " + c.filePrefix + "Y"}));
    }
}

// ---- the user prefix -------------------------------------------------------------------------

TEST_F(SistemaMensagensTest, TheTextStartsWithTheUserNameOnceSomeoneIsLoggedIn)
{
    struct Case {
        const char* name;
        QString sessionUser;
        QString configName;
        bool showName;
        QString expected;
    } cases[] = {
        {"before login", "", "", true, "X"},
        {"logged in", "Ana", "", true, "Ana, \r\nX"},
        {"configured name wins", "Ana", "Beto", true, "Beto, \r\nX"},
        {"names switched off", "Ana", "", false, "X"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString user = c.sessionUser;
        // The provider is a function that supplies the name on demand. It holds its own copy of
        // the string, so it does not depend on the loop variable.
        TSistemaMensagens::DefinirProvedorNomeUsuario([user] { return user; });
        ConfigMensagem.NomeUsuario = c.configName;
        ConfigMensagem.ExibirNomeUsuario = c.showName;
        script.then(capture(Qt::Key_Return));
        TSistemaMensagens::Informar(QStringLiteral("X"));
        EXPECT_EQ(msg, c.expected);
        // The dialog's field keeps the \r\n, while the label shows a plain \n. The copy is needed
        // because replace() changes the string in place.
        EXPECT_TRUE(script.last().texts.contains(QString(c.expected).replace("\r\n", "\n")));
    }
    // The message file keeps the bare text.
    EXPECT_EQ(messageFileEntries().last(), "[INFO] INFO: X");
}

TEST_F(SistemaMensagensTest, NothingIsRecordedWhenMessagesAreNotLoggedExceptExceptions)
{
    ConfigMensagem.LogarMensagens = false;
    // One answer is for the message and one for the error: the switch silences the file, not the
    // dialogs.
    script.then(answer::key(Qt::Key_Return)).then(answer::key(Qt::Key_Return));
    TSistemaMensagens::Informar(QStringLiteral("X"));
    TSistemaMensagens::TratarErro(zorv::ConvertError(QStringLiteral("abc")), QStringLiteral("Ctx"));
    // Only the exception's own entry is left. The "ERRO:" entry that showing the error would
    // normally add is dropped along with the one for Informar.
    EXPECT_EQ(messageFileEntries(), QStringList({"[ERRO] Ctx >> [EConvertError] abc"}));
}

// ---- questions -------------------------------------------------------------------------------

TEST_F(SistemaMensagensTest, ConfirmarAnswersByKeyOrButtonAndRecordsTheAnswer)
{
    // A dialog that is closed in some other way counts as a no, just like Esc.
    struct Case {
        const char* name;
        zorv::ui::ModalAnswer reply;
        bool expected;
    } cases[] = {
        {"Enter", answer::key(Qt::Key_Return), true},     {"keypad Enter", answer::key(Qt::Key_Enter), true},
        {"Esc", answer::key(Qt::Key_Escape), false},      {"yes button", answer::click("Sim (ENTER)"), true},
        {"no button", answer::click("Não (ESC)"), false}, {"closed otherwise", answer::reject(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        zorv::test::removeMessageFile();
        script.then(c.reply);
        EXPECT_EQ(TSistemaMensagens::Confirmar(QStringLiteral("Apagar?")), c.expected);
        const auto& shown = script.last();
        EXPECT_EQ(shown.title, "Confirmação");
        // "Título da Pergunta" is the heading used when the caller gives none.
        EXPECT_EQ(shown.texts, QStringList({"Confirmação", "Título da Pergunta", "Apagar?", "Não (ESC)", "Sim (ENTER)"}));
        // The question and its answer are separate entries of different kinds. For Enter the
        // second one is [INFO] Resposta da confirmação "Apagar?": True.
        EXPECT_EQ(messageFileEntries(),
                  QStringList({"[PERGUNTA] CONFIRMAÇÃO: Apagar?",
                               QString("[INFO] Resposta da confirmação \"Apagar?\": ") + (c.expected ? "True" : "False")}));
    }
    script.then(answer::key(Qt::Key_Return));
    TSistemaMensagens::Confirmar(QStringLiteral("Salvar?"), QStringLiteral("Salvar venda"));
    EXPECT_EQ(script.last().texts.at(1), "Salvar venda");
}

TEST_F(SistemaMensagensTest, PerguntarAndConfirmarExclusao)
{
    script.then(capture(Qt::Key_Return));
    // The kind passed in chooses only the icon. The dialog remains a question with two answers.
    EXPECT_TRUE(TSistemaMensagens::Perguntar(QStringLiteral("Continuar?"), QStringLiteral("Venda"), TTipoMensagem::tmAviso));
    EXPECT_EQ(script.last().title, "Pergunta");
    EXPECT_EQ(icone, "AVISO");
    EXPECT_EQ(tipo, "PERGUNTA");
    // Perguntar leaves no entry in the file, unlike Confirmar.
    EXPECT_TRUE(messageFileEntries().isEmpty());

    // The first answer confirms and the second refuses. Both capture, so msg must be checked
    // before the second call overwrites it.
    script.then(capture(Qt::Key_Return)).then(capture(Qt::Key_Escape));
    EXPECT_TRUE(TSistemaMensagens::ConfirmarExclusao(QStringLiteral("Cliente 1")));
    EXPECT_EQ(msg, "Deseja realmente excluir o registro \"Cliente 1\"?\r\nEsta ação não poderá ser desfeita!");
    EXPECT_EQ(icone, "ERRO");
    EXPECT_EQ(script.last().title, "Confirmar Exclusão");
    EXPECT_EQ(script.last().texts.mid(0, 2), QStringList({"Confirmar Exclusão", "Excluir Registro"}));
    EXPECT_FALSE(TSistemaMensagens::ConfirmarExclusao());
    EXPECT_EQ(msg, "Deseja realmente excluir este registro?\r\nEsta ação não poderá ser desfeita!");
    // A refused deletion leaves no entry, so the file holds only the first call, together with the
    // record's name.
    EXPECT_EQ(messageFileEntries(), QStringList({"[AVISO] EXCLUSÃO CONFIRMADA: Cliente 1"}));
}

// ---- the standard box and the fallback -------------------------------------------------------

TEST_F(SistemaMensagensTest, WithoutTheOwnDialogTheStandardBoxShowsThePrefixedText)
{
    // This switch replaces the system's own dialog with QMessageBox for plain messages and for
    // questions alike.
    ConfigMensagem.UsarFormPersonalizado = false;
    ConfigMensagem.NomeUsuario = QStringLiteral("Ana");
    // One answer for each call below: the warning, the question answered with Yes, and the
    // question left with Esc, which counts as a no.
    script.then(answer::key(Qt::Key_Return)).then(answer::button(QMessageBox::Yes)).then(answer::key(Qt::Key_Escape));
    TSistemaMensagens::Avisar(QStringLiteral("X"));
    EXPECT_EQ(script.last().className, "QMessageBox");
    EXPECT_EQ(script.last().title, "Aviso");
    // The standard box receives the text with its \r\n unchanged, whereas the label of the own
    // dialog has a plain \n.
    EXPECT_TRUE(script.last().texts.contains("Ana, \r\nX"));
    EXPECT_TRUE(TSistemaMensagens::Confirmar(QStringLiteral("Q")));
    EXPECT_EQ(script.last().title, "Confirmação");
    EXPECT_FALSE(TSistemaMensagens::Confirmar(QStringLiteral("Q")));
    EXPECT_TRUE(script.last().answered);
}

TEST_F(SistemaMensagensTest, ADialogThatFailsFallsBackToTheStandardBoxAndIsRecorded)
{
    ConfigMensagem.NomeUsuario = QStringLiteral("Ana");
    // The first answer makes the own dialog throw, and the second one closes the box that replaces
    // it.
    script.then(answer::fail("sem tela")).then(answer::key(Qt::Key_Return));
    TSistemaMensagens::Erro(QStringLiteral("X"));
    // The failed dialog is listed too, at index 0, so the replacement box is at index 1.
    ASSERT_EQ(script.shown().size(), 2u);
    EXPECT_EQ(script.shown()[1].className, "QMessageBox");
    EXPECT_EQ(script.shown()[1].title, "Erro");
    EXPECT_TRUE(script.shown()[1].texts.contains("X")); // the text alone

    script.then(answer::fail("sem tela")).then(answer::button(QMessageBox::Yes));
    EXPECT_TRUE(TSistemaMensagens::Confirmar(QStringLiteral("Q")));
    EXPECT_EQ(script.last().title, "Confirmação");
    // The order shows the steps: a message is recorded before its dialog opens, the failure
    // follows, and the answer is written last even when it came from the replacement box.
    EXPECT_EQ(messageFileEntries(),
              QStringList({"[ERRO] ERRO: X", "[ERRO] Erro ao exibir mensagem personalizada >> [Exception] sem tela",
                           "[PERGUNTA] CONFIRMAÇÃO: Q", "[ERRO] Erro ao exibir confirmação >> [Exception] sem tela",
                           "[INFO] Resposta da confirmação \"Q\": True"}));
}

// ---- error treatment -------------------------------------------------------------------------

struct ErrorCase {
    // Holding the error through its base class lets one table mix the program's exceptions with
    // standard ones. The real type is kept, and the treatment depends on it.
    std::shared_ptr<const std::exception> error;
    QString className;
    QString shown;
};

// Builds an error of a type that takes a QString, reading the literal as UTF-8. The table creates
// std::bad_alloc, std::runtime_error and zorv::Abort directly because their constructors are
// called differently.
template <typename E>
std::shared_ptr<const std::exception> make(const char* message)
{
    return std::make_shared<E>(QString::fromUtf8(message));
}

// The class is decided before the words: an access violation saying "connection" gets the internal
// error text, and an InOutError saying "permission denied" gets the file text. Only errors without
// a text of their own class are searched for words, ignoring case, and the connection words win
// over the timeout ones, as "connection timeout" shows. When nothing matches, the error's own
// message is shown.
TEST_F(SistemaMensagensTest, TratarErroRecordsTheExceptionAndShowsTheTextOfItsClassOrWords)
{
    const QString db = "Erro de comunicação com o banco de dados.\r\nVerifique sua conexão e tente novamente.";
    const QString conn = "Falha na conexão com o servidor.\r\nVerifique sua conexão de rede.";
    const QString timeout = "Tempo limite de operação excedido.\r\nO servidor pode estar sobrecarregado. Tente novamente.";
    const QString perm = "Você não tem permissão para executar esta operação.\r\nContate o administrador do sistema.";
    const std::vector<ErrorCase> cases = {
        {make<zorv::AccessViolation>("connection"), "EAccessViolation",
         "Erro interno do sistema detectado.\r\nPor favor, contate o suporte técnico."},
        {make<zorv::db::Error>("lock time-out on wait transaction, timeout"), "EDatabaseError", db},
        // An engine error a shop owner can act on shows its own sentence and the engine's detail.
        {[] {
             auto e = std::make_shared<zorv::db::Error>(
                 QStringLiteral("O texto contém caracteres que o banco de dados não aceita (emojis).\n"
                                "Detalhes: Cannot transliterate character between character sets"));
             // The explanation is what sets this case apart from the other db::Error: the class is
             // the same, but the error's own message replaces the general database text.
             e->setExplanation(QStringLiteral("O texto contém caracteres que o banco de dados não aceita (emojis)."));
             return std::shared_ptr<const std::exception>(e);
         }(),
         "EDatabaseError",
         "O texto contém caracteres que o banco de dados não aceita (emojis).\nDetalhes: Cannot transliterate character "
         "between character sets"},
        {make<zorv::DatabaseError>("x"), "EDatabaseError", db},
        {make<zorv::ConvertError>("'abc' não é um número"), "EConvertError",
         "Erro de conversão de dados.\r\nVerifique se os valores informados estão corretos."},
        {make<zorv::InOutError>("permission denied"), "EInOutError",
         "Erro de leitura/gravação de arquivo.\r\nVerifique as permissões e espaço em disco."},
        {make<zorv::OutOfMemoryError>("x"), "EOutOfMemory",
         "Memória insuficiente para concluir a operação.\r\nFeche outros programas e tente novamente."},
        {std::make_shared<std::bad_alloc>(), "EOutOfMemory",
         "Memória insuficiente para concluir a operação.\r\nFeche outros programas e tente novamente."},
        {make<zorv::InvalidOperation>("x"), "EInvalidOperation",
         "Operação inválida.\r\nVerifique se todos os dados necessários foram preenchidos."},
        {make<zorv::ArgumentError>("x"), "EArgumentException",
         "Parâmetros inválidos.\r\nVerifique os dados informados e tente novamente."},
        {make<zorv::Exception>("abc Connection lost"), "Exception", conn},
        {std::make_shared<std::runtime_error>("Falha de CONEXÃO"), "Exception", conn},
        {make<zorv::Exception>("connection timeout"), "Exception", conn},
        {make<zorv::Exception>("read TimeOut"), "Exception", timeout},
        {make<zorv::Exception>("Permission denied"), "Exception", perm},
        {make<zorv::Exception>("sem PERMISSÃO"), "Exception", perm},
        {make<zorv::Exception>("abc"), "Exception", "Ocorreu um erro:\r\nabc"},
        {std::make_shared<zorv::Abort>(), "EAbort", "Ocorreu um erro:\r\nOperation aborted"},
    };
    for (const auto& c : cases) {
        // The same text is expected in the file, where it appears raw, without the friendly
        // wording.
        const QString message = TSistemaMensagens::MensagemExcecao(*c.error);
        SCOPED_TRACE(message.toStdString());
        zorv::test::removeMessageFile();
        script.then(answer::key(Qt::Key_Return));
        TSistemaMensagens::TratarErro(*c.error, QStringLiteral("Salvar cliente"));
        EXPECT_EQ(script.last().texts,
                  QStringList({"Erro", "Erro na Operação", QString(c.shown).replace("\r\n", "\n"), "OK (ENTER)"}));
        // Two entries per error: first the context, class and raw message, then the text shown to
        // the user. The error "abc" gives "[ERRO] Salvar cliente >> [Exception] abc", followed by
        // "[ERRO] ERRO: Ocorreu um erro:" and abc on the next line.
        EXPECT_EQ(messageFileEntries(),
                  QStringList({"[ERRO] Salvar cliente >> [" + c.className + "] " + message, "[ERRO] ERRO: " + c.shown}));
    }
}

TEST_F(SistemaMensagensTest, TratarErroWithoutShowingOnlyRecords)
{
    // With an empty context the " >> " separator is left out too. The false suppresses the dialog
    // and, with it, the second entry.
    TSistemaMensagens::TratarErro(std::runtime_error("falhou"), QString(), false);
    EXPECT_TRUE(script.shown().empty());
    EXPECT_EQ(messageFileEntries(), QStringList({"[ERRO] [Exception] falhou"}));
}

TEST_F(SistemaMensagensTest, TratarErroPersonalizadoRecordsWithTheContextAndShowsByKind)
{
    // The first entry keeps the kind passed in together with the context; the second comes from
    // the message that is shown. A critical error is therefore recorded as CRÍTICO and then as
    // ERRO, and a question opens no window and has one entry.
    struct Case {
        TTipoMensagem kind;
        QString title; // the window shown, "" for none
        QStringList entries;
    } cases[] = {
        {TTipoMensagem::tmInfo, "Informação", {"[INFO] C: T", "[INFO] INFO: T"}},
        {TTipoMensagem::tmCritico, "Erro", {"[CRÍTICO] C: T", "[ERRO] ERRO: T"}},
        {TTipoMensagem::tmPergunta, "", {"[PERGUNTA] C: T"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entries.first().toStdString());
        zorv::test::removeMessageFile();
        // Without this, the dialogs of the earlier cases would still be listed when the question
        // case expects none.
        script.clear();
        script.then(answer::key(Qt::Key_Return));
        TSistemaMensagens::TratarErroPersonalizado(QStringLiteral("T"), QStringLiteral("C"), c.kind);
        if (c.title.isEmpty())
            EXPECT_TRUE(script.shown().empty());
        else
            EXPECT_EQ(script.last().title, c.title);
        EXPECT_EQ(messageFileEntries(), c.entries);
    }
}

TEST_F(SistemaMensagensTest, TheMessageFileIsCreatedWithItsFolder)
{
    // Removing the whole folder makes the first Logar call create it again along with the file.
    QDir(zorv::DataRoot::logsDir()).removeRecursively();
    TSistemaMensagens::Logar(QStringLiteral("a"), TTipoMensagem::tmSucesso);
    // A value outside the known kinds is recorded as INFO and not dropped.
    TSistemaMensagens::Logar(QStringLiteral("b"), static_cast<TTipoMensagem>(99));
    EXPECT_EQ(TSistemaMensagens::ArquivoMensagens(),
              zorv::test::dataRoot() + "/Logs/" + QDate::currentDate().toString("yyyy-MM-dd") + "_sistema.log");
    EXPECT_EQ(messageFileEntries(), QStringList({"[SUCESSO] a", "[INFO] b"}));
}

// ---- the wait window -------------------------------------------------------------------------

// Work off the screen's thread under the wait window: the window shows the title, then each
// text and the progress the work reports. The work waits at each step until the screen's
// thread has seen it in the window (a timer on the screen's thread looks), and gives up after
// ten seconds, so a report that never reaches the window fails the test.
TEST_F(SistemaMensagensTest, WorkOffTheScreenShowsItsTextAndProgressInTheWaitWindow)
{
    QWidget janela;
    janela.show();
    QSemaphore visto;
    std::function<bool()> esperado;
    QTimer olhar;
    olhar.setInterval(5);
    QObject::connect(&olhar, &QTimer::timeout, [&] {
        // The condition is cleared before the release so that one request gives one permit.
        // Otherwise the next tick could release again and let a later step pass before its text
        // was in the window.
        if (esperado && esperado()) {
            esperado = nullptr;
            visto.release();
        }
    });
    olhar.start();
    bool titulo = false, texto = false, barra = false;
    // What the work asks the screen's thread to look for, set through a queued call so only
    // the screen's thread touches it.
    const auto procurar = [&](std::function<bool()> f) {
        // Naming the timer as the context runs the call on the timer's thread, which is the
        // screen's. The condition is copied into the call because it runs later.
        QMetaObject::invokeMethod(
            &olhar, [&esperado, f] { esperado = f; }, Qt::QueuedConnection);
        return visto.tryAcquire(1, 10000);
    };
    // The call returns only after the work has ended, so the three flags can be read below without
    // a lock. Meanwhile the screen's thread must keep handling events, or the timer above would
    // never look.
    EsperarForaDaTela(&janela, QStringLiteral("Processo em andamento..."), QStringLiteral("Começando"),
                      [&](zorv::ui::WorkStatus& s) {
                          // The first step checks the title and text passed in by the caller,
                          // before the work has reported anything. The window may not exist yet,
                          // hence the test for null.
                          titulo = procurar([] {
                              return FrmStatus && FrmStatus->isVisible()
                                     && FrmStatus->LblBarraTitulo->text() == QStringLiteral("Processo em andamento...")
                                     && FrmStatus->lblStatus->text() == QStringLiteral("Começando");
                          });
                          s.text(QStringLiteral("Gravando 3 de 4"));
                          texto = procurar([] { return FrmStatus->lblStatus->text() == QStringLiteral("Gravando 3 de 4"); });
                          // Reporting 3 of 4 must make the bar visible with maximum 4 and value 3.
                          s.progress(3, 4);
                          barra = procurar([] {
                              return FrmStatus->pgbStatus->isVisible() && FrmStatus->pgbStatus->maximum() == 4
                                     && FrmStatus->pgbStatus->value() == 3;
                          });
                      });
    EXPECT_TRUE(titulo);
    EXPECT_TRUE(texto);
    EXPECT_TRUE(barra);
    // The window is hidden, not destroyed, so FrmStatus can still be used here.
    EXPECT_FALSE(FrmStatus->isVisible());

    // What the work throws comes back once the wait window is closed.
    EXPECT_THROW(EsperarForaDaTela(&janela, QStringLiteral("T"), QStringLiteral("m"),
                                   [](zorv::ui::WorkStatus&) { throw zorv::Exception(QStringLiteral("falhou")); }),
                 zorv::Exception);
    // An exception in the work must not leave the wait window on the screen.
    EXPECT_FALSE(FrmStatus->isVisible());
}

TEST_F(SistemaMensagensTest, TheWaitWindowIsCreatedOnceAndReused)
{
    // Closing before it was ever opened does nothing (FrmStatus is null unless an earlier
    // test of this process opened it).
    TFrmStatus* const before = FrmStatus;
    TSistemaMensagens::MsgEsperar(QStringLiteral("T"), QStringLiteral("m"), false);
    EXPECT_EQ(FrmStatus, before);

    TSistemaMensagens::MsgEsperar(QStringLiteral("Backup"), QStringLiteral("Aguarde..."), true);
    // The pointer is kept so that later calls can be shown to reuse this window.
    TFrmStatus* const window = FrmStatus;
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->size(), QSize(700, 95));
    EXPECT_EQ(window->windowTitle(), "Status");
    EXPECT_EQ(window->LblBarraTitulo->text(), "Backup");
    EXPECT_EQ(window->lblStatus->text(), "Aguarde...");
    EXPECT_FALSE(window->pgbStatus->isVisible());
    // The window is modal, which is what keeps input away from the other windows while work is
    // running.
    EXPECT_EQ(QGuiApplication::modalWindow(), window->windowHandle());

    // The bar is shown by hand, as if earlier work had reported progress. The next opening must
    // hide it again.
    window->pgbStatus->show();
    // Opening while already open replaces both texts in the same window.
    TSistemaMensagens::MsgEsperar(QStringLiteral("Restauração"), QStringLiteral("Lendo arquivo"), true);
    EXPECT_EQ(FrmStatus, window);
    EXPECT_EQ(window->LblBarraTitulo->text(), "Restauração");
    EXPECT_EQ(window->lblStatus->text(), "Lendo arquivo");
    EXPECT_FALSE(window->pgbStatus->isVisible());

    TSistemaMensagens::MsgEsperar(QString(), QString(), false);
    EXPECT_EQ(FrmStatus, window);
    EXPECT_FALSE(window->isVisible());
    // Closing must also end the modal state, or the program's other windows would stay blocked.
    EXPECT_EQ(QGuiApplication::modalWindow(), nullptr);
    TSistemaMensagens::MsgEsperar(QStringLiteral("A"), QStringLiteral("B"), true);
    EXPECT_EQ(FrmStatus, window);
    EXPECT_TRUE(window->isVisible());
    TSistemaMensagens::MsgEsperar(QString(), QString(), false);
    EXPECT_TRUE(script.shown().empty());
}

// A click that reaches the program while the wait window is open (the impatient user's second
// click, read from the window system by the wait window's own event processing) must not run
// the action that opened it again. The click goes in where the window system's clicks do.
TEST_F(SistemaMensagensTest, ClicksWhileTheWaitWindowIsOpenDoNotReenterTheAction)
{
    QWidget top;
    auto* layout = new QVBoxLayout(&top);
    auto* button = new QPushButton(QStringLiteral("Backup"), &top);
    layout->addWidget(button);
    top.resize(200, 100);
    top.show();
    // The native window exists only after show(), and the simulated clicks are addressed to it.
    ASSERT_NE(top.windowHandle(), nullptr);

    int timestamp = 0;
    const auto windowSystemClick = [&] {
        // The event goes to the top window, so the button's centre is converted to that window's
        // coordinates.
        const QPointF local = button->mapTo(&top, button->rect().center());
        const QPointF global = top.mapToGlobal(local);
        timestamp += 10000; // far apart: never a double click
        qt_handleMouseEvent(top.windowHandle(), local, global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress,
                            Qt::NoModifier, timestamp);
        // On release the button state is already empty, because it lists the buttons still held
        // down after the event.
        qt_handleMouseEvent(top.windowHandle(), local, global, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease,
                            Qt::NoModifier, timestamp + 50);
    };
    int runs = 0;
    QObject::connect(button, &QPushButton::clicked, [&] {
        if (++runs > 3) return; // keeps a broken wait window from recursing without end
        TSistemaMensagens::MsgEsperar(QStringLiteral("Backup"), QStringLiteral("Aguarde..."), true);
        // This click falls between opening and closing, when the wait window has to swallow it.
        windowSystemClick();
        TSistemaMensagens::MsgEsperar(QString(), QString(), false);
    });

    windowSystemClick();
    // Any click that was only held back would be delivered here, so the count is checked after
    // this call.
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 1);
    // Once the wait window is closed the button works again.
    windowSystemClick();
    // The second run clicks inside its own wait window as well, so a count of 2 and not 3 shows
    // that this click was dropped too.
    EXPECT_EQ(runs, 2);
}

} // namespace
