/*
 * Runs the error reporting of TTratamentoErros against scripted message boxes and the message file
 * it writes. A reply is queued in the ModalScript before a call that opens a box, since that call
 * returns only once the box is closed; the test then compares what the script saw with the lines
 * left in the file. The file outlives a single call, so it is removed before a case that expects
 * an exact list of entries. The box and the file are checked apart because they can carry
 * different texts for one error.
 */
#include "foundation/ui/TTratamentoErros.h"

#include "domain/TErrosDominio.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Error.h"
#include "platform/ui/Modal.h"

#include "MessageFileSupport.h"
#include "TestSupport.h"

#include <QMessageBox>
#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <stdexcept>

using zorv::test::messageFileEntries;
using zorv::ui::ModalScript;
namespace answer = zorv::ui::answer;

namespace {

class TratamentoErrosTest : public ::testing::Test {
protected:
    void SetUp() override { zorv::test::removeMessageFile(); }
    ModalScript script;
};

// Builds the error as an E but hands it out as a pointer to std::exception, so one table can hold
// unrelated kinds while the object keeps its real type. E must be constructible from a QString;
// the std exceptions in the table are not, and are built directly.
template <typename E>
std::shared_ptr<const std::exception> make(const char* message)
{
    return std::make_shared<E>(QString::fromUtf8(message));
}

TEST_F(TratamentoErrosTest, TratarErroRecordsTheMessageAndShowsTheStandardBox)
{
    const QString db = "Erro de conexão com o banco de dados. Verifique a conexão.";
    // The program's own kinds are matched before the words in them: AccessViolation("timeout")
    // expects the internal error text, whereas runtime_error("Timeout") further down expects the
    // time limit text.
    const struct Case {
        std::shared_ptr<const std::exception> error;
        QString shown;
    } cases[] = {
        {make<zorv::AccessViolation>("timeout"), "Erro interno do sistema. Contate o suporte técnico."},
        {make<zorv::db::Error>("connection timeout"), db},
        {make<zorv::DatabaseError>("x"), db},
        // A full disk says so, not "check the connection".
        {[] {
             auto e = std::make_shared<zorv::db::Error>(
                 QStringLiteral("Não há espaço livre no disco do banco de dados. Libere espaço no disco e tente de novo.\n"
                                "Detalhes: I/O error during \"write\" operation"));
             // The explanation sets this row apart from the plain db::Error above, which gets the
             // generic connection text. The box then shows the whole message, details included,
             // and not the explanation alone.
             e->setExplanation(QStringLiteral("Não há espaço livre no disco do banco de dados."));
             return std::shared_ptr<const std::exception>(e);
         }(),
         "Não há espaço livre no disco do banco de dados. Libere espaço no disco e tente de novo.\n"
         "Detalhes: I/O error during \"write\" operation"},
        {make<zorv::OutOfMemoryError>("x"), "Memória insuficiente. Feche outros programas e tente novamente."},
        {std::make_shared<std::bad_alloc>(), "Memória insuficiente. Feche outros programas e tente novamente."},
        // A refusal of the program's own rules says, whole, what is wrong and where to mend it;
        // the kind of the refusal and the words in it never put a generic text in its place.
        {make<zorv::InvalidOperation>("Ambiente da NF-e não configurado ou inválido: \"\".\r\nEscolha Produção ou Homologação "
                                      "em Configurações da Empresa (Configurações NFe)."),
         "Ambiente da NF-e não configurado ou inválido: \"\".\r\nEscolha Produção ou Homologação em Configurações da Empresa "
         "(Configurações NFe)."},
        {make<zorv::ArgumentError>("UF desconhecida: \"XX\"."), "UF desconhecida: \"XX\"."},
        {make<zorv::ConvertError>("'abc' não é um número"), "'abc' não é um número"},
        {make<zorv::InOutError>("Não foi possível gravar o arquivo /x: Permission denied"),
         "Não foi possível gravar o arquivo /x: Permission denied"},
        {make<zorv::Exception>("Sem conexão com a SEFAZ: tempo limite (timeout) de 18 s."),
         "Sem conexão com a SEFAZ: tempo limite (timeout) de 18 s."},
        {make<TErroDominio>("Produto \"X\" sem configuração de IBS/CBS."), "Produto \"X\" sem configuração de IBS/CBS."},
        // An empty message has nothing to say: the kind's text.
        {make<zorv::InvalidOperation>(""), "Operação inválida. Verifique os dados informados."},
        {make<zorv::ArgumentError>(" "), "Parâmetro inválido. Verifique os dados informados."},
        {make<zorv::ConvertError>(""), "Erro de conversão de dados. Verifique os valores informados."},
        {make<zorv::InOutError>(""), "Erro de entrada/saída. Verifique permissões de arquivo."},
        // A foreign exception is judged by its words.
        {std::make_shared<std::runtime_error>("Lost CONNECTION"), "Erro de conexão com o banco de dados. Verifique a rede."},
        {std::make_shared<std::runtime_error>("sem conexão"), "Erro de conexão com o banco de dados. Verifique a rede."},
        {std::make_shared<std::runtime_error>("Timeout"), "Tempo limite excedido. Tente novamente."},
        {std::make_shared<std::runtime_error>("Permissão negada"), "Sem permissão para executar esta operação."},
        {std::make_shared<std::runtime_error>("abc"), "Erro: abc"},
    };
    for (const auto& c : cases) {
        // Read from the exception and not spelled out in the table, because the text of
        // std::bad_alloc is chosen by the standard library.
        const QString message = QString::fromUtf8(c.error->what());
        SCOPED_TRACE(message.toStdString());
        zorv::test::removeMessageFile();
        script.then(answer::key(Qt::Key_Return));
        // Passed by reference to the base class, so the real kind is still there for TratarErro to
        // tell apart.
        TTratamentoErros::TratarErro(*c.error, QStringLiteral("Login"));
        EXPECT_EQ(script.last().className, "QMessageBox");
        EXPECT_EQ(script.last().title, "Erro");
        // The list is searched for an equal entry, not for a part of one, so extra words around
        // the expected text would fail.
        EXPECT_TRUE(script.last().texts.contains(c.shown)) << script.last().texts.join('|').toStdString();
        EXPECT_TRUE(script.last().answered);
        // The file gets the original message even where the box shows a generic one: for the first
        // row the box speaks of an internal error and the file holds "[ERRO] Login: timeout".
        EXPECT_EQ(messageFileEntries(), QStringList({"[ERRO] Login: " + message}));
    }
    // Without a context the "Login: " part drops out. The file was not cleared after the last
    // case, hence last() here.
    script.then(answer::accept());
    TTratamentoErros::TratarErro(std::runtime_error("abc"));
    EXPECT_EQ(messageFileEntries().last(), "[ERRO] abc");
}

TEST_F(TratamentoErrosTest, MessagesByKind)
{
    // teErro and teCritico look the same on screen; the word in the file is what separates them.
    const struct Case {
        TTipoErro kind;
        QString fileKind;
        QString title;
        QMessageBox::Icon icon;
    } cases[] = {
        {TTipoErro::teInfo, "INFO", "Informação", QMessageBox::Information},
        {TTipoErro::teAviso, "AVISO", "Aviso", QMessageBox::Warning},
        {TTipoErro::teErro, "ERRO", "Erro", QMessageBox::Critical},
        {TTipoErro::teCritico, "CRÍTICO", "Erro", QMessageBox::Critical},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fileKind.toStdString());
        zorv::test::removeMessageFile();
        // No row expects NoIcon, so the comparison below fails if the inspection did not run.
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        // The icon is read while the box is open, then Esc closes it. The cast relies on the
        // dialog being a QMessageBox.
        script.then(
            answer::inspect([&](QDialog& d) { icon = static_cast<QMessageBox&>(d).icon(); }, answer::key(Qt::Key_Escape)));
        TTratamentoErros::TratarErroPersonalizado(QStringLiteral("T"), QStringLiteral("C"), c.kind);
        EXPECT_EQ(script.last().title, c.title);
        EXPECT_EQ(icon, c.icon);
        EXPECT_TRUE(script.last().texts.contains("T"));
        // Writes to the file without a box, so no reply is queued. For teAviso the file then holds
        // "[AVISO] C: T" and "[AVISO] sem contexto".
        TTratamentoErros::LogarErro(QStringLiteral("sem contexto"), c.kind);
        EXPECT_EQ(messageFileEntries(), QStringList({"[" + c.fileKind + "] C: T", "[" + c.fileKind + "] sem contexto"}));
    }
}

