#include "config/profilefile.h"

#include "platform/codepagetext.h"

#include <QByteArrayView>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <cstring>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// Numbers read from a value stop growing here: far outside 32 bits, so a caller narrowing
// the result sees an overflow instead of a wrapped small number.
constexpr qint64 IntCeiling = qint64(1) << 40;

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// Half-open byte range [begin, end) of the file's contents.
struct Range
{
    qsizetype begin = 0;
    qsizetype end = 0;

    qsizetype size() const { return end - begin; }
};

Range trimmed(const QByteArray &bytes, Range r)
{
    while (r.begin < r.end && isBlank(bytes[r.begin]))
        ++r.begin;
    while (r.end > r.begin && isBlank(bytes[r.end - 1]))
        --r.end;
    return r;
}

// Searches only inside the range, so that a file of many lines is scanned once.
qsizetype findIn(const QByteArray &bytes, Range r, char c)
{
    const void *hit = std::memchr(bytes.constData() + r.begin, c, size_t(r.size()));
    return hit ? static_cast<const char *>(hit) - bytes.constData() : -1;
}

qsizetype findLastIn(const QByteArray &bytes, Range r, char c)
{
    for (qsizetype i = r.end - 1; i >= r.begin; --i)
        if (bytes[i] == c)
            return i;
    return -1;
}

// One line: [begin, contentEnd) is its text, [contentEnd, next) its LF or CRLF ending
// (empty for a last line without one).
struct Line
{
    qsizetype begin = 0;
    qsizetype contentEnd = 0;
    qsizetype next = 0;
};

Line lineAt(const QByteArray &bytes, qsizetype pos)
{
    const qsizetype newline = findIn(bytes, {pos, bytes.size()}, '\n');
    if (newline < 0)
        return {pos, bytes.size(), bytes.size()};
    const qsizetype end = newline > pos && bytes[newline - 1] == '\r' ? newline - 1 : newline;
    return {pos, end, newline + 1};
}

enum class LineKind { Other, Section, Key };

struct ParsedLine
{
    LineKind kind = LineKind::Other;
    Range name;
    Range value;
};

constexpr QByteArrayView Utf8Bom("\xEF\xBB\xBF");

// "[name]" (text after the last ']' ignored), "name=value", or anything else: comments
// (';'), blank lines, lines without '=' and "[" without a closing bracket.
ParsedLine parseLine(const QByteArray &bytes, const Line &line)
{
    Range text{line.begin, line.contentEnd};
    if (text.begin == 0 && bytes.startsWith(Utf8Bom))
        text.begin = qMin(text.end, Utf8Bom.size());
    text = trimmed(bytes, text);
    if (text.size() == 0)
        return {};
    const char first = bytes[text.begin];
    if (first == '[') {
        const qsizetype close = findLastIn(bytes, {text.begin + 1, text.end}, ']');
        if (close < 0)
            return {};
        return {LineKind::Section, trimmed(bytes, {text.begin + 1, close}), {}};
    }
    if (first == ';')
        return {};
    const qsizetype equals = findIn(bytes, text, '=');
    if (equals < 0)
        return {};
    return {LineKind::Key, trimmed(bytes, {text.begin, equals}),
            trimmed(bytes, {equals + 1, text.end})};
}

bool nameMatches(const QByteArray &bytes, Range name, QStringView wanted)
{
    const QString text = FromSystemCodePage(QByteArrayView(bytes).sliced(name.begin, name.size()));
    return text.compare(wanted, Qt::CaseInsensitive) == 0;
}

// Where a key stands: the first section of that name, the first key of that name in it,
// and the section's last key line (where a new key goes).
struct KeyLocation
{
    std::optional<Line> section;
    std::optional<Line> key;
    std::optional<Line> lastKey;
    Range value;
};

KeyLocation locate(const QByteArray &bytes, QStringView section, QStringView key)
{
    KeyLocation where;
    for (qsizetype pos = 0; pos < bytes.size();) {
        const Line line = lineAt(bytes, pos);
        pos = line.next;
        const ParsedLine parsed = parseLine(bytes, line);
        if (!where.section) {
            if (parsed.kind == LineKind::Section && nameMatches(bytes, parsed.name, section))
                where.section = line;
            continue;
        }
        if (parsed.kind == LineKind::Section)
            break;
        if (parsed.kind != LineKind::Key)
            continue;
        where.lastKey = line;
        if (!where.key && nameMatches(bytes, parsed.name, key)) {
            where.key = line;
            where.value = parsed.value;
        }
    }
    return where;
}

enum class FileState { Missing, Loaded, Unusable };

struct Contents
{
    FileState state = FileState::Unusable;
    QByteArray bytes;
};

// Anything but a regular file of sane size in a byte encoding is unusable: it is neither
// parsed nor ever rewritten. UTF-16 files are left to their own tools.
Contents load(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return {FileState::Missing, {}};
    if (!info.isFile() || info.size() > ProfileFile::MaxFileSize)
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // As much as the file holds (and a byte more, to see a file that grew past the limit
    // since): a read of the limit itself would allocate it on every key read.
    QByteArray bytes = file.read(qMin(file.size(), ProfileFile::MaxFileSize) + 1);
    if (file.error() != QFileDevice::NoError || bytes.size() > ProfileFile::MaxFileSize)
        return {};
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return {};
    return {FileState::Loaded, std::move(bytes)};
}

