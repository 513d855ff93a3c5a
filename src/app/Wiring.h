#pragma once
// Connects the main window to the subsystems above the foundation.
class QObject;

namespace zorv::app {
void registrarModulos();

// SIGTERM, SIGINT and SIGHUP end the program in order, whatever window or dialog is open: the
// session closed (ONLINE back to 'NAO'), the database detached, the log queue written, exit
// status 0. The signals must have been blocked first (zorv::blockTerminationSignals, at the
// start of main()). The watcher lives as long as `parent`.
void encerrarAoReceberSinais(QObject* parent);
} // namespace zorv::app
