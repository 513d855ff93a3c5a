#pragma once
// What the point of sale's windows take from the program's session for its rules (which take
// their context as arguments), and the receipt preview of a non-fiscal sale.
#include "platform/report/Danfce.h"
#include "pos/TCaixaSessao.h"
#include "pos/TTextosPDV.h"

#include <QByteArray>

class QWidget;

namespace zorv::db {
class Connection;
} // namespace zorv::db

// The logged-in user, the session's company and its current terminal (the connection module's
// terminal name when the session has none), its log lines going to the program's log.
TContextoCaixa ContextoCaixaDaSessao();

// The DANFCe of an NFC-e (its nfeProc or signed XML) in the page preview, laid out as aLayout
// (the terminal's page DANFCe), for a terminal with no printer to print it on: from there it
// prints on a page printer or is saved as a PDF.
void VisualizarDanfce(const QByteArray& aXml, zorv::report::DanfceSettings aLayout, QWidget* aJanela);

// Shows the receipt of sale aCodigoVenda (TTextosPDV::CupomNaoFiscal) in the receipt preview,
// which prints it on the terminal's receipt printer or a page printer (a printer that fails
// says so there; the receipt can be printed again), in the terminal's columns when the context
// gives none (TTextosPDV::ColunasCupom). For the sale in progress
// (aVendaEmAndamento) the sale is then concluded as a non-fiscal sale: STATUS "FATURADO",
// NFE_TRANSMITIDO "NAO"; a reprint changes no row.
void MostrarCupom(zorv::db::Connection& aConexao, int aCodigoVenda, const TTextosPDV::TContexto& aContexto,
                  bool aVendaEmAndamento);
