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

} // namespace zorv::ui
