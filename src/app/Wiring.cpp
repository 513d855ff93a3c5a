#include "Wiring.h"

#include "finance/TdmDashboard.h"
#include "finance/ui/TFrmCaixa.h"
#include "finance/ui/TFrmCarneImprimir.h"
#include "finance/ui/TFrmCofre.h"
#include "finance/ui/TFrmControleCartao.h"
#include "finance/ui/TFrmDashboard.h"
#include "finance/ui/TFrmDemonstrativos.h"
#include "finance/ui/TFrmMovimentacoesBancarias.h"
#include "finance/ui/TFrmRelCtaReceber.h"
#include "finance/ui/TFrmTitulos.h"
#include "foundation/TGerenciadorLog.h"
#include "foundation/TSessaoEmpresa.h"
#include "foundation/TSessaoUsuario.h"
#include "foundation/TdmConexao.h"
#include "foundation/ui/TFrmAtualiza.h"
#include "foundation/ui/TFrmServidorSistema.h"
#include "foundation/ui/TSistemaMensagens.h"
#include "foundation/ui/TfrmBackup.h"
#include "foundation/ui/TfrmPrincipal.h"
#include "invoices/TdmNFe.h"
#include "invoices/ui/TFrmCadNFe.h"
#include "invoices/ui/TFrmNFeCC.h"
#include "invoices/ui/TFrmNFeCancelar.h"
#include "invoices/ui/TFrmNFeInutilizar.h"
#include "invoices/ui/TFrmNfeEntrada.h"
#include "invoices/ui/TFrmNotaFiscal.h"
#include "orders/ui/TFrmEtiquetaCaixa.h"
#include "orders/ui/TFrmEtiquetas.h"
#include "orders/ui/TFrmPedidoVendas.h"
#include "platform/core/TerminationSignals.h"
#include "platform/db/Engine.h"
#include "platform/ui/TokenDialogs.h"
#include "pos/ui/TFrmFechamentoCaixa.h"
#include "pos/ui/TFrmManutencaoNFCe.h"
#include "pos/ui/TFrmPDV.h"
#include "pos/ui/TFrmSangria.h"
#include "pos/ui/TfrmAberturaCaixa.h"
#include "registers/TConfiguracaoEmpresa.h"
#include "registers/ui/TFrmAtualizarIBPT.h"
#include "registers/ui/TFrmBalancoEstoque.h"
#include "registers/ui/TFrmCadClientes.h"
#include "registers/ui/TFrmCadColaborador.h"
#include "registers/ui/TFrmCadContaCorrente.h"
#include "registers/ui/TFrmCadEmpresa.h"
#include "registers/ui/TFrmCadFormaPagto.h"
#include "registers/ui/TFrmCadFornecedor.h"
#include "registers/ui/TFrmCadGrupos.h"
#include "registers/ui/TFrmCadPlanoContas.h"
#include "registers/ui/TFrmCadProdutos.h"
#include "registers/ui/TFrmCadTabelaNCM.h"
#include "registers/ui/TFrmCadTabelaPreco.h"
#include "registers/ui/TFrmCadTransportadora.h"
#include "registers/ui/TFrmCadUsuario.h"
#include "registers/ui/TFrmConfigEmpresa.h"
#include "registers/ui/TFrmReformaTributariaNCM.h"
#include "registers/ui/TFrmcClassTrib.h"
#include "registers/ui/TfrmCadBancos.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace zorv::app {

