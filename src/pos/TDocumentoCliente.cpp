/*
 * Classifies a typed document by its length once punctuation is stripped, and returns either
 * acceptance or the refusal to show.
 */
#include "pos/TDocumentoCliente.h"

#include "platform/core/Cnpj.h"
#include "platform/core/Cpf.h"

TDocumentoInformado TDocumentoCliente::Conferir(const QString& aTexto)
{
    TDocumentoInformado r;
    const QString texto = aTexto.trimmed();
    const QString doc = zorv::cnpj::strip(texto);
    // Without the isEmpty test, text made only of punctuation would pass as "all zeros", 0 of 0;
    // instead its length refuses it.
    if (texto.isEmpty() || (!doc.isEmpty() && doc.count(u'0') == doc.size())) {
        r.Aceito = true;
        return r;
    }
    if (doc.size() == 11) {
        r.Aceito = zorv::cpf::isValid(doc);
        if (!r.Aceito) {
            r.Mensagem = QStringLiteral("CPF inválido.");
            r.Titulo = QStringLiteral("Informar CPF.");
        }
    } else if (doc.size() == 14) {
        r.Aceito = zorv::cnpj::isValid(doc);
        if (!r.Aceito) {
            r.Mensagem = QStringLiteral("CNPJ inválido.");
            r.Titulo = QStringLiteral("Informar CNPJ.");
        }
    } else {
        r.Mensagem = QStringLiteral("Documento informado não é CPF ou CNPJ.");
        r.Titulo = QStringLiteral("Informar Documento.");
    }
    if (r.Aceito) r.Documento = doc;
    return r;
}
