// The main window's one-shot update check, run by Timer2 about two seconds after the first
// showing: the manifest fetched and its signature checked, the versions compared, and on the
// operator's yes the updater started and the program closed. Without a connection it only logs.
#include "TEsperaTela.h"
#include "TFrmAtualiza.h"
#include "TSistemaMensagens.h"
#include "TfrmPrincipal.h"
#include "foundation/TGerenciadorLog.h"
#include "platform/core/Exceptions.h"
#include "platform/ui/Modal.h"
#include "platform/ui/WorkerRun.h"

#include <QFile>
#include <QFileInfo>

void TfrmPrincipal::VerificarAtualizacao()
{
    const QString arquivo = atualizacao::ArquivoManifesto();
    bool encerrar = false;
    try {
        // The fetch waits on the network: off the screen's thread, the wait window shown.
        atualizacao::TConsultaManifesto consulta;
        const QString endereco = atualizacao::EnderecoManifesto();
        EsperarForaDaTela(this, QStringLiteral("ATUALIZAÇÃO..."), QStringLiteral("Verificando se tem alguma Atualização..."),
                          [&](zorv::ui::WorkStatus&) { consulta = atualizacao::ConsultarManifesto(endereco, arquivo); });
        // No connection (a shop offline, the address out of reach) is no news for the user at
        // every start: it is logged, and the update dialog says it when asked.
        if (consulta.Situacao == atualizacao::TSituacaoManifesto::FalhaConexao) {
            TGerenciadorLog::LogarSistema(0, QStringLiteral("SISTEMA"), QStringLiteral("ATUALIZACAO"),
                                          QStringLiteral("ATUALIZACAO_SEM_CONEXAO"),
                                          consulta.Mensagem + QStringLiteral(" (") + endereco + u')', TNivelLog::nlWarn);
            return;
        }
        // A manifest that is not the release's is refused and said so; nothing it names is used.
        if (consulta.Situacao != atualizacao::TSituacaoManifesto::Lido) {
            zorv::ui::messageBox(QMessageBox::Warning, QStringLiteral("Zorv"), consulta.Mensagem);
            return;
        }
        const atualizacao::TManifesto& m = consulta.Manifesto;
        // A manifest that is not two lines with a version on the first says nothing to act on.
        if (m.Valido()) {
            const QString atual = ObterVersaoSistema();
            if (VersaoMaior(m.Versao, atual)
                && TSistemaMensagens::Confirmar(QStringLiteral("Atualização do Sistema disponível!\r\n\r\nVersão atual: ") + atual
                                                    + QStringLiteral("\r\n") + QStringLiteral("Nova versão:  ") + m.Versao
                                                    + QStringLiteral("\r\n\r\n") + QStringLiteral("Deseja atualizar agora?"),
                                                QStringLiteral("Confirmação"))) {
                if (QFileInfo(atualizacao::CaminhoAtualizador()).isFile()) {
                    atualizacao::IniciarAtualizador(m.URL);
                    encerrar = true;
                } else {
                    TSistemaMensagens::Avisar(QStringLiteral("%1 não encontrado!").arg(atualizacao::NomeAtualizador()));
                }
            }
        }
    } catch (const std::exception& e) {
        zorv::ui::messageBox(QMessageBox::Information, QStringLiteral("Zorv"),
                             QStringLiteral("Erro ao verificar atualizações: ") + zorv::messageOf(e));
    }
    if (QFileInfo::exists(arquivo)) QFile::remove(arquivo);
    if (encerrar) ForcarFechamento();
}
