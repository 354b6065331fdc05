#include "store/csvrecords.h"

#include <QStringDecoder>

DecodedCsv DecodeCsv(const QByteArray &bytes)
{
    static const QByteArray mark("\xEF\xBB\xBF");
    if (bytes.startsWith(mark))
        return {QString::fromUtf8(bytes.mid(mark.size())), CsvEncoding::Utf8WithMark};
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString asUtf8 = utf8(bytes);
    if (!utf8.hasError())
        return {asUtf8, CsvEncoding::Utf8};
    QStringDecoder gb18030("GB18030");
    return {gb18030(bytes), CsvEncoding::Gb18030};
}

QString CsvEncodingName(CsvEncoding encoding)
{
    switch (encoding) {
    case CsvEncoding::Utf8WithMark:
        return QStringLiteral("UTF-8（带 BOM）");
    case CsvEncoding::Utf8:
        return QStringLiteral("UTF-8");
    case CsvEncoding::Gb18030:
        return QStringLiteral("GB18030");
    }
    return {};
}

std::vector<CsvRecord> ParseCsv(const QString &text)
{
    std::vector<CsvRecord> records;
    CsvRecord record;
    QString field;
    bool quoted = false;    // inside a quoted field
    bool wasQuoted = false; // the current field had quotes
    bool anything = false;  // the record has a character
    int line = 1;
    record.line = 1;
    const auto endField = [&] {
        record.fields << field;
        field.clear();
        wasQuoted = false;
    };
    const auto endRecord = [&](int nextLine) {
        endField();
        if (anything)
            records.push_back(std::move(record));
        record = CsvRecord();
        record.line = nextLine;
        anything = false;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"') {
                if (i + 1 < text.size() && text[i + 1] == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
                continue;
            }
            if (c == u'\n')
                ++line;
            field += c;
            continue;
        }
        if (c == u'"' && field.isEmpty() && !wasQuoted) {
            quoted = wasQuoted = anything = true;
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
    endRecord(line);
    return records;
}

QString CsvField(const QString &value)
{
    const bool needsQuotes =
        value.contains(u',') || value.contains(u'"') || value.contains(u'\n')
        || value.contains(u'\r')
        || (!value.isEmpty() && (value.front().isSpace() || value.back().isSpace()));
    if (!needsQuotes)
        return value;
    QString doubled = value;
    doubled.replace(u'"', QStringLiteral("\"\""));
    return u'"' + doubled + u'"';
}

QString CsvLine(const QStringList &fields)
{
    QStringList written;
    written.reserve(fields.size());
    for (const QString &field : fields)
        written << CsvField(field);
    return written.join(u',') + QStringLiteral("\r\n");
}
