#pragma once
// The older, smaller error treatment: records to the same daily message file as
// TSistemaMensagens and shows the standard message box. Used by the sessions and by the
// shared routines' SQL error logging. No method lets its own failures out.
#include <QString>

#include <exception>

enum class TTipoErro { teInfo, teAviso, teErro, teCritico };

class TTratamentoErros {
public:
    // Appends "[time] [kind] text" to today's message file.
    static void LogarErro(const QString& AMensagem, TTipoErro ATipo);
    // Records "context: message" and shows a plain text for the exception.
    static void TratarErro(const std::exception& AErro, const QString& AContexto = {});
    // Makes the foundation's rules, which show nothing, tell the user through the boxes: log
    // files that cannot be written (a warning, once per run) and a session that fails to load
    // (TratarErro). The program calls it at start-up.
    static void InstalarNasRegras();
    static void TratarErroPersonalizado(const QString& AMensagem, const QString& AContexto, TTipoErro ATipo);
    static void MostrarMensagem(const QString& AMensagem, TTipoErro ATipo);
    // The standard Yes/No box (the title is not shown); true on Yes.
    static bool ConfirmarAcao(const QString& AMensagem, const QString& ATitulo = {});

    // The text TratarErro shows for an exception: the message of a refusal raised by the
    // program's own rules whole; for the database layer, an internal failure or a foreign
    // exception, a plain text chosen by its class or by words of its message.
    static QString TextoErro(const std::exception& AErro);
    static QString NomeTipo(TTipoErro ATipo);
};
