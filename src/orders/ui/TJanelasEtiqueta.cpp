/*
 * Routes the label windows' notices through Mensagem, which takes its title from the window passed
 * in; that pointer must not be null. Permission refusals leave AErro false, so they appear as
 * information, not as errors.
 */
#include "TJanelasEtiqueta.h"

#include "foundation/ui/TfrmUniversal.h"
#include "platform/ui/Modal.h"

void TJanelasEtiqueta::AvisarSemAcesso(QWidget* AJanela)
{
    Mensagem(AJanela, QStringLiteral("Você não tem permissão para acessar esta tela."));
}

void TJanelasEtiqueta::Mensagem(QWidget* AJanela, const QString& ATexto, bool AErro)
{
    zorv::ui::messageBox(AErro ? QMessageBox::Critical : QMessageBox::Information, AJanela->windowTitle(), ATexto,
                         QMessageBox::Ok, QMessageBox::NoButton, AJanela);
}

bool TJanelasEtiqueta::Permitido(QWidget* AJanela, bool APode, const QString& AAcao)
{
    if (!APode) Mensagem(AJanela, QStringLiteral("Você não tem permissão para %1.").arg(AAcao));
    return APode;
}
