/*
 * Sends labels by one of two routes, chosen by APaginas: commands written raw to the port, or
 * drawn pages that go to the printer or PDF file found by DestinoPdf. Both leave the slow sending
 * to runOffScreenThread. The lambdas borrow locals and arguments by reference, so Imprimir must
 * not return before the run has ended.
 */
#include "TImpressaoEtiquetas.h"

#include "platform/core/Exceptions.h"
#include "platform/devices/RawPrinter.h"
#include "platform/report/LabelSheet.h"
#include "platform/ui/WorkerRun.h"

#include <QFileInfo>
#include <QPrinter>

using namespace zorv;

std::pair<QString, QString> TImpressaoEtiquetas::DestinoPdf(const QString& APorta)
{
    const QString porta = APorta.trimmed();
    // "C:/saida/etiquetas.PDF" is a file; "etiquetas.pdf", without a slash, is looked up among the
    // printers.
    if (porta.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive) && porta.contains(u'/')) return {QString(), porta};
    // The match ignores case and returns the system's own spelling of the name.
    for (const QString& nome : devices::systemPrinters())
        if (nome.compare(porta, Qt::CaseInsensitive) == 0) return {nome, QString()};
    throw ArgumentError(QStringLiteral("Impressora PDF não encontrada!"));
}

void TImpressaoEtiquetas::Imprimir(QWidget* AJanela, const devices::LabelPrinterSettings& AImpressora,
                                   const devices::LabelFormat& AFormato, const std::vector<devices::LabelContent>& AEtiquetas,
                                   int ACopias, bool APaginas)
{
    if (!APaginas) {
        // Built before the thread starts, so an exception over the labels is raised here.
        const QByteArray bytes = devices::labelCommands(AImpressora, AFormato, AEtiquetas, ACopias);
        if (AImpressora.port.trimmed().isEmpty())
            throw ArgumentError(QStringLiteral("A porta da impressora não está configurada."));
        ui::runOffScreenThread(AJanela,
                               [&] { devices::sendRaw(AImpressora.port, bytes, AImpressora.jobTitle, AImpressora.timeoutMs); });
        return;
    }
    const report::LabelSheet folha(AImpressora, AFormato, AEtiquetas, ACopias, AImpressora.jobTitle);
    ui::runOffScreenThread(AJanela, [&] {
        // The printers' list asks the print server: off the screen's thread too.
        const auto [impressora, arquivo] = DestinoPdf(AImpressora.port);
        if (!arquivo.isEmpty()) {
            report::writePdf(folha, arquivo);
            return;
        }
        QPrinter p(QPrinter::HighResolution);
        p.setPrinterName(impressora);
        if (!p.isValid()) throw InOutError(QStringLiteral("Impressora não disponível: %1").arg(impressora));
        report::print(folha, p);
    });
}
