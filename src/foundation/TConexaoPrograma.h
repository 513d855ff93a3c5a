#pragma once
// The program's connection (dmConexao->DBConexao), the one the windows and the session's
// adapters run their rules on.
#include "platform/db/Connection.h"

namespace programa {
// Throws InvalidOperation when the connection module has not been created.
zorv::db::Connection& conexao();
} // namespace programa