// The value's bytes, trimmed and without one pair of enclosing quotes; nullopt when the
// file, the section or the key is missing.
std::optional<QByteArray> storedValue(const QString &path, QStringView section, QStringView key)
{
    section = section.trimmed();
    key = key.trimmed();
    if (section.isEmpty() || key.isEmpty())
        return std::nullopt;
    const Contents contents = load(path);
    if (contents.state != FileState::Loaded)
        return std::nullopt;
    const KeyLocation where = locate(contents.bytes, section, key);
    if (!where.key)
        return std::nullopt;
    Range value = where.value;
    if (value.size() >= 2) {
        const char quote = contents.bytes[value.begin];
        if ((quote == '"' || quote == '\'') && contents.bytes[value.end - 1] == quote) {
            ++value.begin;
            --value.end;
        }
    }
    return contents.bytes.mid(value.begin, value.size());
}

qint64 leadingInteger(const QByteArray &text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    qint64 number = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        number = qMin(number * 10 + (text[i] - '0'), IntCeiling);
    return negative ? -number : number;
}

// Names and values that a line can hold and that read back as written.
bool fitsOnOneLine(QStringView text)
{
    return !text.contains(u'\n') && !text.contains(u'\r') && !text.contains(QChar(u'\0'));
}

bool storableKey(QStringView key)
{
    return !key.isEmpty() && fitsOnOneLine(key) && !key.contains(u'=') && !key.startsWith(u'[')
           && !key.startsWith(u';');
}

std::optional<QByteArray> encode(QStringView text)
{
    QStringEncoder encoder(QStringConverter::System, QStringConverter::Flag::Stateless);
    QByteArray bytes = encoder.encode(text);
    if (encoder.hasError())
        return std::nullopt;
    return bytes;
}

// New lines follow the file's own line ending (that of its first line); LF for a new file.
QByteArray lineEnding(const QByteArray &bytes)
{
    const qsizetype newline = bytes.indexOf('\n');
    return newline > 0 && bytes[newline - 1] == '\r' ? QByteArray("\r\n") : QByteArray("\n");
}

// Rewrites the file where it stands: it keeps its owner and mode, but a reader may meet
// it half written.
bool rewriteInPlace(const QString &path, const QByteArray &text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(text) == text.size() && file.flush();
}

// Written beside the file and renamed over it, so the file is either old or new, never
// half, with the old file's mode and owner. Where the new file cannot be made for any
// reason (a folder the user cannot write, an immutable folder, no room for another entry)
// while the file itself may be writable, or the new file cannot take the old one's owner,
// the file is rewritten in place instead.
bool replaceContents(const QString &path, const QByteArray &text)
{
    struct stat old = {};
    const bool existed = ::stat(QFile::encodeName(path).constData(), &old) == 0;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return rewriteInPlace(path, text);
    struct stat created = {};
    if (existed && ::fstat(file.handle(), &created) == 0
        && (created.st_uid != old.st_uid || created.st_gid != old.st_gid)
        && ::fchown(file.handle(), old.st_uid, old.st_gid) != 0) {
        file.cancelWriting();
        return rewriteInPlace(path, text);
    }
    if (file.write(text) != text.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace

ProfileFile::ProfileFile(QString path)
    : m_path(std::move(path))
{}

QString ProfileFile::readString(QStringView section, QStringView key, const QString &defaultValue,
                                int capacity) const
{
    const std::optional<QByteArray> value = storedValue(m_path, section, key);
    const QString text = value ? FromSystemCodePage(*value) : defaultValue;
    return text.left(WholeCharactersWithinBytes(text, qsizetype(capacity) - 1));
}

qint64 ProfileFile::readInt(QStringView section, QStringView key, qint32 defaultValue) const
{
    const std::optional<QByteArray> value = storedValue(m_path, section, key);
    if (!value || value->isEmpty())
        return defaultValue;
    return leadingInteger(*value);
}

bool ProfileFile::writeString(QStringView section, QStringView key, QStringView value) const
{
    section = section.trimmed();
    key = key.trimmed();
    if (section.isEmpty() || !fitsOnOneLine(section) || !storableKey(key) || !fitsOnOneLine(value))
        return false;
    const std::optional<QByteArray> sectionBytes = encode(section);
    const std::optional<QByteArray> keyBytes = encode(key);
    const std::optional<QByteArray> valueBytes = encode(value);
    if (!sectionBytes || !keyBytes || !valueBytes)
        return false;

    const Contents contents = load(m_path);
    if (contents.state == FileState::Unusable)
        return false;
    QByteArray text = contents.bytes;
    const QByteArray eol = lineEnding(text);
    const QByteArray keyLine = *keyBytes + '=' + *valueBytes;
    const KeyLocation where = locate(text, section, key);
    if (where.key) {
        text.replace(where.key->begin, where.key->contentEnd - where.key->begin, keyLine);
    } else if (where.section) {
        const Line after = where.lastKey ? *where.lastKey : *where.section;
        QByteArray inserted;
        if (after.next == after.contentEnd) // the file's last line has no line ending yet
            inserted += eol;
        inserted += keyLine + eol;
        text.insert(after.next, inserted);
    } else {
        if (!text.isEmpty() && !text.endsWith('\n'))
            text += eol;
        text += '[' + *sectionBytes + ']' + eol + keyLine + eol;
    }
    if (contents.state == FileState::Loaded && text == contents.bytes)
        return true;
    if (text.size() > MaxFileSize) // a file this program could no longer read
        return false;

    return replaceContents(m_path, text);
}
