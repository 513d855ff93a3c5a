/*
 * Validates and formats CNPJ, CPF and CEP texts. The CNPJ functions delegate to zorv::cnpj, whose
 * strip also cleans the text for the CPF functions. As that result may contain letters, the CPF
 * functions test for exactly eleven digits themselves before going on. The CEP has its own parser,
 * which returns an empty text on a foreign character.
 */
#include "DocumentosFiscais.h"

#include "platform/core/Cnpj.h"
#include "platform/core/Cpf.h"

namespace zorv::registers {

namespace {

bool soDigitos(const QString& d)
{
    for (const QChar c : d)
        if (!c.isDigit()) return false;
    return true;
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
    return d.size() == 11 && soDigitos(d) && zorv::cpf::isValid(d);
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
    // A CEP written with its punctuation is ten characters; a text much longer is none.
    if (texto.size() > 20) return {};
    QString d;
    for (const QChar c : texto) {
        if (c >= u'0' && c <= u'9')
            d += c;
        else if (c != u' ' && c != u'.' && c != u'-')
            return {};
    }
    if (d.isEmpty() || d.size() > 8) return {};
    // Restores zeros lost on the left: "1310100" becomes "01310100" and is written "01310-100".
    d = d.rightJustified(8, u'0');
    return d.left(5) + u'-' + d.mid(5);
}

} // namespace zorv::registers
