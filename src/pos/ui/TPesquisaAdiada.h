#pragma once
// A search run once the typing pauses: each change of the text restarts the wait, so a word
// typed or a code scanned runs one search, not one per character. Agora runs it at once (a
// key that asks for it, the window shown) and drops the one waiting.
#include <QObject>

#include <functional>

class QTimer;

class TPesquisaAdiada : public QObject {
    Q_OBJECT
public:
    // The pause after the last change.
    static constexpr int PausaMs = 250;

    TPesquisaAdiada(QObject* parent, std::function<void()> aPesquisa);

    void Reiniciar(); // the text changed
    void Agora(); // run now
    void AgoraSePendente(); // run now only when a change waits for it
    bool Pendente() const;
    int Execucoes() const { return FExecucoes; }

private:
    QTimer* FTimer;
    std::function<void()> FPesquisa;
    int FExecucoes = 0;
};