TEST_F(TratamentoErrosTest, ConfirmarAcaoAnswersYesOrNoAndRecordsIt)
{
    const struct Case {
        const char* name;
        zorv::ui::ModalAnswer reply;
        bool expected;
    } cases[] = {
        {"Enter (Yes is the default)", answer::key(Qt::Key_Return), true},
        {"Yes", answer::button(QMessageBox::Yes), true},
        {"No", answer::button(QMessageBox::No), false},
        {"Esc", answer::key(Qt::Key_Escape), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        zorv::test::removeMessageFile();
        script.then(c.reply);
        // The second argument shows up neither in the title nor in the recorded line. Esc counts
        // as No.
        EXPECT_EQ(TTratamentoErros::ConfirmarAcao(QStringLiteral("Sair?"), QStringLiteral("não aparece")), c.expected);
        EXPECT_EQ(script.last().title, "Confirmação");
        EXPECT_EQ(messageFileEntries(),
                  QStringList({QString("[INFO] Confirmação solicitada: Sair? - Resposta: ") + (c.expected ? "True" : "False")}));
    }
    zorv::test::removeMessageFile();
    // The box itself fails here. ConfirmarAcao does not pass the exception on: it answers No, so
    // the action is not taken, and the error line replaces the usual [INFO] line.
    script.then(answer::fail("sem tela"));
    EXPECT_FALSE(TTratamentoErros::ConfirmarAcao(QStringLiteral("Sair?")));
    EXPECT_EQ(messageFileEntries(), QStringList({"[ERRO] Erro ao mostrar confirmação: sem tela"}));
}

} // namespace
