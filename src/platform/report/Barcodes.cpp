/*
 * Runs zint in memory and hands back the dark bars of one symbol as positions and widths in
 * modules, so the caller can scale them to its own box.
 */
#include "platform/report/Barcodes.h"

#include "platform/core/Exceptions.h"

#include <zint.h>

#include <memory>

namespace zorv::report {

BarcodeBars BarcodeBars::encode(Type type, const QString& data)
{
    std::unique_ptr<zint_symbol, void (*)(zint_symbol*)> s(ZBarcode_Create(), ZBarcode_Delete);
    if (!s) throw OutOfMemoryError(QStringLiteral("Sem memória para o código de barras."));
    s->symbology = type == Type::Ean13 ? BARCODE_EANX : BARCODE_CODE128;
    s->show_hrt = 0;
    s->scale = 0.5f; // one module = one unit of the vector output
    const QByteArray bytes = data.toLatin1();
    const int rc = ZBarcode_Encode_and_Buffer_Vector(s.get(), reinterpret_cast<const unsigned char*>(bytes.constData()),
                                                     int(bytes.size()), 0);
    // Codes below ZINT_ERROR are warnings and still give a usable symbol. The message copies
    // errtxt while the symbol is alive, before it is freed.
    if (rc >= ZINT_ERROR || !s->vector)
        throw ArgumentError(QStringLiteral("Código de barras inválido (%1): %2").arg(data, QString::fromLatin1(s->errtxt)));
    BarcodeBars out;
    out.widthModules = s->vector->width;
    out.modules = s->width;
    // Colour -1 is zint's plain foreground; rectangles of other colours are skipped.
    for (const zint_vector_rect* r = s->vector->rectangles; r; r = r->next)
        if (r->colour == -1) out.bars.push_back({r->x, r->width});
    return out;
}

} // namespace zorv::report
