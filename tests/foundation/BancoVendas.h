#pragma once
// The sale, stock and finance routines' tests through the program's session: the domain's
// database and companies (BancoDominio.h), the program's connection module on a second
// attachment, the terminal CAIXA01 and the administrator's session.
#include "BancoDominio.h"
#include "foundation/TGerenciadorLog.h"
#include "foundation/TSessaoEmpresa.h"
#include "foundation/TSessaoUsuario.h"
#include "foundation/TdmConexao.h"
#include "platform/db/Query.h"
#ifndef ZORV_TEST_WITHOUT_WIDGETS
#include "platform/ui/Modal.h"
#endif
#include <gtest/gtest.h>

namespace zorv::test {

class VendasTest : public DominioTest {
protected:
    void SetUp() override
    {
        DominioTest::SetUp();
        dm = std::make_unique<TdmConexao>();
        dm->DBConexao.open(params);
        dmConexao = dm.get();
        TGerenciadorLog::DefinirConexao(&dm->DBConexao);
        CriarSessaoUsuario();
        ASSERT_TRUE(SessaoUsuario->IniciarSessao(1, QStringLiteral("ADMINISTRADOR"), QStringLiteral("ADMIN")));
        CriarSessaoEmpresa();
        selecionarEmpresa(1);
    }
    void TearDown() override
    {
        LiberarSessaoEmpresa();
        LiberarSessaoUsuario();
        TGerenciadorLog::FlushLogs();
        TGerenciadorLog::DefinirConexao(nullptr);
        dmConexao = nullptr;
        dm.reset();
        DominioTest::TearDown();
    }
    void selecionarEmpresa(int empresa)
    {
        ASSERT_TRUE(SessaoEmpresa->DefinirEmpresaAtiva(empresa));
        if (empresa == 1) SessaoEmpresa->SelecionarTerminal(QStringLiteral("CAIXA01"));
    }
#ifndef ZORV_TEST_WITHOUT_WIDGETS
    // The texts of every box shown since the last call, one string per box (tests with
    // windows only).
    QStringList mostradas()
    {
        QStringList out;
        for (const auto& s : telas.shown()) out << s.texts.join(u' ');
        telas.clear();
        return out;
    }

#endif

    std::unique_ptr<TdmConexao> dm; // the program's connection: conn sees only what it committed
#ifndef ZORV_TEST_WITHOUT_WIDGETS
    ui::ModalScript telas;
#endif
};

} // namespace zorv::test
