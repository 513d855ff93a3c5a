#pragma once
// Exception classes of the program. The message layer turns an exception into a plain
// Portuguese text by its class (see className()), so every error raised by our layers
// derives from zorv::Exception and names its family.
#include <QString>
#include <exception>
#include <string>

namespace zorv {

class Exception : public std::exception {
public:
    explicit Exception(QString message) : m_message(std::move(message)), m_utf8(m_message.toStdString()) {}
    ~Exception() override = default;
    const char* what() const noexcept override { return m_utf8.c_str(); }
    const QString& message() const noexcept { return m_message; }
    // The family name the error treatment and the logs print ("[%s] %s").
    virtual QString className() const { return QStringLiteral("Exception"); }

private:
    QString m_message;
    std::string m_utf8;
};

#define ZORV_EXCEPTION_CLASS(Name, Base, ClassText)                                                                              \
    class Name : public Base {                                                                                                   \
    public:                                                                                                                      \
        using Base::Base;                                                                                                        \
        QString className() const override { return QStringLiteral(ClassText); }                                                 \
    };

// Every error of the database layer descends from DatabaseError.
ZORV_EXCEPTION_CLASS(DatabaseError, Exception, "EDatabaseError")
// A value that cannot be converted (text to number, date, money...).
ZORV_EXCEPTION_CLASS(ConvertError, Exception, "EConvertError")
// Reading or writing a file failed.
ZORV_EXCEPTION_CLASS(InOutError, Exception, "EInOutError")
ZORV_EXCEPTION_CLASS(OutOfMemoryError, Exception, "EOutOfMemory")
// An operation that the object's state does not allow.
ZORV_EXCEPTION_CLASS(InvalidOperation, Exception, "EInvalidOperation")
// A bad argument passed by the caller.
ZORV_EXCEPTION_CLASS(ArgumentError, Exception, "EArgumentException")
ZORV_EXCEPTION_CLASS(AccessViolation, Exception, "EAccessViolation")

#undef ZORV_EXCEPTION_CLASS

// The silent abort: ends the current user action without any message.
class Abort : public Exception {
public:
    Abort() : Exception(QStringLiteral("Operation aborted")) {}
    QString className() const override { return QStringLiteral("EAbort"); }
};

// The message of any exception: ours, or the what() of a foreign one as UTF-8.
inline QString messageOf(const std::exception& e)
{
    if (const auto* z = dynamic_cast<const Exception*>(&e)) return z->message();
    return QString::fromUtf8(e.what());
}

// Raises the silent abort.
[[noreturn]] inline void abortAction()
{
    throw Abort();
}

} // namespace zorv
