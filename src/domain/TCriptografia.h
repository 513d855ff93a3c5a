#pragma once
// The reversible cipher of the secrets the program must read back: the company's certificate
// and mail passwords (CONFIG_EMPRESAS.NFE_CERTIFICADO_SENHA, EMAIL_SENHA). Users' passwords
// stored by earlier versions hold it too; new ones are hashes (TSenhaUsuario).
//
// The UTF-8 bytes of the text are XORed, cyclically, with the 32 bytes of the SHA-256 of the
// key's UTF-8 bytes, and the result is written in Base64 with a CR LF after every 76th
// character (also after a last line that is exactly full). The cipher is deterministic. Values stored by earlier versions read back
// unchanged, so the steps are fixed byte for byte.
//
// This is obfuscation, not protection: anyone holding the program can reverse it.
#include <QByteArray>
#include <QString>
#include <QStringList>

class TCriptografia {
public:
    TCriptografia() = delete;

    // The default key, used whenever the key argument is empty (every caller in the program).
    static QString ChavePadrao();

    // The cipher text of Texto; an empty text gives an empty text.
    static QString Criptografar(const QString& Texto, const QString& Chave = {});

    // The plain text of a cipher text; an empty text gives an empty text. Line breaks and
    // blanks inside the cipher text are ignored. A text the cipher did not produce (a
    // character outside Base64, a broken group or padding, bytes that are not UTF-8 or that
    // decode to control characters), or one enciphered with another key, throws
    // zorv::Exception "Erro ao descriptografar: " + the reason.
    static QString Descriptografar(const QString& TextoCriptografado, const QString& Chave = {});

    // The plain text of a secret stored enciphered by this program, or the stored text itself
    // when it is no cipher text (a secret kept as typed by an earlier version).
    static QString DescriptografarOuTexto(const QString& Armazenado);

    // The cipher texts a stored password may have for what the user typed: the password as
    // typed, and in upper case (the user register stores the cipher of the upper-case
    // password). Distinct texts, the one as typed first. The login accepts a SENHA equal to
    // any of them, so lower-case typing matches a register-made password and a password
    // stored as typed (mixed case, by an earlier tool) still matches too.
    static QStringList CifrasSenha(const QString& SenhaDigitada);

    // True when the typed password matches the stored cipher text in one of those forms.
    static bool ConfereSenha(const QString& SenhaDigitada, const QString& SenhaArmazenada);

    // A new random key text of 32 characters from "A-Z a-z 0-9 !@#$%^&*()".
    static QString GerarChaveAleatoria();

    // SHA-256 of the UTF-8 bytes of Texto as 64 lower-case hexadecimal characters.
    static QString GerarHash(const QString& Texto);

private:
    static QByteArray DerivarChave(const QString& Chave);
};
