#pragma once
// What the three label windows share: the message of their rights' gate when first shown, and their
// plain message boxes (an OK button, titled with the window's caption).
#include <QString>

class QWidget;
class TfrmUniversal;

class TJanelasEtiqueta {
public:
    TJanelasEtiqueta() = delete;

    // The message of a window the operator may not see (TfrmUniversal::AvisarSemAcesso).
    static void AvisarSemAcesso(QWidget* AJanela);
    static void Mensagem(QWidget* AJanela, const QString& ATexto, bool AErro = false);
    // APode, after saying "Você não tem permissão para <AAcao>." when it is false.
    static bool Permitido(QWidget* AJanela, bool APode, const QString& AAcao);
};
