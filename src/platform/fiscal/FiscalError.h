#pragma once
// Errors of the fiscal layer. Every one is a zorv::Exception with a plain Portuguese message
// the user can read; the kind says what went wrong for the code that must react to it.
#include "platform/core/Exceptions.h"

#include <QStringList>

namespace zorv::fiscal {

// Anything the fiscal layer cannot do (missing schema folder, data file, bad document data).
class FiscalError : public Exception {
public:
    using Exception::Exception;
    QString className() const override { return QStringLiteral("EFiscalError"); }
};

// The signing certificate could not be used.
class CertificateError : public FiscalError {
public:
    enum class Kind {
        FileNotFound, // the PFX file does not exist or cannot be read
        Unreadable, // not a PFX file, or damaged
        WrongPassword, // the password does not open the file
        NoPrivateKey, // the file holds no private key, or no certificate for it
        Expired, // past its validity
        NotYetValid, // before its validity
        NotSupported, // a certificate store without a file (Windows store serial number)
        TokenNotFound, // no token or card holds the certificate (removed, no reader, no driver)
        WrongPin, // the token refused the PIN
        PinLocked, // the token's PIN is blocked (too many wrong tries)
        PinCancelled, // the user did not give the PIN
        OtherCompany, // the certificate belongs to another CNPJ
    };
    CertificateError(Kind kind, QString message) : FiscalError(std::move(message)), m_kind(kind) {}
    QString className() const override { return QStringLiteral("ECertificateError"); }
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

// An XML text that was refused before or while parsing it.
class XmlError : public FiscalError {
public:
    enum class Kind {
        Malformed, // not well-formed XML
        Forbidden, // a DTD, entity declarations or other constructs we never accept
        TooLarge, // above the size limit
        UnexpectedRoot, // well-formed, but not the document the caller asked for
    };
    XmlError(Kind kind, QString message) : FiscalError(std::move(message)), m_kind(kind) {}
    QString className() const override { return QStringLiteral("EXmlError"); }
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

// A document that does not pass its schema. alerts() holds one formatted line per failure.
class SchemaValidationError : public FiscalError {
public:
    SchemaValidationError(QString message, QStringList alerts) : FiscalError(std::move(message)), m_alerts(std::move(alerts)) {}
    QString className() const override { return QStringLiteral("ESchemaValidationError"); }
    const QStringList& alerts() const { return m_alerts; }

private:
    QStringList m_alerts;
};

// Signing or verifying failed for a reason other than the certificate itself.
class SignatureError : public FiscalError {
public:
    using FiscalError::FiscalError;
    QString className() const override { return QStringLiteral("ESignatureError"); }
};

} // namespace zorv::fiscal
