#pragma once
// The check of a database after an update that was stopped in the middle (the program killed,
// the computer switched off): the engine's online validation, run while other terminals may be
// attached, and what to tell the shop when it finds damage.
#include "platform/db/Connection.h"

#include <QString>

struct TResultadoVerificacao {
    bool Executada = false; // the validation ran to its end
    int Erros = 0;
    int Avisos = 0;
    QString Relatorio; // the file holding the engine's report (empty when not written)
    QString Mensagem; // for the shop: empty when the database is whole
    bool Danificado() const { return Executada && Erros > 0; }
};

namespace TVerificacaoBanco {

// The marker file of the update for this database on this computer (a name per engine and
// database, under the data root): it exists while an update applies versions.
QString MarcadorAtualizacao(const zorv::db::ConnectionParams& AParams);

// Validates the database of `AParams` and writes the engine's report under `APastaRelatorio`
// ("verificacao-banco-<moment>.txt"). Never throws: a validation that cannot run says so in
// Mensagem.
TResultadoVerificacao VerificarAposInterrupcao(const zorv::db::ConnectionParams& AParams, const QString& APastaRelatorio);

} // namespace TVerificacaoBanco
