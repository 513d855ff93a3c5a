#pragma once
// Connects the main window to the subsystems above the foundation.
namespace zorv::app {
void registrarModulos();
}
