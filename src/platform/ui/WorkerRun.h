#pragma once
// Work that may wait (the network, a device) run off the screen's thread.
//
//   zorv::ui::runOffScreenThread(janela, [&] { resultado = servico.Consultar(numero); });
//
// The work runs on a thread of its own while the screen's thread goes on painting; meanwhile
// the window's keys, clicks and closing are swallowed and the cursor is busy. The call returns
// when the work has ended; an exception of the work is raised again on the caller's thread.
// The work must not touch widgets, nor the database connection of the screen's thread.
#include <functional>

class QWidget;

namespace zorv::ui {

void runOffScreenThread(QWidget* window, const std::function<void()>& work);

// For work that reports through signals (a worker object): swallows the window's keys, clicks
// and closing, with the busy cursor, from blockInput(window, true) to blockInput(window, false)
// or the window's end. Connect it to the worker's busy signal, so the key that started the
// work cannot start it again while it runs:
//   connect(worker, &SefazWorker::busyChanged, this, [this](bool b) { zorv::ui::blockInput(this, b); });
void blockInput(QWidget* window, bool blocked);
bool inputBlocked(const QWidget* window);

} // namespace zorv::ui
