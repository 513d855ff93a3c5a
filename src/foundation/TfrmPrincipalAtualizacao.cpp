// The main window's one-shot update check, run by Timer2 about two seconds after the first
// showing: the manifest fetched, the versions compared, and on the operator's yes the updater
// started and the program closed.
#include "TFrmAtualiza.h"
#include "TSistemaMensagens.h"
#include "TfrmPrincipal.h"
#include "platform/core/Exceptions.h"
#include "platform/ui/Modal.h"

#include <QFile>
#include <QFileInfo>

void TfrmPrincipal::VerificarAtualizacao()
{
    const QString arquivo = atualizacao::ArquivoManifesto();
    if (!BaixarArquivo(atualizacao::EnderecoManifesto(), arquivo)) {
        zorv::ui::messageBox(QMessageBox::Information, QStringLiteral("Zorv"),
                             QStringLiteral("Erro ao verificar atualizações. Verifique sua conexão."));
        return;
    }
    bool encerrar = false;
    try {
        const atualizacao::TManifesto m = atualizacao::LerManifesto(arquivo);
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
