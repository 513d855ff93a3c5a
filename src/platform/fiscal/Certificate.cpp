/*
 * Loads digital certificates through OpenSSL, reads their holder, dates and serial number, and
 * signs with their keys. fromPfx, fromDer and fromKeyHandle each fill a Data block and put it in a
 * Certificate; fromSettings chooses between a PFX file and the token store. Copies of a
 * Certificate share one Data, which frees the OpenSSL objects when its last user goes. A
 * default-constructed Certificate has no Data: its text and byte getters return empty values,
 * while ensureValidAt and signSha1 throw. Failures while loading are thrown as CertificateError,
 * with a Kind that tells the causes apart.
 */
#include "platform/fiscal/Certificate.h"

#include "platform/core/Cnpj.h"
#include "platform/fiscal/FiscalError.h"
#include "platform/fiscal/FiscalInit.h"
#include "platform/fiscal/TokenStore.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace zorv::fiscal {

// Sole owner of the two OpenSSL pointers. The key stays null for a certificate loaded by fromDer,
// and the pfx and password are filled only by fromPfx.
struct Certificate::Data {
    QByteArray pfx;
    QByteArray password;
    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;
    std::shared_ptr<void> keeper; // a token's session, for a key on a token
    // The body runs before the members are destroyed, so a token's key is released while keeper
    // still holds its session.
    ~Data()
    {
        EVP_PKEY_free(key);
        X509_free(cert);
    }
};

namespace {

// Empties OpenSSL's error queue while reading it, so a second call for the same failure returns
// nothing. Keep the result if it is needed twice, as fromPfx does with `detail`.
QString openSslErrors()
{
    QStringList parts;
    while (unsigned long e = ERR_get_error()) {
        char buf[256];
        ERR_error_string_n(e, buf, sizeof buf);
        parts << QString::fromUtf8(buf);
    }
    return parts.join(QStringLiteral("; "));
}

QString bioText(BIO* bio)
{
    char* data = nullptr;
    // The pointer leads into the BIO's own buffer. The text is copied out, so callers may free the
    // BIO afterwards but not before.
    const long len = BIO_get_mem_data(bio, &data);
    return QString::fromUtf8(data, int(len));
}

QString nameText(const X509_NAME* name)
{
    BIO* bio = BIO_new(BIO_s_mem());
    // With the MSB escape flag removed, accented letters come out as UTF-8 instead of backslash
    // codes.
    X509_NAME_print_ex(bio, name, 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB);
    const QString out = bioText(bio);
    BIO_free(bio);
    return out;
}

QDateTime toDateTime(const ASN1_TIME* time)
{
    struct tm t = {};
    // The null test matters because OpenSSL takes a null time to mean the current time.
    if (!time || ASN1_TIME_to_tm(time, &t) != 1) return {};
    // A struct tm counts years from 1900 and months from 0: 124 and 0 are January 2024.
    return QDateTime(QDate(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday), QTime(t.tm_hour, t.tm_min, t.tm_sec), Qt::UTC);
}

// The day can differ from the UTC one: an expiry at 01:00 UTC falls on the day before at UTC-3.
QString localDate(const QDateTime& utc)
{
    return utc.toLocalTime().toString(QStringLiteral("dd/MM/yyyy"));
}

// The CNPJ characters of a text (0-9, A-Z), whatever else it holds.
QString cnpjCharacters(const QString& text)
{
    QString out;
    for (QChar c : text)
        if (cnpj::isCnpjCharacter(c)) out += c;
    return out;
}

} // namespace

Certificate::Certificate() = default;
Certificate::~Certificate() = default;
Certificate::Certificate(const Certificate&) = default;
Certificate& Certificate::operator=(const Certificate&) = default;

