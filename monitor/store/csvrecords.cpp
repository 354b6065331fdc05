/*
 * Turns CSV bytes into text, text into records, and fields back into CSV lines. Reading goes
 * through DecodeCsv, or DecodeCsvAs when the encoding is given, and then ParseCsv; both decoders
 * accept a file only as a whole and otherwise name the first bad line. Writing goes through
 * CsvLine, which quotes each field with CsvField. The formula guard is a separate step at both
 * ends: neither ParseCsv nor CsvLine applies it, so callers pair CsvFormulaGuarded with
 * CsvFormulaUnguarded themselves.
 */
#include "store/csvrecords.h"

#include <QCoreApplication>
#include <QStringDecoder>
#include <optional>

namespace {

// The bytes as text when every one of them belongs to the encoding.
std::optional<QString> decodeStrictly(QByteArrayView bytes, const char *encoding)
{
    // Stateless makes a character cut off at the end of the bytes an error instead of something
    // kept for a next call. The decoder converts only when its result becomes a QString, so
    // hasError means something only after the next line.
    QStringDecoder decoder(encoding, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// The file line, the first being 1, of the first byte the encoding cannot read. A line
// ends at LF, CR LF or a lone CR, bytes that no character of these encodings holds, so
// each line decodes on its own.
int firstBadLine(QByteArrayView bytes, const char *encoding)
{
    int line = 1;
    qsizetype start = 0;
    // Runs one step past the last byte so that a final line without a line end is decoded too. For
    // "a", CR LF and a bad byte, the CR LF counts once and the result is 2.
    for (qsizetype i = 0; i <= bytes.size(); ++i) {
        if (i < bytes.size() && bytes[i] != '\n' && bytes[i] != '\r')
            continue;
        if (!decodeStrictly(bytes.sliced(start, i - start), encoding))
            return line;
        if (i + 1 < bytes.size() && bytes[i] == '\r' && bytes[i + 1] == '\n')
            ++i;
        ++line;
        start = i + 1;
    }
    return line;
}

} // namespace

DecodedCsv DecodeCsv(const QByteArray &bytes)
{
    static const QByteArray mark("\xEF\xBB\xBF");
    if (bytes.startsWith(mark)) {
        // The mark holds no line end, so line numbers counted in the rest are also those of the
        // file. With a mark there is no second try in GB18030.
        const QByteArrayView rest = QByteArrayView(bytes).sliced(mark.size());
        if (std::optional<QString> text = decodeStrictly(rest, "UTF-8"))
            return {*text, CsvEncoding::Utf8WithMark, {}};
        return {
            {},
            CsvEncoding::Utf8WithMark,
            QCoreApplication::translate(
                "CsvRecords", "文件以 UTF-8 标记开头，但第%1行有不是 UTF-8 的字节；未导入任何内容")
                .arg(firstBadLine(rest, "UTF-8"))};
    }
    // UTF-8 must be tried first: much UTF-8 text would also pass as GB18030 and come out garbled.
    // Plain ASCII and an empty file end here as well.
    if (std::optional<QString> text = decodeStrictly(bytes, "UTF-8"))
        return {*text, CsvEncoding::Utf8, {}};
    if (std::optional<QString> text = decodeStrictly(bytes, "GB18030"))
        return {*text, CsvEncoding::Gb18030, {}, true};
    const int utf8Line = firstBadLine(bytes, "UTF-8");
    const int gbLine = firstBadLine(bytes, "GB18030");
    // When the two encodings fail on different lines, both are named, since it is not known which
    // one the file was meant to be in.
    const QString where =
        utf8Line == gbLine
            ? QCoreApplication::translate("CsvRecords",
                                          "第%1行有既不是 UTF-8 也不是 GB18030 的字节")
                  .arg(utf8Line)
            : QCoreApplication::translate(
                  "CsvRecords", "按 UTF-8 读第%1行有错误的字节，按 GB18030 读第%2行有错误的字节")
                  .arg(utf8Line)
                  .arg(gbLine);
    return {{},
            CsvEncoding::Utf8,
            QCoreApplication::translate("CsvRecords", "无法识别文件的编码：%1；未导入任何内容")
                .arg(where)};
}

namespace {

const char *codecName(CsvEncoding encoding)
{
    switch (encoding) {
    case CsvEncoding::Utf8WithMark:
    case CsvEncoding::Utf8:
        return "UTF-8";
    case CsvEncoding::Gb18030:
        return "GB18030";
    case CsvEncoding::Latin1:
        return "ISO-8859-1";
    case CsvEncoding::Windows1252:
        return "windows-1252";
    }
    // Reached only by a value outside the enumeration.
    return "UTF-8";
}

} // namespace

DecodedCsv DecodeCsvAs(const QByteArray &bytes, CsvEncoding encoding)
{
    static const QByteArray mark("\xEF\xBB\xBF");
    QByteArrayView rest(bytes);
    // The two UTF-8 values are treated alike: the bytes decide whether a mark is skipped, and the
    // result tells which form was found, whatever the caller passed.
    if (encoding == CsvEncoding::Utf8 || encoding == CsvEncoding::Utf8WithMark) {
        encoding = bytes.startsWith(mark) ? CsvEncoding::Utf8WithMark : CsvEncoding::Utf8;
        if (encoding == CsvEncoding::Utf8WithMark)
            rest = rest.sliced(mark.size());
    }
    const char *codec = codecName(encoding);
    if (std::optional<QString> text = decodeStrictly(rest, codec))
        return {*text, encoding, {}};
    return {{},
            encoding,
            QCoreApplication::translate("CsvRecords",
                                        "按 %1 读，第%2行有不属于它的字节；未导入任何内容")
                .arg(CsvEncodingName(encoding), QString::number(firstBadLine(rest, codec)))};
}

std::optional<CsvEncoding> CsvEncodingFromName(QStringView name)
{
    // Hyphens and underscores are dropped before comparing, so "ISO_8859-1" becomes "iso88591" and
    // matches. Inner spaces stay, so "windows 1252" is not recognised.
    const QString n = name.trimmed().toString().toLower().remove(u'-').remove(u'_');
    if (n == u"utf8")
        return CsvEncoding::Utf8;
    if (n == u"gb18030")
        return CsvEncoding::Gb18030;
    if (n == u"latin1" || n == u"iso88591")
        return CsvEncoding::Latin1;
    if (n == u"windows1252" || n == u"cp1252")
        return CsvEncoding::Windows1252;
    return std::nullopt;
}

QStringList CsvEncodingChoices()
{
    // Each entry must stay a name that CsvEncodingFromName accepts. UTF-8 with a mark has no
    // entry, as DecodeCsvAs finds the mark itself.
    return {QStringLiteral("utf-8"), QStringLiteral("gb18030"), QStringLiteral("latin1"),
            QStringLiteral("windows-1252")};
}

QString CsvEncodingName(CsvEncoding encoding)
{
    switch (encoding) {
    case CsvEncoding::Utf8WithMark:
        return QCoreApplication::translate("CsvRecords", "UTF-8（带 BOM）");
    case CsvEncoding::Utf8:
        return QStringLiteral("UTF-8");
    case CsvEncoding::Gb18030:
        return QStringLiteral("GB18030");
    case CsvEncoding::Latin1:
        return QStringLiteral("Latin-1（ISO-8859-1）");
    case CsvEncoding::Windows1252:
        return QStringLiteral("Windows-1252");
    }
    return {};
}

std::vector<CsvRecord> ParseCsv(const QString &text, int *unclosedQuoteLine)
{
    std::vector<CsvRecord> records;
    CsvRecord record;
    QString field;
    bool quoted = false;    // inside a quoted field
    bool wasQuoted = false; // the current field had quotes
    bool anything = false;  // the record has a character
    int line = 1;
    int quoteLine = 0; // where the open quote began
    record.line = 1;
    const auto endField = [&] {
        record.fields << field;
        field.clear();
        wasQuoted = false;
    };
    const auto endRecord = [&](int nextLine) {
        endField();
        // A blank line still gives one empty field through endField, so anything, not the field
        // count, tells it from a record. A line holding only "" does set anything and is kept.
        if (anything)
            records.push_back(std::move(record));
        // Replaced even when the record was not kept, because endField has already added a field
        // to it.
        record = CsvRecord();
        record.line = nextLine;
        anything = false;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"') {
                // Two quotes inside a quoted field stand for one; the second is skipped so that it
                // does not close the field.
                if (i + 1 < text.size() && text[i + 1] == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
                continue;
            }
            // A line ends at LF, CR LF or a lone CR, inside quotes as outside.
            if (c == u'\n' || (c == u'\r' && (i + 1 == text.size() || text[i + 1] != u'\n')))
                ++line;
            field += c;
            continue;
        }
        // A quote opens a quoted field only at the field's start; in ab"c it is an ordinary
        // character. Text after a closing quote is appended, so "a"b reads as ab.
        if (c == u'"' && field.isEmpty() && !wasQuoted) {
            quoted = wasQuoted = anything = true;
            quoteLine = line;
        } else if (c == u',') {
            anything = true;
            endField();
        } else if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            ++line;
            endRecord(line);
        } else {
            anything = true;
            field += c;
        }
    }
    // Ends a last record that has no line end. When the text does end with one, nothing has been
    // read since and no record is added.
    endRecord(line);
    if (unclosedQuoteLine)
        *unclosedQuoteLine = quoted ? quoteLine : 0;
    return records;
}

