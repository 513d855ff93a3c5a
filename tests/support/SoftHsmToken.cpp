/*
 * Sets up a disposable SoftHSM2 environment in a temporary folder and fills it by running external
 * command-line tools. The constructor writes the configuration and points SOFTHSM2_CONF at it, and
 * the destructor puts the variable back and deletes the folder. initToken stores the label and PIN
 * that importPfx later hands to both tools, so it has to run first. Failed checks and failed tools
 * end as std::runtime_error.
 */
#include "SoftHsmToken.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <stdexcept>

namespace zorv::test {

namespace {

void fail(const QString& what)
{
    throw std::runtime_error(what.toStdString());
}

void writePrivate(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) fail(QStringLiteral("cannot write ") + path);
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace

// The first path that exists wins. An empty result means no module was found, which the
// constructor treats as SoftHSM2 not being installed.
QString SoftHsmToken::softHsmModule()
{
    for (const char* p : {"/usr/lib/x86_64-linux-gnu/softhsm/libsofthsm2.so", "/usr/lib/aarch64-linux-gnu/softhsm/libsofthsm2.so",
                          "/usr/lib/softhsm/libsofthsm2.so"})
        if (QFile::exists(QString::fromLatin1(p))) return QString::fromLatin1(p);
    return {};
}

SoftHsmToken::SoftHsmToken()
{
    if (QStandardPaths::findExecutable(QStringLiteral("softhsm2-util")).isEmpty() || softHsmModule().isEmpty())
        fail(QStringLiteral("SoftHSM2 is not installed (scripts/install-deps.sh installs softhsm2)"));
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/zorv-softhsm-XXXXXX"));
    // The QTemporaryDir is local and would delete the folder when the constructor returns, so
    // removal is left to the destructor.
    dir.setAutoRemove(false);
    if (!dir.isValid()) fail(QStringLiteral("cannot make the token folder"));
    m_dir = dir.path();
    QDir().mkpath(m_dir + QStringLiteral("/tokens"));
    writePrivate(configFile(), "directories.tokendir = " + (m_dir + QStringLiteral("/tokens")).toUtf8()
                                   + "\nobjectstore.backend = file\nlog.level = ERROR\nslots.removable = true\n");
    // qgetenv returns an empty array both for an unset variable and for one set to nothing, so
    // whether it was set is kept apart for the destructor.
    m_hadPreviousConf = qEnvironmentVariableIsSet("SOFTHSM2_CONF");
    m_previousConf = qgetenv("SOFTHSM2_CONF");
    qputenv("SOFTHSM2_CONF", configFile().toLocal8Bit());
}

SoftHsmToken::~SoftHsmToken()
{
    if (m_hadPreviousConf)
        qputenv("SOFTHSM2_CONF", m_previousConf);
    else
        qunsetenv("SOFTHSM2_CONF");
    QDir(m_dir).removeRecursively();
}

void SoftHsmToken::run(const QString& program, const QStringList& args) const
{
    QProcess p;
    // Merging stderr into stdout puts the tool's own error text into the exception message below.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    // waitForFinished is also false when the program could not start or is still running after
    // 60000 ms, so those cases fail like a non-zero exit code.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        fail(program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(p.readAll()));
}

void SoftHsmToken::initToken(const QString& label, const QByteArray& pin)
{
    m_label = label;
    m_pin = pin;
    // With --free the tool picks an uninitialised slot itself, so no slot number is needed.
    run(QStringLiteral("softhsm2-util"),
        {QStringLiteral("--init-token"), QStringLiteral("--free"), QStringLiteral("--label"), label, QStringLiteral("--so-pin"),
         QStringLiteral("87654321"), QStringLiteral("--pin"), QString::fromLatin1(pin)});
}

// Splits the PFX into a PEM key for softhsm2-util and a DER certificate for pkcs11-tool. Both
// objects get the same id, which is how PKCS#11 users pair a certificate with its private key.
void SoftHsmToken::importPfx(const QByteArray& pfx, const QByteArray& password, const QString& id)
{
    // d2i_PKCS12 moves the pointer it is given past the parsed bytes, so it gets a separate one.
    const auto* p = reinterpret_cast<const unsigned char*>(pfx.constData());
    PKCS12* p12 = d2i_PKCS12(nullptr, &p, long(pfx.size()));
    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;
    STACK_OF(X509)* chain = nullptr;
    // PKCS12_parse can succeed on a file without a key or without a certificate, so both are
    // checked too.
    const bool ok = p12 && PKCS12_parse(p12, password.constData(), &key, &cert, &chain) == 1 && key && cert;
    PKCS12_free(p12);
    sk_X509_pop_free(chain, X509_free);
    QByteArray keyPem, certDer;
    if (ok) {
        BIO* bio = BIO_new(BIO_s_mem());
        PEM_write_bio_PKCS8PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
        char* data = nullptr;
        const long len = BIO_get_mem_data(bio, &data);
        // The bytes belong to the BIO and must be copied before BIO_free.
        keyPem = QByteArray(data, int(len));
        BIO_free(bio);
        unsigned char* der = nullptr;
        const int derLen = i2d_X509(cert, &der);
        certDer = QByteArray(reinterpret_cast<const char*>(der), derLen);
        OPENSSL_free(der);
    }
    // Released before the failure is thrown; both functions accept null, so the good and the bad
    // path share them.
    EVP_PKEY_free(key);
    X509_free(cert);
    if (!ok) fail(QStringLiteral("cannot read the PFX to import"));

    const QString keyFile = m_dir + QStringLiteral("/import-key.pem");
    const QString certFile = m_dir + QStringLiteral("/import-cert.der");
    writePrivate(keyFile, keyPem);
    writePrivate(certFile, certDer);
    const QString pin = QString::fromLatin1(m_pin);
    try {
        run(QStringLiteral("softhsm2-util"),
            {QStringLiteral("--import"), keyFile, QStringLiteral("--token"), m_label, QStringLiteral("--label"),
             QStringLiteral("zorv"), QStringLiteral("--id"), id, QStringLiteral("--pin"), pin});
        run(QStringLiteral("pkcs11-tool"),
            {QStringLiteral("--module"), softHsmModule(), QStringLiteral("--token-label"), m_label, QStringLiteral("--login"),
             QStringLiteral("--pin"), pin, QStringLiteral("--write-object"), certFile, QStringLiteral("--type"),
             QStringLiteral("cert"), QStringLiteral("--id"), id, QStringLiteral("--label"), QStringLiteral("zorv")});
    } catch (...) {
        // The key file is unencrypted, so it is deleted on failure as well before the exception
        // goes on.
        QFile::remove(keyFile);
        QFile::remove(certFile);
        throw;
    }
    QFile::remove(keyFile);
    QFile::remove(certFile);
}

void SoftHsmToken::removeTokens()
{
    QDir tokens(m_dir + QStringLiteral("/tokens"));
    tokens.removeRecursively();
    // The configuration still names this folder, so it is made again, empty.
    QDir().mkpath(tokens.path());
}

} // namespace zorv::test
