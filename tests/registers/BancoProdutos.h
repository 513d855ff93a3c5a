#pragma once
// The product registers' tests work on a database brought to the program's schema version
// (the stock and tax-reform columns of CAD_PRODUTOS come from the update scripts). The tests of
// rules (built with ZORV_TEST_WITHOUT_WIDGETS) get it without the boxes' script: a rule shows none.
#include "BancoAtualizado.h"
#include "foundation/TGerenciadorLog.h"
#include "foundation/TSessaoUsuario.h"
#include "foundation/TdmConexao.h"
#include <gtest/gtest.h>
#ifndef ZORV_TEST_WITHOUT_WIDGETS
#include "platform/ui/Modal.h"
#endif

namespace zorv::test {

// The program's connection and the administrator's session over an updated database.
class ProdutosTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        params = bancoAtualizado();
        conn.open(params);
        dm = std::make_unique<TdmConexao>();
        dm->DBConexao.open(params);
        dmConexao = dm.get();
        TGerenciadorLog::DefinirConexao(&dm->DBConexao);
        CriarSessaoUsuario();
        ASSERT_TRUE(SessaoUsuario->IniciarSessao(1, QStringLiteral("ADMINISTRADOR"), QStringLiteral("ADMIN")));
    }
    void TearDown() override
    {
        LiberarSessaoUsuario();
        TGerenciadorLog::FlushLogs();
        TGerenciadorLog::DefinirConexao(nullptr);
        dmConexao = nullptr;
        dm.reset();
        conn.close();
    }
#ifndef ZORV_TEST_WITHOUT_WIDGETS
    // The texts of every box shown since the last call, one string per box.
    QStringList mostradas()
    {
        QStringList out;
        for (const auto& s : script.shown()) out << s.texts.join(u' ');
        script.clear();
        return out;
    }
#endif
    int contar(const QString& sql, const db::Params& p = {})
    {
        return conn.scalar(sql, p).toInt();
    }

    db::ConnectionParams params;
    db::Connection conn;
    std::unique_ptr<TdmConexao> dm;
#ifndef ZORV_TEST_WITHOUT_WIDGETS
    ui::ModalScript script;
#endif
};

} // namespace zorv::test
