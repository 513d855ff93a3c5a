/*
 * Turns a typed password into the text to store and checks a typed one against either stored
 * format. The hash test on the stored text picks the check, and the same test tells whether that
 * text still has to be replaced.
 */
#include "TSenhaUsuario.h"

#include "domain/TCriptografia.h"

#include "platform/core/PasswordHash.h"

QString TSenhaUsuario::Gerar(const QString& ASenha)
{
    return zorv::password::hash(ASenha.toUpper());
}

TSenhaUsuario::TConferencia TSenhaUsuario::Conferir(const QString& ASenhaDigitada, const QString& ASenhaArmazenada)
{
    // Blanks around a stored hash must not hide it from isHash, and a text of blanks alone counts
    // as empty.
    const QString armazenada = ASenhaArmazenada.trimmed();
    if (ASenhaDigitada.isEmpty() || armazenada.isEmpty()) return TConferencia::NaoConfere;
    if (zorv::password::isHash(armazenada))
        return zorv::password::verify(ASenhaDigitada.toUpper(), armazenada) ? TConferencia::Confere : TConferencia::NaoConfere;
    return TCriptografia::ConfereSenha(ASenhaDigitada, ASenhaArmazenada) ? TConferencia::ConfereFormatoAntigo
                                                                         : TConferencia::NaoConfere;
}

bool TSenhaUsuario::PrecisaAtualizar(const QString& ASenhaArmazenada)
{
    return !zorv::password::isHash(ASenhaArmazenada.trimmed());
}