Certificate Certificate::fromPfxFile(const QString& path, const QByteArray& password)
{
    QFile file(path);
    // An empty path, a path that is no regular file and a file that cannot be opened all give the
    // same error kind.
    if (path.trimmed().isEmpty() || !QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        throw CertificateError(CertificateError::Kind::FileNotFound,
                               QStringLiteral("Certificado digital não encontrado: %1").arg(path));
    return fromPfx(file.readAll(), password);
}

Certificate Certificate::fromSettings(const QString& pfxPath, const QByteArray& password, const QString& storeSerial)
{
    // A PFX path takes precedence. The token store is used only when there is no path but a serial
    // number is given, and the password plays no part there.
    if (pfxPath.trimmed().isEmpty()) {
        if (!storeSerial.trimmed().isEmpty()) return TokenStore::shared().open(storeSerial);
        throw CertificateError(CertificateError::Kind::FileNotFound,
                               QStringLiteral("Nenhum certificado digital configurado. Informe o arquivo PFX do "
                                              "certificado e a senha nas configurações da empresa."));
    }
    return fromPfxFile(pfxPath, password);
}

// Takes over cert and key: Data frees them, so the caller must not. A non-null keeper is what
// marks the key as being on a token, for isOnToken and privateKeyPem.
Certificate Certificate::fromKeyHandle(X509* cert, EVP_PKEY* key, std::shared_ptr<void> keeper)
{
    auto data = std::make_shared<Data>();
    data->cert = cert;
    data->key = key;
    data->keeper = std::move(keeper);
    Certificate c;
    c.d = std::move(data);
    return c;
}

bool Certificate::isOnToken() const
{
    return d && d->keeper != nullptr;
}

void Certificate::ensureOwnedBy(const QString& cnpj) const
{
    const QString wanted = cnpjCharacters(cnpj.toUpper());
    // With no CNPJ to compare, or no certificate loaded, the check passes silently.
    if (wanted.isEmpty() || !d) return;
    const QString own = this->cnpj();
    const QString ownCpf = cpf();
    // A CNPJ is compared by its first eight characters, which name the company, so a certificate
    // of 12345678/0001 also serves the branch 12345678/0002. A CPF has to match in full.
    const bool same =
        (!own.isEmpty() && wanted.size() == 14 && own.left(8) == wanted.left(8)) || (!ownCpf.isEmpty() && ownCpf == wanted);
    if (same) return;
    // Names the holder by CNPJ, else by CPF, else by common name.
    const QString holder = own.isEmpty() ? (ownCpf.isEmpty() ? commonName() : ownCpf) : own;
    throw CertificateError(CertificateError::Kind::OtherCompany,
                           QStringLiteral("O certificado digital \"%1\" pertence a outro CNPJ/CPF (%2), não ao da empresa "
                                          "(%3). Escolha o certificado da empresa nas configurações.")
                               .arg(commonName(), holder, wanted));
}

// The CN of a name, as UTF-8 text; "" when it has none.
static QString commonNameOf(X509_NAME* name)
{
    // The -1 starts the search before the first entry, so the first CN is taken when there are
    // several.
    const int i = X509_NAME_get_index_by_NID(name, NID_commonName, -1);
    if (i < 0) return {};
    unsigned char* utf8 = nullptr;
    // OpenSSL allocates the UTF-8 buffer, so it has to be released with OPENSSL_free once the text
    // is copied.
    const int len = ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, i)));
    if (len < 0) return {};
    const QString out = QString::fromUtf8(reinterpret_cast<const char*>(utf8), len);
    OPENSSL_free(utf8);
    return out;
}

QString Certificate::issuerCommonName() const
{
    return d ? commonNameOf(X509_get_issuer_name(d->cert)) : QString();
}

Certificate Certificate::fromDer(const QByteArray& der)
{
    initFiscalLibraries();
    // d2i_X509 moves the pointer it is given, so it gets a separate one.
    const auto* p = reinterpret_cast<const unsigned char*>(der.constData());
    X509* cert = d2i_X509(nullptr, &p, long(der.size()));
    if (!cert)
        throw CertificateError(CertificateError::Kind::Unreadable,
                               QStringLiteral("O certificado digital não pôde ser lido (DER inválido)."));
    auto data = std::make_shared<Data>();
    // No key is set, so such a certificate can be read but signSha1 refuses it.
    data->cert = cert;
    Certificate c;
    c.d = std::move(data);
    return c;
}

