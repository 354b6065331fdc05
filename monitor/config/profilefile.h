#pragma once

#include <QString>
#include <QStringView>

// A Windows profile (INI) file, read and written one key at a time with the semantics of the
// Windows profile-string functions: lines "[SECTION]" and "KEY=value", names matched without
// regard to case, values trimmed and unquoted, text in the system code page. Every call reads
// the file afresh; nothing is cached and no handle stays open. A write edits only the key's
// own line (or adds one) and keeps every other byte of the file, then replaces the file
// atomically, keeping its owner and mode; in a folder that refuses new files it rewrites
// the file in place.
class ProfileFile final
{
public:
    explicit ProfileFile(QString path);

    // A file larger than this is treated as unreadable (defaults apply) and never rewritten.
    static constexpr qint64 MaxFileSize = 16 * 1024 * 1024;

    const QString &path() const { return m_path; }

    // Value of the key: blanks around it and one pair of enclosing quotes removed, cut to at
    // most capacity - 1 bytes in the system code page without splitting a character. The
    // default (cut the same way) when the file, the section or the key is missing.
    QString readString(QStringView section, QStringView key, const QString &defaultValue,
                       int capacity) const;

    // The decimal number at the start of the value (blanks and one sign allowed before the
    // digits), 0 when the value does not begin with one; the default when the key is missing
    // or its value is empty. Digits beyond +-2^40 saturate there, far outside 32 bits, so a
    // number too large is never wrapped to a small one.
    qint64 readInt(QStringView section, QStringView key, qint32 defaultValue) const;

    // Stores "KEY=value", creating the section and the file when needed. False when the file
    // could not be written, would grow beyond MaxFileSize, or the names or the value cannot
    // be stored (empty name, line break, '=' in a key); the file is then left as it was.
    bool writeString(QStringView section, QStringView key, QStringView value) const;

private:
    QString m_path;
};
