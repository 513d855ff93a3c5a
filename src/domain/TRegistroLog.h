#pragma once
// What a rule asks the system's log to record. The rules take a TRegistrarLog among their
// context and call it; the program points it at its log (foundation/TGerenciadorLog, which
// writes the daily files and LOG_SISTEMA), tests and tools at anything or nothing. An empty
// one records nothing.
#include <QString>

#include <functional>

enum class TNivelLog { nlInfo = 0, nlWarn = 1, nlError = 2, nlDebug = 3, nlCritico = 4 };

// One line of the system's log (LogarSistema's arguments).
struct TEventoLog {
    int Usuario = 0;
    QString Modulo;
    QString Formulario;
    QString Acao;
    QString Detalhes;
    TNivelLog Nivel = TNivelLog::nlInfo;
};

using TRegistrarLog = std::function<void(const TEventoLog&)>;