void registrarModulos()
{
    TModulosPrincipal& m = TfrmPrincipal::Modulos();
    // The PIN of an A3 certificate is asked in a masked box, once per program run.
    zorv::ui::installTokenPinPrompt();
    m.CriarDmNFe = [](QObject* owner) {
        auto* dm = new TdmNFe(owner);
        // The engine's activity in the wait window "Enviando NF-e"; idle closes it.
        dm->AoProgresso = [](const QString& aTexto) {
            if (aTexto.isEmpty())
                TSistemaMensagens::MsgEsperar(QString(), QString(), false);
            else
                TSistemaMensagens::MsgEsperar(QStringLiteral("Enviando NF-e"), aTexto, true);
        };
        return dm;
    };
    m.CriarDmDashboard = [](QObject* owner) { return new TdmDashboard(owner); };
    m.CriarFrmDashboard = [](QWidget* parent) { return new TFrmDashboard(parent); };
    m.CadastrarEmpresa = [] { return TFrmCadEmpresa::CadastrarPrimeiraEmpresa(); };
    // The NF-e list opens the entry window and the three event dialogs.
    m.EditarNFe = &TFrmCadNFe::Editar;
    m.CancelarNFe = &TFrmNFeCancelar::Executar;
    m.CartaCorrecaoNFe = &TFrmNFeCC::Executar;
    m.InutilizarNFe = &TFrmNFeInutilizar::Executar;
    // The cash window opens the point of sale's register dialogs.
    m.Dialogos[QStringLiteral("TfrmAberturaCaixa")] = [](QWidget* parent) { return TfrmAberturaCaixa::Executar(parent); };
    m.Dialogos[QStringLiteral("TFrmFechamentoCaixa")] = [](QWidget* parent) { return TFrmFechamentoCaixa::Executar(parent); };
    m.Dialogos[QStringLiteral("TFrmSangria")] = [](QWidget* parent) { return TFrmSangria::Executar(parent); };
    m.Dialogos[QStringLiteral("TFrmSuprimento")] = [](QWidget* parent) { return TFrmSuprimento::Executar(parent); };
    // The supplier NF-e window registers a product from an item through the product register's
    // import mode.
    TFrmNfeEntrada::CadastroProduto() = [](const std::function<void(zorv::db::Dataset&)>& preencher, QWidget* parent) {
        TProdutoInfo info;
        if (const auto r = TFrmCadProdutos::CadastrarProdutoDaNota(preencher, parent))
            info = {r->Codigo, r->Referencia, r->PrecoVenda, r->MargemLucro, true};
        return info;
    };
    // The company settings saved: the NF-e module takes the new certificate and mail settings.
    TConfiguracaoEmpresa::AoSalvarEmpresa = [](const TContextoOperacao& contexto) {
        if (dmNFe) dmNFe->SetCertificados(contexto);
    };

    // The windows the main window's actions open (foundation/TAcaoPrincipal.cpp says which
    // action opens which class). Registering a window here enables its action, its menu item
    // and its tool-bar button; update the list of enabled actions in
    // tests/app/AcoesPrincipalTest.cpp with it. Every window checks its rights: it gives itself
    // a form code in FormCreate, its action names the same code, and a schema version adds the
    // code's FORMULARIO row (tests/app/DireitosJanelasTest.cpp walks this list).
    m.RegistrarJanela<TFrmPDV>();
    m.RegistrarJanela<TFrmNotaFiscal>();
    m.RegistrarJanela<TFrmManutencaoNFCe>();
    m.RegistrarJanela<TFrmPedidoVendas>();
    m.RegistrarJanela<TFrmNfeEntrada>();
    m.RegistrarJanela<TFrmCadTabelaPreco>();
    m.RegistrarJanela<TFrmCadClientes>();
    m.RegistrarJanela<TFrmCadFornecedor>();
    m.RegistrarJanela<TFrmCadProdutos>();
    m.RegistrarJanela<TFrmCadColaborador>();
    m.RegistrarJanela<TFrmCadTransportadora>();
    m.RegistrarJanela<TfrmCadBancos>();
    m.RegistrarJanela<TFrmCadFormaPagto>();
    m.RegistrarJanela<TFrmCadContaCorrente>();
    m.RegistrarJanela<TFrmCadPlanoContas>();
    m.RegistrarJanela<TFrmCadGrupos>();
    m.RegistrarJanela<TFrmCadSubGrupo>();
    m.RegistrarJanela<TFrmCadTabelaNCM>();
    m.RegistrarJanela<TFrmAtualizarIBPT>();
    m.RegistrarJanela<TFrmBalancoEstoque>();
    m.RegistrarJanela<TFrmcClassTrib>();
    m.RegistrarJanela<TFrmReformaTributariaNCM>();
    m.RegistrarJanela<TFrmConfigEmpresa>();
    m.RegistrarJanela<TFrmCadUsuario>();
    m.RegistrarJanela<TfrmBackup>();
    m.RegistrarJanela<TFrmServidorSistema>();
    m.RegistrarJanela<TFrmAtualiza>();
    m.RegistrarJanela<TFrmEtiquetas>();
    m.RegistrarJanela<TFrmEtiquetaCaixa>();
    m.RegistrarJanela<TFrmMovimentacoesBancarias>();
    m.RegistrarJanela<TFrmCofre>();
    m.RegistrarJanela<TFrmCaixa>();
    m.RegistrarJanela<TFrmContaReceber>();
    m.RegistrarJanela<TFrmRelCtaReceber>();
    m.RegistrarJanela<TFrmCarneImprimir>();
    m.RegistrarJanela<TFrmContaPagar>();
    m.RegistrarJanela<TFrmControleCartao>();
    m.RegistrarJanela<TFrmDemonstrativos>();
}

namespace {

void encerrarPorSinal(int sinal)
{
    static bool encerrando = false;
    if (encerrando) return;
    encerrando = true;
    const auto passo = [](const auto& fn) {
        try {
            fn();
        } catch (...) {}
    };
    passo([&] {
        TGerenciadorLog::LogarSistema(0, QStringLiteral("SISTEMA"), QStringLiteral("SINAL"), QStringLiteral("ENCERRAMENTO"),
                                      QStringLiteral("Sinal %1 (%2) recebido: encerrando o sistema")
                                          .arg(sinal)
                                          .arg(QString::fromLocal8Bit(strsignal(sinal))),
                                      TNivelLog::nlInfo);
    });
    if (frmPrincipal) {
        passo([] { frmPrincipal->EncerrarPorSinal(); });
    } else {
        // Before the main window exists (splash, update) or after it is gone.
        passo([] {
            if (SessaoUsuario && SessaoUsuario->EstaLogado()) SessaoUsuario->EncerrarSessao();
        });
        passo([] {
            if (dmConexao) dmConexao->Desconectar();
        });
    }
    passo([] { TGerenciadorLog::FlushLogs(); });
    zorv::db::shutdownEngine();
    std::fflush(nullptr);
    // The windows and dialogs still open have nothing left to save: end here, whatever loop
    // is running.
    ::_exit(0);
}

} // namespace

void encerrarAoReceberSinais(QObject* parent)
{
    auto* sinais = new zorv::TerminationSignals(parent);
    QObject::connect(sinais, &zorv::TerminationSignals::received, sinais, &encerrarPorSinal);
}

} // namespace zorv::app
