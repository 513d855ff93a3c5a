#include "DocumentosFiscais.h"

#include "platform/core/Cnpj.h"

namespace zorv::registers {

namespace {

// The check digit of `digitos` with the weights given (modulo 11: a remainder below 2 gives 0).
int digitoVerificador(const QString& digitos, const int* pesos, int n)
{
    int soma = 0;
    for (int i = 0; i < n; ++i) soma += digitos.at(i).digitValue() * pesos[i];
    const int resto = soma % 11;
    return resto < 2 ? 0 : 11 - resto;
}

bool soDigitos(const QString& d)
{
    for (const QChar c : d)
        if (!c.isDigit()) return false;
    return true;
}

bool umSoDigito(const QString& digitos)
{
    return digitos.count(digitos.at(0)) == digitos.size();
}

} // namespace

QString digitosDocumento(const QString& texto)
{
    return zorv::cnpj::strip(texto);
}

bool cnpjValido(const QString& texto)
{
    return zorv::cnpj::isValid(texto);
}

bool cpfValido(const QString& texto)
{
    const QString d = digitosDocumento(texto);
    if (d.size() != 11 || !soDigitos(d) || umSoDigito(d)) return false;
    static const int pesos1[9] = {10, 9, 8, 7, 6, 5, 4, 3, 2};
    static const int pesos2[10] = {11, 10, 9, 8, 7, 6, 5, 4, 3, 2};
    return digitoVerificador(d, pesos1, 9) == d.at(9).digitValue()
        && digitoVerificador(d, pesos2, 10) == d.at(10).digitValue();
}

bool documentoValido(TipoDocumento tipo, const QString& texto)
{
    return tipo == TipoDocumento::CPF ? cpfValido(texto) : cnpjValido(texto);
}

QString formatarCNPJ(const QString& texto)
{
    return zorv::cnpj::format(texto);
}

QString formatarCPF(const QString& texto)
{
    const QString d = digitosDocumento(texto);
    if (d.size() != 11 || !soDigitos(d)) return texto;
    return d.left(3) + u'.' + d.mid(3, 3) + u'.' + d.mid(6, 3) + u'-' + d.mid(9, 2);
}

QString formatarDocumento(TipoDocumento tipo, const QString& texto)
{
    return tipo == TipoDocumento::CPF ? formatarCPF(texto) : formatarCNPJ(texto);
}

QString formatarCEP(const QString& texto)
{
    QString d;
    for (const QChar c : texto)
        if (c.isDigit() && c.unicode() < 128) d += c;
    if (d.isEmpty() || d.size() > 8) return texto;
    d = d.rightJustified(8, u'0');
    return d.left(5) + u'-' + d.mid(5);
}

} // namespace zorv::registers
