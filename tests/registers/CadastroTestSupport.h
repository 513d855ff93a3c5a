#pragma once
// What the register window tests share: a fresh database with one company (city Natal/RN), the
// program's connection, log and sessions with the administrator logged in, a script that
// answers every dialog, and the look-up services pointed at the local stand-in.
#include "BancoAtualizado.h"
#include "LookupStandIn.h"
#include "foundation/TGerenciadorLog.h"
#include "foundation/TSessaoEmpresa.h"
#include "foundation/TSessaoUsuario.h"
#include "foundation/TdmConexao.h"
#include "foundation/ui/TfrmUniversal.h"
#include "platform/ui/Modal.h"
#include "platform/ui/Widgets.h"
#include "registers/TCEPService.h"
#include "registers/TCNPJService.h"
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

namespace zorv::test {

// Frees a window as the program does: closed (hidden) first, so the focus leaves its fields
// while the window is whole, then deleted.
inline void apagar(QWidget* w)
{
    if (!w) return;
    ui::releaseBeforeDelete(w);
    delete w;
}

class CadastroTest : public DatabaseAtualTest {
protected:
    void SetUp() override
    {
        // A database as the program leaves it at start-up: every update applied.
        DatabaseAtualTest::SetUp();
        conn.execute(
            QStringLiteral("INSERT INTO CONFIG_EMPRESAS (EMPRESA, RAZAO_SOCIAL, CNPJ, END_IDCIDADE, END_CIDADE, "
                           "END_IDUF, END_UF) VALUES (1, 'LOJA MODELO', '11.222.333/0001-81', 2408102, 'NATAL', 24, 'RN')"));
        dm = std::make_unique<TdmConexao>();
        dm->DBConexao.open(params);
        dmConexao = dm.get();
        TGerenciadorLog::DefinirConexao(&dm->DBConexao);
        CriarSessaoUsuario();
        CriarSessaoEmpresa();
        ASSERT_TRUE(SessaoUsuario->IniciarSessao(1, QStringLiteral("ADMINISTRADOR"), QStringLiteral("ADMIN")));
        ASSERT_TRUE(SessaoEmpresa->DefinirEmpresaAtiva(1));
        TCEPService::GetInstance()->DefinirURL(servicos.url(LookupStandIn::Service::ViaCep), 3000);
        auto& p = TCNPJService::GetInstance()->Provedores();
        p.setUrl(net::CnpjProvider::ReceitaWS, servicos.url(LookupStandIn::Service::ReceitaWS));
        p.setUrl(net::CnpjProvider::BrasilAPI, servicos.url(LookupStandIn::Service::BrasilAPI));
        p.setUrl(net::CnpjProvider::MinhaReceita, servicos.url(LookupStandIn::Service::MinhaReceita));
        p.setTimeoutMs(3000);
    }
    void TearDown() override
    {
        for (auto& j : janelas) apagar(j.data());
        TCEPService::ReleaseInstance();
        TCNPJService::ReleaseInstance();
        LiberarSessaoEmpresa();
        LiberarSessaoUsuario();
        TGerenciadorLog::FlushLogs();
        TGerenciadorLog::DefinirConexao(nullptr);
        dmConexao = nullptr;
        dm.reset();
        DatabaseAtualTest::TearDown();
    }
    template <class T>
    T* abrir()
    {
        auto* w = TfrmUniversal::Criar<T>();
        janelas << w;
        w->show();
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        return w;
    }
    // The texts of every box shown since the last call.
    QStringList mostradas()
    {
        QStringList out;
        for (const auto& s : script.shown()) out << s.texts.join(u' ');
        script.clear();
        return out;
    }
    static bool contem(const QStringList& textos, const QString& procurado)
    {
        for (const QString& t : textos)
            if (t.contains(procurado)) return true;
        return false;
    }
    static void digitar(QLineEdit* e, const QString& texto)
    {
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, texto);
    }
    int contar(const QString& sql) { return conn.scalar(sql).toInt(); }

    // Every update script applied (slower), for tests that read the views they create.
    ui::ModalScript script;
    LookupStandIn servicos;
    std::unique_ptr<TdmConexao> dm;
    QList<QPointer<QWidget>> janelas;
};

} // namespace zorv::test
