#pragma once
// Where the labels of a layout go, for the three label windows. A label printer's port gets
// the printer's command language (platform/devices/LabelPrinter.h). A port with "PDF" in its
// text goes through the page path (platform/report/LabelSheet.h), the labels drawn as the
// label printer would print them, one page per row: a port that is the name of one of this
// computer's printers prints there, a path ending in ".pdf" becomes that PDF file, anything
// else is "Impressora PDF não encontrada!".
//
// The sending runs off the screen's thread (the window's keys blocked meanwhile); the checks
// of the labels run first, on the caller's thread, so a wrong setting gives its message before
// anything is sent.
#include "platform/devices/LabelPrinter.h"

#include <QString>

#include <vector>

class QWidget;

class TImpressaoEtiquetas {
public:
    TImpressaoEtiquetas() = delete;

    // Throws zorv::ArgumentError (a wrong label or setting, no PDF printer) or
    // zorv::InOutError (the printer or the file could not be written).
    static void Imprimir(QWidget* AJanela, const zorv::devices::LabelPrinterSettings& AImpressora,
                         const zorv::devices::LabelFormat& AFormato, const std::vector<zorv::devices::LabelContent>& AEtiquetas,
                         int ACopias, bool APaginas);

    // The printer of a PDF port: {printer name, empty} or {empty, PDF file path}. Throws
    // zorv::ArgumentError("Impressora PDF não encontrada!").
    static std::pair<QString, QString> DestinoPdf(const QString& APorta);
};
