/*
 * Delays a callback with a single-shot timer: Reiniciar starts the wait over, and the timeout and
 * direct calls both run the callback through Agora, which counts the runs.
 */
#include "pos/ui/TPesquisaAdiada.h"

#include "foundation/ui/TSistemaMensagens.h"

#include <QTimer>

TPesquisaAdiada::TPesquisaAdiada(QObject* parent, std::function<void()> aPesquisa)
    : QObject(parent), FTimer(new QTimer(this)), FPesquisa(std::move(aPesquisa))
{
    FTimer->setSingleShot(true);
    FTimer->setInterval(PausaMs);
    connect(FTimer, &QTimer::timeout, this, [this] { Agora(); });
}

void TPesquisaAdiada::Reiniciar()
{
    FTimer->start();
}

void TPesquisaAdiada::Agora()
{
    // Stopped first, so a search asked for at once is not repeated by the pending timeout.
    FTimer->stop();
    ++FExecucoes;
    try {
        FPesquisa();
    } catch (const std::exception& e) {
        // A search that failed (the database) is told in the standard error box.
        TSistemaMensagens::TratarErro(e, QStringLiteral("Pesquisa"));
    }
}

void TPesquisaAdiada::AgoraSePendente()
{
    if (Pendente()) Agora();
}

bool TPesquisaAdiada::Pendente() const
{
    return FTimer->isActive();
}
