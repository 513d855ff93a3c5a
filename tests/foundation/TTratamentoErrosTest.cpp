#include "foundation/TTratamentoErros.h"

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

template <typename E>
std::shared_ptr<const std::exception> make(const char* message)
{
    return std::make_shared<E>(QString::fromUtf8(message));
}

TEST_F(TratamentoErrosTest, TratarErroRecordsTheMessageAndShowsTheStandardBox)
{
    const QString db = "Erro de conexão com o banco de dados. Verifique a conexão.";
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
             e->setExplanation(QStringLiteral("Não há espaço livre no disco do banco de dados."));
             return std::shared_ptr<const std::exception>(e);
         }(),
         "Não há espaço livre no disco do banco de dados. Libere espaço no disco e tente de novo.\n"
         "Detalhes: I/O error during \"write\" operation"},
        {make<zorv::ConvertError>("x"), "Erro de conversão de dados. Verifique os valores informados."},
        {make<zorv::InOutError>("x"), "Erro de entrada/saída. Verifique permissões de arquivo."},
        {make<zorv::OutOfMemoryError>("x"), "Memória insuficiente. Feche outros programas e tente novamente."},
        {std::make_shared<std::bad_alloc>(), "Memória insuficiente. Feche outros programas e tente novamente."},
        {make<zorv::InvalidOperation>("x"), "Operação inválida. Verifique os dados informados."},
        {make<zorv::ArgumentError>("x"), "Parâmetro inválido. Verifique os dados informados."},
        {make<zorv::Exception>("Lost CONNECTION"), "Erro de conexão com o banco de dados. Verifique a rede."},
        {std::make_shared<std::runtime_error>("sem conexão"), "Erro de conexão com o banco de dados. Verifique a rede."},
        {make<zorv::Exception>("Timeout"), "Tempo limite excedido. Tente novamente."},
        {make<zorv::Exception>("Permissão negada"), "Sem permissão para executar esta operação."},
        {make<zorv::Exception>("abc"), "Erro: abc"},
    };
    for (const auto& c : cases) {
        const QString message = QString::fromUtf8(c.error->what());
        SCOPED_TRACE(message.toStdString());
        zorv::test::removeMessageFile();
        script.then(answer::key(Qt::Key_Return));
        TTratamentoErros::TratarErro(*c.error, QStringLiteral("Login"));
        EXPECT_EQ(script.last().className, "QMessageBox");
        EXPECT_EQ(script.last().title, "Erro");
        EXPECT_TRUE(script.last().texts.contains(c.shown)) << script.last().texts.join('|').toStdString();
        EXPECT_TRUE(script.last().answered);
        EXPECT_EQ(messageFileEntries(), QStringList({"[ERRO] Login: " + message}));
    }
    script.then(answer::accept());
    TTratamentoErros::TratarErro(std::runtime_error("abc"));
    EXPECT_EQ(messageFileEntries().last(), "[ERRO] abc");
}

TEST_F(TratamentoErrosTest, MessagesByKind)
{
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
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        script.then(
            answer::inspect([&](QDialog& d) { icon = static_cast<QMessageBox&>(d).icon(); }, answer::key(Qt::Key_Escape)));
        TTratamentoErros::TratarErroPersonalizado(QStringLiteral("T"), QStringLiteral("C"), c.kind);
        EXPECT_EQ(script.last().title, c.title);
        EXPECT_EQ(icon, c.icon);
        EXPECT_TRUE(script.last().texts.contains("T"));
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
        EXPECT_EQ(TTratamentoErros::ConfirmarAcao(QStringLiteral("Sair?"), QStringLiteral("não aparece")), c.expected);
        EXPECT_EQ(script.last().title, "Confirmação");
        EXPECT_EQ(messageFileEntries(),
                  QStringList({QString("[INFO] Confirmação solicitada: Sair? - Resposta: ") + (c.expected ? "True" : "False")}));
    }
    zorv::test::removeMessageFile();
    script.then(answer::fail("sem tela"));
    EXPECT_FALSE(TTratamentoErros::ConfirmarAcao(QStringLiteral("Sair?")));
    EXPECT_EQ(messageFileEntries(), QStringList({"[ERRO] Erro ao mostrar confirmação: sem tela"}));
}

} // namespace
