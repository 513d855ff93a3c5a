#pragma once
// The DANFE of an NF-e (model 55), A4 portrait, drawn from the nfeProc XML as MOC Anexo II
// lays it out: the receipt stub (canhoto), the issuer with its logo, "DANFE" with entry/exit,
// number, series and sheet, the access key with its Code 128 barcode and the protocol, the
// operation, the recipient, the invoices (duplicatas), the tax totals, the carrier and
// volumes, the items (continued over as many sheets as needed, with the issuer, key and
// column headings repeated on each), the additional information, and the homologation and
// cancelled marks.
//
//   report::Danfe d(xmlBytes, settings);          // throws on anything but an NF-e
//   QByteArray pdf = report::toPdf(d);  report::print(d, printer);  ui::showPrintPreview(d);
#include "platform/fiscal/NFeDocument.h"
#include "platform/report/PagedDocument.h"

#include <QImage>
#include <QString>

#include <memory>

namespace zorv::report {

struct DanfeSettings {
    QString logoPath; // used when the file is an image; otherwise no logo
    bool cancelled = false;
    bool stubAtFoot = true; // the receipt stub at the foot of the first sheet
    QString protocol; // when the XML carries none (a stored protocol)
    QString authorisationDateTime;
    int quantityDecimals = 4;
    int priceDecimals = 4;
    QString systemText = QStringLiteral("Zorv");
};

class Danfe : public PagedDocument {
public:
    // Throws XmlError for malformed XML and ArgumentError for a document that is not an NF-e.
    Danfe(const QByteArray& xml, DanfeSettings settings = {});
    ~Danfe() override;

    QPageSize pageSize() const override;
    int pageCount() const override;
    void paintPage(Canvas& canvas, int index) const override;
    QString title() const override;

    const fiscal::NFe& document() const { return m_nfe; }
    // Items (0-based, in document order) printed on each sheet.
    int firstItemOn(int page) const;
    int itemsOn(int page) const;

private:
    struct Layout;
    void buildLayout();
    double paintHeader(Canvas& c, double y, int page) const;
    double paintStub(Canvas& c, double y, bool atFoot) const;
    double paintFirstPageBlocks(Canvas& c, double y) const;
    void paintItems(Canvas& c, double y, double bottom, int page) const;
    void paintAdditional(Canvas& c, double y, double height) const;

    fiscal::NFe m_nfe;
    fiscal::InfProt m_prot;
    DanfeSettings m_settings;
    QImage m_logo;
    std::unique_ptr<Layout> m_layout;
};

} // namespace zorv::report
