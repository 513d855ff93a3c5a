#pragma once
// A PKCS#11 token for the tests: SoftHSM2 with its own configuration and token folder (under
// a folder made for it), selected for this process through SOFTHSM2_CONF while the object
// lives. The token is made and filled by SoftHSM's and OpenSC's own tools (softhsm2-util,
// pkcs11-tool), as a shop's token is made by its issuer, not through the code under test.
//
// The program's TokenStore reaches it through p11-kit's proxy module, where the softhsm2
// package registers its driver. SoftHSM reads SOFTHSM2_CONF when the module is initialised:
// close every store (TokenStore::resetShared()) and drop their certificates before a second
// SoftHsmToken is used in the same process.
#include <QByteArray>
#include <QString>

namespace zorv::test {

class SoftHsmToken {
public:
    // Creates the configuration and an empty token folder: the module then reports no token
    // holding a certificate (a token removed). Fails the test (throws) when SoftHSM is missing.
    SoftHsmToken();
    ~SoftHsmToken();
    SoftHsmToken(const SoftHsmToken&) = delete;
    SoftHsmToken& operator=(const SoftHsmToken&) = delete;

    // Initialises a token with that label and user PIN (security officer PIN "87654321").
    void initToken(const QString& label = QStringLiteral("ZORV A3"), const QByteArray& pin = "1234");
    // Imports the private key and the certificate of a PFX (PKCS#12) into the token, under one
    // object id, as an A3 certificate's issuer does. The chain's CA certificates are not imported.
    void importPfx(const QByteArray& pfx, const QByteArray& password, const QString& id = QStringLiteral("01"));
    // Empties the token folder (the token unplugged; seen by the next module initialisation).
    void removeTokens();

    QString label() const { return m_label; }
    QByteArray pin() const { return m_pin; }
    QString configFile() const { return m_dir + QStringLiteral("/softhsm2.conf"); }
    // The SoftHSM module itself, for the raw PKCS#11 comparison of the benchmark.
    static QString softHsmModule();

private:
    void run(const QString& program, const QStringList& args) const;
    QString m_dir;
    QString m_label;
    QByteArray m_pin;
    QByteArray m_previousConf;
    bool m_hadPreviousConf = false;
};

} // namespace zorv::test