Certificate Certificate::fromPfx(const QByteArray& pfx, const QByteArray& password)
{
    initFiscalLibraries();
    // Clears errors left by earlier OpenSSL calls, which would otherwise show up in the messages
    // below.
    ERR_clear_error();
    const auto* p = reinterpret_cast<const unsigned char*>(pfx.constData());
    PKCS12* p12 = d2i_PKCS12(nullptr, &p, long(pfx.size()));
    if (!p12)
        throw CertificateError(CertificateError::Kind::Unreadable,
                               QStringLiteral("O arquivo do certificado digital não é um PFX válido ou está danificado."));

    // An empty password may mean "no password" or "the empty password": try both, as
    // OpenSSL's own tools do.
    const char* pass = password.constData();
    int passLen = int(password.size());
    // A file without a MAC offers nothing to test the password against here, so it goes straight
    // on to PKCS12_parse.
    bool macOk = PKCS12_mac_present(p12) ? PKCS12_verify_mac(p12, pass, passLen) == 1 : true;
    if (!macOk && password.isEmpty()) {
        macOk = PKCS12_verify_mac(p12, nullptr, 0) == 1;
        // The two forms lead to different keys in PKCS#12, so PKCS12_parse must get the one that
        // matched.
        if (macOk) pass = nullptr;
    }
    if (!macOk) {
        const QString detail = openSslErrors();
        PKCS12_free(p12);
        // A MAC algorithm OpenSSL does not offer also fails the test, and must not be reported as
        // a wrong password.
        if (detail.contains(QLatin1String("unsupported")))
            throw CertificateError(CertificateError::Kind::Unreadable,
                                   QStringLiteral("O certificado digital usa uma proteção que esta instalação do "
                                                  "OpenSSL não abre (%1).")
                                       .arg(detail));
        throw CertificateError(CertificateError::Kind::WrongPassword, QStringLiteral("Senha do certificado digital incorreta."));
    }

    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;
    STACK_OF(X509)* chain = nullptr;
    const int ok = PKCS12_parse(p12, pass, &key, &cert, &chain);
    PKCS12_free(p12);
    // Extra certificates in the file are not kept.
    sk_X509_pop_free(chain, X509_free);
    if (ok != 1) {
        EVP_PKEY_free(key);
        X509_free(cert);
        throw CertificateError(CertificateError::Kind::Unreadable,
                               QStringLiteral("Não foi possível abrir o certificado digital (%1).").arg(openSslErrors()));
    }
    // Parsing can succeed with one of the two absent, for example when the file holds only
    // certificates.
    if (!key || !cert) {
        EVP_PKEY_free(key);
        X509_free(cert);
        throw CertificateError(CertificateError::Kind::NoPrivateKey,
                               QStringLiteral("O arquivo do certificado digital não contém a chave privada e o "
                                              "certificado correspondente."));
    }
    if (X509_check_private_key(cert, key) != 1) {
        EVP_PKEY_free(key);
        X509_free(cert);
        // The failed comparison leaves an entry in the error queue, which a later openSslErrors
        // call would report as its own.
        ERR_clear_error();
        throw CertificateError(CertificateError::Kind::NoPrivateKey,
                               QStringLiteral("A chave privada do arquivo não corresponde ao certificado digital."));
    }
    // From here Data owns key and cert, so no further manual freeing is needed.
    auto data = std::make_shared<Data>();
    data->pfx = pfx;
    data->password = password;
    data->key = key;
    data->cert = cert;
    Certificate c;
    c.d = std::move(data);
    return c;
}

QString Certificate::subject() const
{
    return d ? nameText(X509_get_subject_name(d->cert)) : QString();
}
QString Certificate::issuer() const
{
    return d ? nameText(X509_get_issuer_name(d->cert)) : QString();
}

