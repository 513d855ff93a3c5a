#pragma once
// Work that waits (the network, a device, a long loop) run off the screen's thread under the
// wait window FrmStatus, which shows what the work tells: its texts and its progress.
//
//   EsperarForaDaTela(this, QStringLiteral("Processo em andamento..."), QStringLiteral("Lendo..."),
//       [&](zorv::ui::WorkStatus& s) { lidos = regra.Executar(c, [&s](qint64 f, qint64 t) { s.progress(f, t); }); });
#include "platform/ui/WorkerRun.h"

#include <QString>

#include <functional>

class QWidget;

// Runs aTrabalho with zorv::ui::runOffScreenThread on aJanela's window (its keys held
// meanwhile) under the wait window opened with aTitulo and aTexto (TSistemaMensagens::
// MsgEsperar): the texts the work reports replace aTexto, its progress fills the window's bar.
// The wait window is closed before the call returns; what the work throws is raised again
// here. The work must not touch widgets nor the program's connection (it opens its own).
void EsperarForaDaTela(QWidget* aJanela, const QString& aTitulo, const QString& aTexto,
                       const std::function<void(zorv::ui::WorkStatus&)>& aTrabalho);
