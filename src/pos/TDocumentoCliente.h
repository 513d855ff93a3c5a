#pragma once
// The customer's document typed at the counter (F9): a CPF, a CNPJ (numeric or alphanumeric),
// or nothing. Checked with the project's document checks (platform/core/Cpf.h, Cnpj.h).
#include <QString>

// What the counter does with a typed document.
struct TDocumentoInformado {
    bool Aceito = false; // the dialog closes and the sale takes Documento
    QString Documento; // upper case, without punctuation; empty: the sale gets no document
    QString Mensagem; // why it was refused, shown under Titulo
    QString Titulo;
};

class TDocumentoCliente {
public:
    TDocumentoCliente() = delete;

    // Empty, or zeros only: accepted as no document. Eleven characters: a CPF ("CPF inválido."
    // under "Informar CPF." otherwise); fourteen: a CNPJ, its first twelve characters 0-9/A-Z
    // ("CNPJ inválido." under "Informar CNPJ." otherwise); any other length: "Documento
    // informado não é CPF ou CNPJ." under "Informar Documento.". Spaces, points, hyphens and
    // slashes are ignored, letters taken in upper case.
    static TDocumentoInformado Conferir(const QString& aTexto);
};
