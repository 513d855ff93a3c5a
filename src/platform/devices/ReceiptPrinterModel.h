#pragma once
// The receipt-printer models a terminal can be set to (CONFIG_TERMINAIS.MODELOESCPOS holds
// their setting names: "ppTexto", "ppEscPosEpson"...). Text is plain text with line feeds;
// the others speak an ESC/POS dialect.
namespace zorv::devices {

enum class ReceiptPrinterModel {
    Text,
    EscPosEpson,
    EscBematech,
    EscDaruma,
    EscVox,
    EscDiebold,
    EscEpsonP2,
    CustomPos,
};

} // namespace zorv::devices
