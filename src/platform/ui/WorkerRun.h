#pragma once
// Work that may wait (the network, a device) run off the screen's thread.
//
//   zorv::ui::runOffScreenThread(janela, [&] { resultado = servico.Consultar(numero); });
//
// The work runs on a thread of its own while the screen's thread goes on painting; meanwhile
// the window's keys, clicks and closing are swallowed and the cursor is busy. The call returns
// when the work has ended; an exception of the work is raised again on the caller's thread.
// The work must not touch widgets, nor the database connection of the screen's thread.
//
// Work that tells how it goes takes a WorkStatus and is given a display:
//
//   zorv::ui::runOffScreenThread(janela, {.text = mostrarTexto, .progress = mostrarBarra},
//       [&](zorv::ui::WorkStatus& s) { regra.Executar(c, [&s](qint64 f, qint64 t) { s.progress(f, t); }); });
#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>

class QWidget;

namespace zorv::ui {

// Where the screen's thread shows what the work tells: a status text, and how far it has got
// (done of total). Either may be empty. Called on the screen's thread only.
struct WorkDisplay {
    std::function<void(const QString&)> text;
    std::function<void(qint64 done, qint64 total)> progress;
};

// What the work tells the screen while it runs; called from the work's thread. Reports are
// carried to the screen's thread, where the display gets the latest of each: a loop reporting
// every row costs the screen one update per painting, not one per row. The last report is
// shown before runOffScreenThread returns.
class WorkStatus {
public:
    void text(const QString& status);
    void progress(qint64 done, qint64 total);

    struct State;
    explicit WorkStatus(std::shared_ptr<State> state) : m_state(std::move(state)) {}

private:
    std::shared_ptr<State> m_state;
};

void runOffScreenThread(QWidget* window, const std::function<void()>& work);
void runOffScreenThread(QWidget* window, const WorkDisplay& display, const std::function<void(WorkStatus&)>& work);

// For work that reports through signals (a worker object): swallows the window's keys, clicks
// and closing, with the busy cursor, from blockInput(window, true) to blockInput(window, false)
// or the window's end. Connect it to the worker's busy signal, so the key that started the
// work cannot start it again while it runs:
//   connect(worker, &SefazWorker::busyChanged, this, [this](bool b) { zorv::ui::blockInput(this, b); });
void blockInput(QWidget* window, bool blocked);
bool inputBlocked(const QWidget* window);

} // namespace zorv::ui
