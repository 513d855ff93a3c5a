#pragma once
// What the three label windows share: the gate of their rights when first shown, and their
// plain message boxes (an OK button, titled with the window's caption).
#include <QString>

class QWidget;
class TfrmUniversal;

class TJanelasEtiqueta {
public:
    TJanelasEtiqueta() = delete;

    // Without the right to see the window: the message once, then the window closes (after its
    // showing ends). `AJaNegado` keeps it from saying so twice.
    static void VerificarAcesso(TfrmUniversal* AJanela, bool& AJaNegado);
    static void Mensagem(QWidget* AJanela, const QString& ATexto, bool AErro = false);
    // APode, after saying "Você não tem permissão para <AAcao>." when it is false.
    static bool Permitido(QWidget* AJanela, bool APode, const QString& AAcao);
};
