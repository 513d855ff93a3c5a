/*
 * Sorts a database error by looking for known status codes among those Error keeps. Nearly every
 * test goes through hasCode; isEngineMissing scans the list itself, as it matches a range. The
 * tests overlap and change nothing, so callers may ask them in any order.
 */
#include "Error.h"

namespace zorv::db {

// Firebird status codes (isc_*).
namespace {
constexpr long kUniqueKey = 335544665; // isc_unique_key_violation
constexpr long kNoDup = 335544349; // isc_no_dup (unique index)
constexpr long kForeignKey = 335544466; // isc_foreign_key
constexpr long kLockConflict = 335544345; // isc_lock_conflict
constexpr long kUpdateConflict = 335544451; // isc_update_conflict
constexpr long kDeadlock = 335544336; // isc_deadlock
constexpr long kLockTimeout = 335544510; // isc_lock_timeout
constexpr long kNetRead = 335544726; // isc_net_read_err
constexpr long kNetWrite = 335544727; // isc_net_write_err
constexpr long kConnLost = 335544741; // isc_lost_db_connection
constexpr long kShutdown = 335544856; // isc_att_shutdown
constexpr long kTransliteration = 335544565; // isc_transliteration_failed
// Both ends count: 335545004 to 335545008 takes in five consecutive codes, compared as a range in
// isEngineMissing.
constexpr long kPluginFirst = 335545004; // isc_pman_cannot_load_plugin
constexpr long kPluginLast = 335545008; // isc_pman_plugin_notfound
} // namespace

bool Error::hasCode(long code) const
{
    // The telling code is often not the main one, so the whole list is searched and not gdscode()
    // alone.
    for (long c : m_codes)
        if (c == code) return true;
    return false;
}

bool Error::isUniqueViolation() const
{
    return hasCode(kUniqueKey) || hasCode(kNoDup);
}
bool Error::isForeignKeyViolation() const
{
    return hasCode(kForeignKey);
}
bool Error::isLockConflict() const
{
    return hasCode(kLockConflict) || hasCode(kUpdateConflict) || hasCode(kDeadlock) || hasCode(kLockTimeout);
}
bool Error::isUpdateConflict() const
{
    // Such an error also answers true to isLockConflict: test this one first where the two are
    // handled differently.
    return hasCode(kUpdateConflict);
}
bool Error::isConnectionLost() const
{
    return hasCode(kNetRead) || hasCode(kNetWrite) || hasCode(kConnLost) || hasCode(kShutdown);
}

bool Error::isEngineMissing() const
{
    for (long c : m_codes)
        if (c >= kPluginFirst && c <= kPluginLast) return true;
    return false;
}

bool Error::isTransliterationFailure() const
{
    return hasCode(kTransliteration);
}

} // namespace zorv::db
