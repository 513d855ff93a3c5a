#pragma once
// What the point of sale's windows take from the program's session for its rules (which take
// their context as arguments), and the receipt preview of a non-fiscal sale.
#include "pos/TCaixaSessao.h"
#include "pos/TTextosPDV.h"

namespace zorv::db {
class Connection;
} // namespace zorv::db

// The logged-in user, the session's company and its current terminal (the connection module's
// terminal name when the session has none), its log lines going to the program's log.
TContextoCaixa ContextoCaixaDaSessao();

// Shows the receipt of sale aCodigoVenda (TTextosPDV::CupomNaoFiscal) in the receipt preview,
// which prints it on the terminal's receipt printer or a page printer (a printer that fails
// says so there; the receipt can be printed again). For the sale in progress
// (aVendaEmAndamento) the sale is then concluded as a non-fiscal sale: STATUS "FATURADO",
// NFE_TRANSMITIDO "NAO"; a reprint changes no row.
void MostrarCupom(zorv::db::Connection& aConexao, int aCodigoVenda, const TTextosPDV::TContexto& aContexto,
                  bool aVendaEmAndamento);
