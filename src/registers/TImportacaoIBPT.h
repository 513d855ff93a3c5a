#pragma once
// The work behind the IBPT windows, without widgets: replacing CAD_IBPT with the lines of an
// IBPT table file, and adding to CAD_NCM the codes of CAD_IBPT it lacks.
//
// Each runs in one transaction of the connection it is given: a failure rolls back and
// leaves the tables as they were, and the error goes up to the caller. The windows run
// them in a worker on a connection of its own (the shared one stays with the screen).
#include "platform/db/Connection.h"
#include "platform/fiscal/IbptTable.h"

#include <functional>

namespace TImportacaoIBPT {

// The code of the row every import writes first ("DIVERSOS").
inline constexpr const char* IdSentinela = "00000000";

// Called with (done, total) as the work advances (every 100 lines of an import, every 50
// rows of the NCM fill, and at the end).
using Progresso = std::function<void(qint64 AFeitos, qint64 ATotal)>;

// Deletes CAD_IBPT, writes the sentinel and the first line of each 8-character code, in
// file order. Returns the rows written without the sentinel. A file with no 8-character
// code is refused (zorv::InvalidOperation) and CAD_IBPT keeps its rows.
qint64 Importar(zorv::db::Connection& AConexao, const zorv::fiscal::IbptTable& ATabela, const Progresso& AProgresso = {});

// Rows of CAD_IBPT without the sentinel.
qint64 ContarLinhas(zorv::db::Connection& AConexao);

// Adds a CAD_NCM row (ATIVO "SIM", INDESCALA "NAO") for every CAD_IBPT code (sentinel left
// out) that CAD_NCM lacks. Returns the CAD_IBPT rows read.
qint64 CadastrarNCMs(zorv::db::Connection& AConexao, const Progresso& AProgresso = {});

} // namespace TImportacaoIBPT
