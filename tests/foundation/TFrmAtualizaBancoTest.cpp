// The schema update as the start-up runs it: a failure's two messages shown as information
// boxes. (The runner itself: tests/domain/TAtualizacaoBancoTest.cpp.)
#include "foundation/ui/TFrmAtualizaBanco.h"
#include <gtest/gtest.h>

#include "platform/ui/Modal.h"

#include "DbSupport.h"

namespace {

// Brings a database up to version 11, breaks it by dropping a table, then runs the update again
// and checks that the failure appears in exactly two boxes, both carrying the returned message.
class FrmAtualizaBancoTest : public zorv::test::DatabaseTest {};

TEST_F(FrmAtualizaBancoTest, FailureShowsTheTwoInformationBoxes)
{
    TOpcoesAtualizacao ate11;
    ate11.VersaoLimite = 11;
    // An empty handler, so whatever this preparatory run reports through it goes nowhere; the
    // second run passes no options and so uses the default reporting.
    ate11.Mensagem = [](const QString&, const QString&) {};
    ASSERT_TRUE(TFrmAtualizaBanco::Executar(conn, {}, ate11).Sucesso);
    // Stopping at 11 leaves later steps pending; without this table the unrestricted run below
    // must fail.
    conn.execute("DROP TABLE PEDIDOS");
    zorv::ui::ModalScript script;
    // One answer per expected box, queued beforehand because Executar returns only after the boxes
    // are dealt with.
    script.then(zorv::ui::answer::accept()).then(zorv::ui::answer::accept());
    const ResultadoAtualizacao r = TFrmAtualizaBanco::Executar(conn);
    ASSERT_FALSE(r.Sucesso);
    // Fatal on mismatch, since the indexing below needs both entries.
    ASSERT_EQ(script.shown().size(), 2u);
    const auto& primeiro = script.shown()[0];
    const auto& segundo = script.shown()[1];
    EXPECT_TRUE(primeiro.texts.contains(QString::fromUtf8("Erro na atualização"))) << primeiro.texts.join('|').toStdString();
    EXPECT_TRUE(primeiro.texts.contains(r.Mensagem)) << primeiro.texts.join('|').toStdString();
    EXPECT_TRUE(segundo.texts.contains(QStringLiteral("ERRO")));
    EXPECT_TRUE(segundo.texts.contains(QStringLiteral("ERRO: ") + r.Mensagem)) << segundo.texts.join('|').toStdString();
}

} // namespace
