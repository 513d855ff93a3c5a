#pragma once
// Windows-style ini files ("config.ini", "backup.ini", device files), with the semantics of the
// Windows profile functions the old program used:
//
// - "[Section]" lines open a section; "key=value" lines inside it hold the values. Lines before
//   the first section, lines starting with ';' and lines without '=' are kept but never read.
// - Section and key names are compared without case and with surrounding spaces removed.
// - Values are raw text: no quoting, no escaping, no inline comments; only the spaces around the
//   value are removed. A present key with an empty value reads as "" (not as the default).
// - When a section or key appears twice, the first one is read (and written).
// - A missing file, section or key reads as the default; so does a value that does not convert.
// - Each call opens, reads (and writes) and closes the file; nothing is kept open or cached.
// - Files are read as UTF-8, or as Windows-1252 when the bytes are not valid UTF-8 (files
//   written by the old program), and written as UTF-8 with the file's own line ending
//   ("\r\n" for a new file). Writing replaces the file atomically and keeps every other line
//   (comments, unknown keys, order) as it was.
// - A write that fails throws zorv::InOutError naming the file. The folder must exist.
// - A file opened OwnerOnly (one that holds a secret) is written readable and writable by its
//   owner alone (0600): created so, and an existing file tightened at each write, before any
//   byte of the new contents is written.
#include "platform/core/Money.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace zorv {

class IniFile {
public:
    // Who may read the file a write leaves: whoever the system's defaults let (Shared), or its
    // owner alone (OwnerOnly).
    enum class Access { Shared, OwnerOnly };

    explicit IniFile(QString fileName, Access access = Access::Shared);

    const QString& fileName() const { return m_fileName; }
    bool exists() const;

    QString readString(const QString& section, const QString& key, const QString& defaultValue = {}) const;
    // Decimal with an optional sign ("3050", "-1", "+7"); anything else, or a value outside
    // the int range, gives the default.
    int readInteger(const QString& section, const QString& key, int defaultValue) const;
    // An integer value: 0 is false, any other true; anything else gives the default.
    bool readBool(const QString& section, const QString& key, bool defaultValue) const;
    // For measures such as label sizes, never for money: "12.5" (also "12,5", as files written
    // on a Brazilian Windows hold it); anything else gives the default.
    double readFloat(const QString& section, const QString& key, double defaultValue) const;
    // An amount written by writeMoney ("1234.5600"), or Brazilian text ("1.234,56").
    Money readMoney(const QString& section, const QString& key, Money defaultValue) const;
    // "dd/MM/yyyy hh:mm:ss", local time; a date alone ("dd/MM/yyyy") or hours and minutes
    // without seconds are accepted too. Anything else gives the default.
    QDateTime readDateTime(const QString& section, const QString& key, const QDateTime& defaultValue) const;

    void writeString(const QString& section, const QString& key, const QString& value);
    void writeInteger(const QString& section, const QString& key, int value);
    // "1" or "0".
    void writeBool(const QString& section, const QString& key, bool value);
    // The shortest text that reads back as the same double, with a point ("12.5").
    void writeFloat(const QString& section, const QString& key, double value);
    // Four decimals with a point ("1234.5600").
    void writeMoney(const QString& section, const QString& key, Money value);
    void writeDateTime(const QString& section, const QString& key, const QDateTime& value);

    // The section has at least one key (as the old ini class answered).
    bool sectionExists(const QString& section) const;
    bool valueExists(const QString& section, const QString& key) const;
    // Section names in file order, each once.
    QStringList readSections() const;
    // Key names of the section in file order, each once.
    QStringList readSection(const QString& section) const;
    // "key=value" for each key of the section, as readSection/readString give them.
    QStringList readSectionValues(const QString& section) const;
    // Removes the section (every block with that name) with all its lines.
    void eraseSection(const QString& section);
    // Removes the key from the section. A missing file, section or key changes nothing.
    void deleteKey(const QString& section, const QString& key);

private:
    QString m_fileName;
    Access m_access = Access::Shared;
};

} // namespace zorv
