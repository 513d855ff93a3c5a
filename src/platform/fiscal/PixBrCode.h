#pragma once
// The static PIX code (BR Code) of the Brazilian instant-payment system: the text a payer's
// bank app reads from the QR code or takes by copy-and-paste. It follows the EMV QR code
// format for merchant-presented payments: a run of fields, each written as a
// two-digit id, a two-digit length and the value, closed by the CRC field "6304" and four
// upper-case hex digits of CRC-16/CCITT-FALSE (polynomial 0x1021, start 0xFFFF, no reflection)
// computed over every character before them, "6304" included.
//
//   00 "01"                      payload format
//   26 merchant account: 00 "br.gov.bcb.pix", 01 the PIX key, 02 the description (optional)
//   52 "0000"                    merchant category
//   53 "986"                     currency (real)
//   54 the amount, "123.45"      only when above zero
//   58 "BR"
//   59 the receiver's name       up to 25 characters
//   60 the receiver's city       up to 15 characters
//   61 the CEP                   8 digits, only when the CEP has them
//   62 additional data: 05 the transaction id (up to 25 letters and digits; "***" when none)
//   63 the CRC
//
// Texts are written without accents and only with printable ASCII characters; the name, city,
// description and transaction id are cut to what their fields hold (the merchant account
// field holds 99 characters at most: the description is cut to fit, or left out).
// A static code creates no charge: nothing tells that the payment was made.
#include "platform/core/Money.h"

#include <QString>

namespace zorv::fiscal {

struct PixStatic {
    QString key; // the receiver's PIX key (e-mail, phone, CPF/CNPJ, random key)
    QString name; // the receiver's name
    QString city; // the receiver's city
    QString cep; // the receiver's CEP (any punctuation)
    Money amount; // 0 = the payer types it
    QString description; // shown to the payer
    QString txid; // the transaction id
};

// The BR Code text. Throws ArgumentError for an empty key, name or city, a key that does not
// fit the merchant account field, or a negative amount.
QString pixStaticPayload(const PixStatic& pix);

// CRC-16/CCITT-FALSE of the bytes (the check value of "123456789" is 0x29B1).
quint16 pixCrc16(const QByteArray& data);

// The text as the BR Code writes it: accents removed, characters outside printable ASCII
// dropped, runs of blanks kept.
QString pixPlainText(const QString& text);

} // namespace zorv::fiscal
