/*
 * Puts the label windows' rights checks and message boxes in one place: both checks speak through
 * the same message helper, and the one that gates a window also closes it.
 */
#include "TJanelasEtiqueta.h"

#include "foundation/TfrmUniversal.h"
#include "platform/ui/Modal.h"

void TJanelasEtiqueta::VerificarAcesso(TfrmUniversal* AJanela, bool& AJaNegado)
{
    if (AJaNegado || AJanela->PodeVisualizar()) return;
    AJaNegado = true;
    Mensagem(AJanela, QStringLiteral("Você não tem permissão para acessar esta tela."));
    // Queued, so the close runs from the event loop once the current show handling has returned.
    QMetaObject::invokeMethod(AJanela, &TfrmUniversal::FecharJanela, Qt::QueuedConnection);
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