QString Certificate::commonName() const
{
    return d ? commonNameOf(X509_get_subject_name(d->cert)) : QString();
}

// The text of the subject-alternative-name "otherName" with that OID, "" when absent.
QString Certificate::otherName(const char* oid) const
{
    if (!d) return {};
    auto* names = static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(d->cert, NID_subject_alt_name, nullptr, nullptr));
    QString found;
    // Stops at the first non-empty match. Without the extension `names` is null and the loop does
    // not run.
    for (int i = 0; names && i < sk_GENERAL_NAME_num(names) && found.isEmpty(); ++i) {
        const GENERAL_NAME* gn = sk_GENERAL_NAME_value(names, i);
        if (gn->type != GEN_OTHERNAME) continue;
        char text[64];
        // The final 1 asks for the dotted number even when OpenSSL knows a name for the OID, so it
        // can be compared with `oid`.
        OBJ_obj2txt(text, sizeof text, gn->d.otherName->type_id, 1);
        if (qstrcmp(text, oid) != 0) continue;
        const ASN1_TYPE* value = gn->d.otherName->value;
        if (value
            && (value->type == V_ASN1_OCTET_STRING || value->type == V_ASN1_PRINTABLESTRING || value->type == V_ASN1_UTF8STRING
                || value->type == V_ASN1_IA5STRING)) {
            const ASN1_STRING* s = value->value.asn1_string;
            // Latin-1 gives one character per byte, which keeps the fixed offsets used by cpf
            // valid.
            found = QString::fromLatin1(reinterpret_cast<const char*>(ASN1_STRING_get0_data(s)), ASN1_STRING_length(s));
        }
    }
    GENERAL_NAMES_free(names);
    return found;
}

QString Certificate::cnpj() const
{
    if (!d) return {};
    const QString found = cnpjCharacters(otherName("2.16.76.1.3.3").toUpper());
    if (found.size() == 14) return found;
    const QString cn = commonName();
    // Falls back to a common name of the form "NAME:12345678000195". The part after the last colon
    // must be exactly 14 CNPJ characters, so an 11-digit CPF there gives "".
    const qsizetype colon = cn.lastIndexOf(QLatin1Char(':'));
    const QString tail = colon >= 0 ? cn.mid(colon + 1).trimmed() : QString();
    return tail.size() == 14 && cnpjCharacters(tail) == tail ? tail : QString();
}

QString Certificate::cpf() const
{
    // e-CPF: date of birth (8), CPF (11), then other fields.
    const QString data = otherName("2.16.76.1.3.1");
    // "0101198012345678901" gives "12345678901" once the eight digits of the birth date are
    // skipped.
    const QString cpf = data.mid(8, 11);
    // cnpjCharacters lets letters through, so they are excluded separately.
    if (cpf.size() == 11 && cnpjCharacters(cpf) == cpf && !cpf.contains(QRegularExpression(QStringLiteral("[A-Z]")))) return cpf;
    return {};
}

QString Certificate::serialNumber() const
{
    if (!d) return {};
    // Goes through a BIGNUM because a serial number can be longer than any built-in integer type.
    BIGNUM* bn = ASN1_INTEGER_to_BN(X509_get0_serialNumber(d->cert), nullptr);
    char* hex = BN_bn2hex(bn);
    const QString out = QString::fromLatin1(hex).toUpper();
    OPENSSL_free(hex);
    BN_free(bn);
    return out;
}

QDateTime Certificate::notBefore() const
{
    return d ? toDateTime(X509_get0_notBefore(d->cert)) : QDateTime();
}
QDateTime Certificate::notAfter() const
{
    return d ? toDateTime(X509_get0_notAfter(d->cert)) : QDateTime();
}

bool Certificate::isValidAt(const QDateTime& when) const
{
    return d && notBefore() <= when && when <= notAfter();
}

