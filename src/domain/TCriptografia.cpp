/*
 * Turns text into a Base64 cipher and back by XORing its UTF-8 bytes with the SHA-256 of a key, an
 * operation that undoes itself when repeated. Decryption runs the encryption stages backwards and
 * throws zorv::Exception at the first malformed character, group or byte. Nothing random enters
 * the cipher, so equal text and key give equal ciphers, and the password check relies on this to
 * compare ciphers without decrypting the stored one.
 */
#include "domain/TCriptografia.h"

#include "platform/core/Exceptions.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

namespace {

// The order must agree with valorBase64, which computes the same positions by arithmetic.
const char kAlfabeto[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr int kColunas = 76;

// The value of a Base64 character, -1 for any other.
int valorBase64(char16_t c)
{
    if (c >= u'A' && c <= u'Z') return c - u'A';
    if (c >= u'a' && c <= u'z') return c - u'a' + 26;
    if (c >= u'0' && c <= u'9') return c - u'0' + 52;
    if (c == u'+') return 62;
    if (c == u'/') return 63;
    return -1;
}

bool ehEspaco(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

// The key repeats over the data: with the 32 bytes DerivarChave gives, data byte 32 meets key byte
// 0 again. An empty key would divide by zero in the modulo.
QByteArray xorComChave(const QByteArray& dados, const QByteArray& chave)
{
    QByteArray out(dados.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < dados.size(); ++i) out[i] = char(dados[i] ^ chave[i % chave.size()]);
    return out;
}

QString base64EmLinhas(const QByteArray& bytes)
{
    QString out;
    out.reserve(bytes.size() * 4 / 3 + 8);
    int coluna = 0;
    auto put = [&](char c) {
        out += QLatin1Char(c);
        // The break follows the 76th character at once, so 57 bytes (76 characters) end in a line
        // break. ConfereSenha compares whole strings, so changing the width or the break would
        // stop long stored ciphers from matching.
        if (++coluna == kColunas) {
            out += QLatin1String("\r\n");
            coluna = 0;
        }
    };
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    for (; i + 3 <= n; i += 3) {
        const unsigned v = (p[i] << 16) | (p[i + 1] << 8) | p[i + 2];
        put(kAlfabeto[(v >> 18) & 63]);
        put(kAlfabeto[(v >> 12) & 63]);
        put(kAlfabeto[(v >> 6) & 63]);
        put(kAlfabeto[v & 63]);
    }
    // One byte left gives two characters and two pads: 0x41 becomes "QQ==". The shift leaves the
    // unused bits zero, as decodificarBase64 demands.
    if (n - i == 1) {
        const unsigned v = p[i] << 16;
        put(kAlfabeto[(v >> 18) & 63]);
        put(kAlfabeto[(v >> 12) & 63]);
        put('=');
        put('=');
    } else if (n - i == 2) {
        const unsigned v = (p[i] << 16) | (p[i + 1] << 8);
        put(kAlfabeto[(v >> 18) & 63]);
        put(kAlfabeto[(v >> 12) & 63]);
        put(kAlfabeto[(v >> 6) & 63]);
        put('=');
    }
    return out;
}

[[noreturn]] void falha(const QString& motivo)
{
    throw zorv::Exception(QStringLiteral("Erro ao descriptografar: ") + motivo);
}

// Base64 as the cipher writes it: blanks and line breaks anywhere, whole groups of four,
// "=" only to pad the last group, and zero bits in the unused part of a padded group.
QByteArray decodificarBase64(const QString& texto)
{
    QString limpo;
    limpo.reserve(texto.size());
    for (qsizetype pos = 0; pos < texto.size(); ++pos) {
        const char16_t c = texto.at(pos).unicode();
        if (ehEspaco(c)) continue;
        // "=" passes here because its place can be judged only once the blanks are gone. The
        // position reported counts from 1 in the text as given, blanks included.
        if (c != u'=' && valorBase64(c) < 0)
            falha(QStringLiteral("o texto não é uma cifra válida (caractere \"%1\" na posição %2).")
                      .arg(QString(QChar(c)))
                      .arg(pos + 1));
        limpo += QChar(c);
    }
    if (limpo.size() % 4 != 0) falha(QStringLiteral("o texto não é uma cifra válida (grupo incompleto no final)."));
    const qsizetype n = limpo.size();
    const int padding = limpo.endsWith(QLatin1String("==")) ? 2 : limpo.endsWith(u'=') ? 1 : 0;
    const qsizetype igual = limpo.indexOf(u'=');
    // The first "=" must belong to the final padding: "A===" has padding 2 but its first "=" at
    // index 1, before 4 - 2, and is refused. The loop below therefore never looks up the value of
    // a "=".
    if (igual >= 0 && igual < n - padding) falha(QStringLiteral("o texto não é uma cifra válida (\"=\" fora do lugar)."));

    QByteArray out;
    out.reserve(n / 4 * 3);
    for (qsizetype g = 0; g < n; g += 4) {
        const bool ultimo = g + 4 == n;
        const int pad = ultimo ? padding : 0;
        unsigned v = 0;
        for (int k = 0; k < 4; ++k) v = (v << 6) | unsigned(k < 4 - pad ? valorBase64(limpo.at(g + k).unicode()) : 0);
        // "QQ==" gives v = 0x410000 and passes; "QR==" gives 0x411000, whose leftover bits are not
        // zero, and is refused.
        if ((pad == 1 && (v & 0xFF)) || (pad == 2 && (v & 0xFFFF)))
            falha(QStringLiteral("o texto não é uma cifra válida (bits finais)."));
        out += char((v >> 16) & 0xFF);
        if (pad < 2) out += char((v >> 8) & 0xFF);
        if (pad < 1) out += char(v & 0xFF);
    }
    return out;
}

// Strict UTF-8: overlong forms, surrogates, values above U+10FFFF and cut sequences are errors.
QString decodificarUtf8Estrito(const QByteArray& b)
{
    const auto* p = reinterpret_cast<const unsigned char*>(b.constData());
    const qsizetype n = b.size();
    qsizetype i = 0;
    auto erro = [&](qsizetype at) {
        falha(QStringLiteral(
                  "sequência UTF-8 inválida no byte %1; a chave não confere ou o texto não foi cifrado por este sistema.")
                  .arg(at + 1));
    };
    while (i < n) {
        const unsigned c = p[i];
        int extra = 0;
        unsigned cp = 0;
        if (c < 0x80) {
            extra = 0;
            cp = c;
        } else if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            cp = c & 0x07;
        } else {
            erro(i);
        }
        // Must come before the continuation bytes are read, or a sequence cut at the end would
        // read past the data.
        if (i + extra >= n) erro(i);
        for (int k = 1; k <= extra; ++k) {
            const unsigned cc = p[i + k];
            if ((cc & 0xC0) != 0x80) erro(i);
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Examples refused here: E0 80 80 (overlong), ED A0 80 (surrogate U+D800) and F4 90 80 80
        // (0x110000).
        if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
            erro(i);
        // Nobody types control characters into a password box: they only come out of a wrong
        // key or of a text the cipher did not make.
        if ((cp < 0x20 && cp != u'\t' && cp != u'\r' && cp != u'\n') || cp == 0x7F)
            falha(QStringLiteral(
                      "caractere de controle no byte %1; a chave não confere ou o texto não foi cifrado por este sistema.")
                      .arg(i + 1));
        i += extra + 1;
    }
    // fromUtf8 replaces bad sequences without reporting them, so the loop has to reject them
    // first.
    return QString::fromUtf8(b);
}

QString maiusculasAscii(const QString& s)
{
    QString out = s;
    for (QChar& c : out)
        if (c >= u'a' && c <= u'z') c = QChar(c.unicode() - (u'a' - u'A'));
    return out;
}

} // namespace

QString TCriptografia::ChavePadrao()
{
    // Ciphers made with an empty key depend on this text; changing it makes those already stored
    // unreadable.
    return QStringLiteral("Tq7%hW2e!Lm9^pR4@vX8*cN3&bK6#jF1");
}

QByteArray TCriptografia::DerivarChave(const QString& Chave)
{
    const QString texto = Chave.isEmpty() ? ChavePadrao() : Chave;
    return QCryptographicHash::hash(texto.toUtf8(), QCryptographicHash::Sha256);
}

QString TCriptografia::Criptografar(const QString& Texto, const QString& Chave)
{
    if (Texto.isEmpty()) return {};
    return base64EmLinhas(xorComChave(Texto.toUtf8(), DerivarChave(Chave)));
}

QString TCriptografia::Descriptografar(const QString& TextoCriptografado, const QString& Chave)
{
    if (TextoCriptografado.isEmpty()) return {};
    const QByteArray cifra = decodificarBase64(TextoCriptografado);
    // Input of blanks alone passes the decoder with no bytes and yields an empty text.
    if (cifra.isEmpty()) return {};
    return decodificarUtf8Estrito(xorComChave(cifra, DerivarChave(Chave)));
}

QStringList TCriptografia::CifrasSenha(const QString& SenhaDigitada)
{
    QStringList out;
    // toUpper also raises accented letters, maiusculasAscii only a to z: "ação" gives "AÇÃO" and
    // "AçãO", so three ciphers, while "123" gives one.
    for (const QString& forma : {SenhaDigitada, SenhaDigitada.toUpper(), maiusculasAscii(SenhaDigitada)}) {
        const QString cifra = Criptografar(forma);
        if (!out.contains(cifra)) out << cifra;
    }
    return out;
}

QString TCriptografia::DescriptografarOuTexto(const QString& Armazenado)
{
    try {
        return Descriptografar(Armazenado);
    } catch (const zorv::Exception&) {
        // Stored text that fails a decoding stage comes back unchanged, such as "abc", which does
        // not fill a group of four.
        return Armazenado;
    }
}

bool TCriptografia::ConfereSenha(const QString& SenhaDigitada, const QString& SenhaArmazenada)
{
    // An empty text encrypts to an empty string, so without this line an empty password would
    // match an empty stored value.
    if (SenhaDigitada.isEmpty()) return false;
    // A password stored in capitals accepts any typed case, but one stored as "abc" does not
    // accept "ABC".
    return CifrasSenha(SenhaDigitada).contains(SenhaArmazenada);
}

QString TCriptografia::GerarChaveAleatoria()
{
    static const QString alfabeto = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!@#$%^&*()");
    QString out;
    out.reserve(32);
    // bounded excludes its upper limit, so the index stays inside the alphabet.
    for (int i = 0; i < 32; ++i) out += alfabeto.at(QRandomGenerator::system()->bounded(int(alfabeto.size())));
    return out;
}

QString TCriptografia::GerarHash(const QString& Texto)
{
    // No key takes part; the result is 64 lowercase hexadecimal digits, even for an empty text.
    return QString::fromLatin1(QCryptographicHash::hash(Texto.toUtf8(), QCryptographicHash::Sha256).toHex());
}
