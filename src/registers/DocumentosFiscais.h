#pragma once
// Brazilian document numbers: CNPJ and CPF check digits and their written forms, and the CEP.
//
// A number may be typed with or without its punctuation ("11.222.333/0001-81" or
// "11222333000181"); spaces, points, hyphens and slashes are ignored, any other character makes
// it invalid. A CNPJ may be alphanumeric ("12.ABC.345/01DE-35": twelve characters 0-9/A-Z, then
// two numeric check digits; letters typed in lower case count as upper case); a CPF is digits. A number of one repeated digit ("00000000000") passes the check-digit arithmetic
// but is no real number, so it is refused.
#include <QString>

namespace zorv::registers {

enum class TipoDocumento { CNPJ, CPF };

// The characters of a number typed with punctuation (0-9 and A-Z, letters upper-cased);
// empty when it holds anything else.
QString digitosDocumento(const QString& texto);

bool cnpjValido(const QString& texto);
bool cpfValido(const QString& texto);
bool documentoValido(TipoDocumento tipo, const QString& texto);

// "00.000.000/0000-00" / "000.000.000-00" for a text of the right characters; otherwise the text
// as it was.
QString formatarCNPJ(const QString& texto);
QString formatarCPF(const QString& texto);
QString formatarDocumento(TipoDocumento tipo, const QString& texto);

// "00000-000": the digits of a text of one to eight digits among blanks, points and hyphens,
// zeros on the left up to eight. Anything else is not a CEP and is refused: empty.
QString formatarCEP(const QString& texto);

} // namespace zorv::registers

namespace zorv::registers {

// CEP: exactly eight digits once spaces, points and hyphens are taken out.
bool cepValido(const QString& texto);

// The state registration (inscrição estadual) of the state `uf` (two letters): its length,
// fixed prefix and check digits by that state's rule. "ISENTO" (any case, blanks around) is
// valid for every state. Points, hyphens, slashes and spaces are ignored; a number made only of
// zeros, an unknown state and any other character are invalid (São Paulo's rural producers
// start with a "P").
bool ieValida(const QString& texto, const QString& uf);

// The registration written in its state's usual form ("110.042.490.114" in SP,
// "062.307.904/0081" in MG); "ISENTO" for the exemption; the text as it was when it is not a
// valid registration of that state.
QString formatarIE(const QString& texto, const QString& uf);

} // namespace zorv::registers