qint64 Certificate::daysToExpiry() const
{
    // Negative once the expiry day has passed, and 0 throughout that day, since daysTo counts
    // changes of date and not spans of 24 hours.
    return QDateTime::currentDateTimeUtc().daysTo(notAfter());
}

void Certificate::ensureValidAt(const QDateTime& when) const
{
    if (!d) throw CertificateError(CertificateError::Kind::FileNotFound, QStringLiteral("Nenhum certificado digital carregado."));
    // Both limits belong to the validity period, as in isValidAt: a moment equal to notAfter still
    // passes.
    if (when > notAfter())
        throw CertificateError(CertificateError::Kind::Expired,
                               QStringLiteral("Certificado digital vencido em %1 (%2). Renove o certificado para "
                                              "emitir documentos fiscais.")
                                   .arg(localDate(notAfter()), commonName()));
    if (when < notBefore())
        throw CertificateError(
            CertificateError::Kind::NotYetValid,
            QStringLiteral("Certificado digital válido somente a partir de %1 (%2).").arg(localDate(notBefore()), commonName()));
}

QByteArray Certificate::certificateDer() const
{
    if (!d) return {};
    unsigned char* out = nullptr;
    // Given a null pointer, i2d_X509 allocates the buffer itself; it is copied and then released.
    const int len = i2d_X509(d->cert, &out);
    QByteArray der(reinterpret_cast<const char*>(out), len);
    OPENSSL_free(out);
    return der;
}

QByteArray Certificate::certificatePem() const
{
    if (!d) return {};
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, d->cert);
    const QByteArray out = bioText(bio).toLatin1();
    BIO_free(bio);
    return out;
}

QByteArray Certificate::privateKeyPem() const
{
    // A key on a token is not written out, so the result is empty, as it is for a certificate
    // without a key.
    if (!d || !d->key || d->keeper) return {};
    BIO* bio = BIO_new(BIO_s_mem());
    // No cipher is given, so the PEM text holds the key unencrypted.
    PEM_write_bio_PrivateKey(bio, d->key, nullptr, nullptr, 0, nullptr, nullptr);
    const QByteArray out = bioText(bio).toLatin1();
    BIO_free(bio);
    return out;
}

QByteArray Certificate::pfx() const
{
    return d ? d->pfx : QByteArray();
}
QByteArray Certificate::password() const
{
    return d ? d->password : QByteArray();
}
// The pointer still belongs to Data: callers must not free it, nor use it after the last
// Certificate sharing that Data is gone. The same holds for x509.
EVP_PKEY* Certificate::privateKey() const
{
    return d ? d->key : nullptr;
}
X509* Certificate::x509() const
{
    return d ? d->cert : nullptr;
}

QByteArray Certificate::signSha1(const QByteArray& data) const
{
    if (!d || !d->key)
        throw CertificateError(CertificateError::Kind::FileNotFound, QStringLiteral("Nenhum certificado digital carregado."));
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    size_t len = 0;
    QByteArray signature;
    // The Final call without a buffer only asks for the largest possible signature length, to size
    // the array.
    bool ok = EVP_DigestSignInit(ctx, nullptr, EVP_sha1(), nullptr, d->key) == 1
              && EVP_DigestSignUpdate(ctx, data.constData(), size_t(data.size())) == 1
              && EVP_DigestSignFinal(ctx, nullptr, &len) == 1;
    if (ok) {
        signature.resize(qsizetype(len));
        ok = EVP_DigestSignFinal(ctx, reinterpret_cast<unsigned char*>(signature.data()), &len) == 1;
        // The second Final call sets len to the bytes really written, which may be fewer than the
        // maximum.
        signature.resize(qsizetype(len));
    }
    // Freed before the throw, so a failed signature does not leak the context.
    EVP_MD_CTX_free(ctx);
    if (!ok) throw SignatureError(QStringLiteral("Falha ao assinar com o certificado digital: %1").arg(openSslErrors()));
    return signature;
}

} // namespace zorv::fiscal