namespace {

// Quotes, then one of the characters a spreadsheet starts a formula with.
bool startsLikeFormula(const QString &text, qsizetype quotes)
{
    qsizetype i = 0;
    while (i < text.size() && text[i] == u'\'')
        ++i;
    // Guarding asks for no leading quote, unguarding for at least one, so a bare =1 is left alone
    // on reading.
    if (i < quotes || i >= text.size())
        return false;
    const QChar c = text[i];
    return c == u'=' || c == u'+' || c == u'-' || c == u'@';
}

} // namespace

QString CsvFormulaGuarded(const QString &value)
{
    // =1 is written as '=1 and '=1 as ''=1, while 'abc stays as it is. Negative numbers such as -5
    // are guarded too.
    return startsLikeFormula(value, 0) ? u'\'' + value : value;
}

QString CsvFormulaUnguarded(const QString &field)
{
    return startsLikeFormula(field, 1) ? field.mid(1) : field;
}

QString CsvField(const QString &value)
{
    // The test for empty comes before front and back, which need at least one character. An empty
    // value is written as nothing, not as a pair of quotes.
    const bool needsQuotes =
        value.contains(u',') || value.contains(u'"') || value.contains(u'\n')
        || value.contains(u'\r')
        || (!value.isEmpty() && (value.front().isSpace() || value.back().isSpace()));
    if (!needsQuotes)
        return value;
    QString doubled = value;
    // The inner quotes are doubled before the outer ones are added: a"b becomes "a""b".
    doubled.replace(u'"', QStringLiteral("\"\""));
    return u'"' + doubled + u'"';
}

QString CsvLine(const QStringList &fields)
{
    QStringList written;
    written.reserve(fields.size());
    for (const QString &field : fields)
        written << CsvField(field);
    // An empty list gives a bare CR LF, which ParseCsv reads as no record.
    return written.join(u',') + QStringLiteral("\r\n");
}
