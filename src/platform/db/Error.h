#pragma once
// The one exception type of the database layer: Firebird's own message and codes.
#include "platform/core/Exceptions.h"

#include <QString>
#include <vector>

namespace zorv::db {

class Error : public DatabaseError {
public:
    Error(QString message, long gdscode = 0, int sqlcode = 0, QString sqlstate = {}, std::vector<long> codes = {})
        : DatabaseError(std::move(message))
        , m_gdscode(gdscode)
        , m_sqlcode(sqlcode)
        , m_sqlstate(std::move(sqlstate))
        , m_codes(std::move(codes))
    {
        if (m_codes.empty() && m_gdscode) m_codes.push_back(m_gdscode);
    }

    // Firebird's status code (isc_* / gdscode), 0 when the error is ours.
    long gdscode() const { return m_gdscode; }
    int sqlcode() const { return m_sqlcode; }
    // Five-character SQLSTATE ("23000"), empty when unknown.
    const QString& sqlstate() const { return m_sqlstate; }
    // Every status code of the error, the main one first.
    const std::vector<long>& codes() const { return m_codes; }
    bool hasCode(long code) const;

    bool isUniqueViolation() const; // primary or unique key
    bool isForeignKeyViolation() const;
    bool isLockConflict() const; // lock conflict, update conflict, deadlock or lock time-out
    // A row changed and committed by another transaction while this one waited for it: in
    // read committed the same statement may run again and see the committed row.
    bool isUpdateConflict() const;
    bool isConnectionLost() const;
    // The engine itself could not be loaded (its plugin is missing or broken).
    bool isEngineMissing() const;
    // Text the database's character set cannot hold (an emoji, Chinese characters).
    bool isTransliterationFailure() const;
    // For the engine errors a shop owner can act on, the Portuguese sentence that says what is
    // wrong and what to do (the message starts with it and keeps the engine's text as the
    // detail); empty for the others.
    const QString& explanation() const { return m_explanation; }
    void setExplanation(QString text) { m_explanation = std::move(text); }

private:
    long m_gdscode;
    int m_sqlcode;
    QString m_sqlstate;
    std::vector<long> m_codes;
    QString m_explanation;
};

} // namespace zorv::db
