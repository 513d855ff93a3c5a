#pragma once
// The DANFCe: the printed form of an NFC-e (model 65), drawn from its XML, never from the
// sale's tables. The XML is the nfeProc of an authorised document, or the NFe element of a
// document issued in contingency (tpEmis 9) or stored without its protocol.
//
//   report::Danfce d(xmlBytes, settings);         // throws on anything but an NFC-e
//   QByteArray esc = d.toEscPos(printerSettings);  // receipt printer: devices::ReceiptPrinter::print
//   QByteArray pdf = report::toPdf(d);             // A4 or 80 mm roll page (settings.a4)
//   report::print(d, printer);  ui::showPrintPreview(d, window);
//
// Both forms carry, in the order of the NFC-e DANFE manual: issuer (with "Documento
// Auxiliar da Nota Fiscal de Consumidor Eletrônica"), items (code, description, quantity,
// unit, unit value, total), totals with additions and discounts, payments and change,
// consultation address and the key in blocks of four, QR code, consumer (or "CONSUMIDOR NÃO
// IDENTIFICADO"), number, series, emission, protocol and authorisation, the fiscal message,
// homologation and contingency notices, the approximate taxes (Lei 12.741) and the
// taxpayer's information. A cancelled document gets "NFC-e CANCELADA" (and, on pages, a
// watermark).
#include "platform/devices/ReceiptPrinter.h"
#include "platform/fiscal/Decimal.h"
#include "platform/fiscal/NFeDocument.h"
#include "platform/report/PagedDocument.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace zorv::report {

struct DanfceSettings {
    bool a4 = true; // page form: A4 (true) or an 80 mm roll (false)
    QString logoPath; // printed on pages when the file is an image; else none
    bool cancelled = false;
    // In contingency each copy is marked: the consumer's, or the one the store keeps.
    bool consumerCopy = true;
    // The protocol when the XML has none (a document stored without its nfeProc).
    QString protocol;
    QString authorisationDateTime; // a document date-time text, as dhRecbto
    // Approximate taxes of the sale (Lei 12.741); when absent, vTotTrib of the XML.
    struct ApproximateTaxes {
        fiscal::Decimal federal, state, municipal;
    };
    std::optional<ApproximateTaxes> approximateTaxes;
    int quantityDecimals = 2;
    int priceDecimals = 2;
    QString systemText = QStringLiteral("Zorv - PDV | NFC-e");
    bool openDrawer = false; // receipt printer: the drawer pulse after the cut
};

class Danfce : public PagedDocument {
public:
    // Throws XmlError for malformed XML and ArgumentError for a document that is not an
    // NFC-e or has no QR code.
    Danfce(const QByteArray& xml, DanfceSettings settings = {});
    ~Danfce() override;

    // The bytes of the receipt: reset, the text in the printer's table, the QR code, the
    // feed and cut, and the drawer pulse when asked.
    QByteArray toEscPos(const devices::ReceiptPrinterSettings& printer) const;

    QPageSize pageSize() const override;
    int pageCount() const override;
    void paintPage(Canvas& canvas, int index) const override;
    QString title() const override;

    const fiscal::NFe& document() const { return m_nfe; }
    bool contingency() const;
    bool pendingAuthorisation() const;

private:
    struct Layout;
    void buildLayout();

    fiscal::NFe m_nfe;
    fiscal::InfProt m_prot;
    DanfceSettings m_settings;
    QImage m_logo;
    std::unique_ptr<Layout> m_layout;
};

} // namespace zorv::report
