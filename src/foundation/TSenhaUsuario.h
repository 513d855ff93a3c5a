#pragma once
// The users' passwords (CAD_USUARIO.SENHA). A password is stored as a salted Argon2id hash
// (zorv::password) of its upper-case text: the user register types passwords in upper case,
// and the login takes them in any case. Passwords stored by earlier versions hold the
// reversible cipher of TCriptografia; such a password still logs in, and the login then
// replaces it with the hash (PrecisaAtualizar).
#include <QString>

class TSenhaUsuario {
public:
    TSenhaUsuario() = delete;

    // The text to store in SENHA for a password typed in the register or at the login.
    static QString Gerar(const QString& ASenha);

    enum class TConferencia { Confere, ConfereFormatoAntigo, NaoConfere };
    // Whether the typed password matches the stored text: a hash, or the old cipher of the
    // password as typed or in upper case. An empty stored text or typed password never matches.
    static TConferencia Conferir(const QString& ASenhaDigitada, const QString& ASenhaArmazenada);
    static bool Confere(const QString& ASenhaDigitada, const QString& ASenhaArmazenada)
    {
        return Conferir(ASenhaDigitada, ASenhaArmazenada) != TConferencia::NaoConfere;
    }

    // The stored text is not a hash yet (the old cipher): replace it at the next good login.
    static bool PrecisaAtualizar(const QString& ASenhaArmazenada);
};
