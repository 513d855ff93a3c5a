#pragma once
// Barcodes read at the counter: the GTIN check (GTIN-8, -12, -13, -14) and the barcodes a
// shop's scale prints on weighed goods, whose layout a mask gives:
//   "2CCCC0TTTTTTDV": the digit 2, a 4-digit product code, a 0, the total price in cents
//   (6 digits) and the check digit (DV, one digit): 13 digits, an EAN-13 of the shop's own
//   range. With P in place of T the digits are the weight in grams. Digits in the mask must
//   match; C, T and P take any digit.
#include "platform/core/Money.h"

#include <QString>

#include <optional>

namespace zorv::devices {

// True when the text, without ".", "/" and "-", is 8, 12, 13 or 14 digits whose last is the
// GS1 check digit (mod 10, weights 3 and 1 from the right).
bool gtinValido(const QString& aCodigo);
// The GS1 check digit of the digits given (the code without its last digit).
int gtinDigito(QStringView aDigitos);

struct WeighedBarcode {
    QString codigo; // the product code the scale printed (as in the barcode, zeros kept)
    Money total; // the price printed (0 when the mask has no T)
    Money peso; // the weight in kg (0 when the mask has no P)
};

// Splits a barcode by the mask; nothing when it does not fit (length, fixed digits, a
// non-digit, a wrong check digit) or the mask has no C.
std::optional<WeighedBarcode> splitWeighedBarcode(const QString& aCodigo, const QString& aMascara);

} // namespace zorv::devices
