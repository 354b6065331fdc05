#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>
#include <vector>

// Comma-separated values as spreadsheets write them: fields in double quotes may hold
// commas, quotes (doubled) and line breaks, which are kept as they are.

enum class CsvEncoding { Utf8WithMark, Utf8, Gb18030, Latin1, Windows1252 };

struct DecodedCsv
{
    QString text;
    CsvEncoding encoding = CsvEncoding::Utf8;
    QString error; // why the file cannot be read, naming the line; empty when it can
    // Read as GB18030 without being told: most byte pairs of a Latin-1 or Windows-1252
    // file are valid GB18030 too, so the text may be garbled ("Müller" → "M黮ler").
    bool guessed = false;
};

// UTF-8 when the bytes after its mark, or all the bytes without one, are valid UTF-8;
// else, without a mark, GB18030 (what a Chinese spreadsheet saves) when they are valid
// in it, marked as guessed. Any other file is refused whole rather than read as garbled
// text.
DecodedCsv DecodeCsv(const QByteArray &bytes);
// The bytes in the encoding the user chose (a mark is skipped in UTF-8); refused whole,
// naming the line, when they are not valid in it.
DecodedCsv DecodeCsvAs(const QByteArray &bytes, CsvEncoding encoding);
QString CsvEncodingName(CsvEncoding encoding);
// The encoding a user names ("utf-8", "gb18030", "latin1", "windows-1252", any case).
std::optional<CsvEncoding> CsvEncodingFromName(QStringView name);
// The names CsvEncodingFromName takes, one per encoding.
QStringList CsvEncodingChoices();

struct CsvRecord
{
    int line = 0; // the file line the record begins on, the first line being 1
    QStringList fields;
};

// The records of the text; lines that hold nothing at all are left out. A quote that is
// never closed holds the rest of the text in its field: *unclosedQuoteLine, when given,
// is set to the line where it opened (0 when every quote is closed).
std::vector<CsvRecord> ParseCsv(const QString &text, int *unclosedQuoteLine = nullptr);

// One field as written: in quotes when it holds a comma, a quote, a line break or blanks
// at either end, with its quotes doubled.
QString CsvField(const QString &value);
// Spreadsheets run a field that starts with =, +, - or @ as a formula: such a text is
// written with a ' before it. So that every text reads back as it was, a text of quotes
// before one of those characters also gets one more, and reading takes exactly one off.
QString CsvFormulaGuarded(const QString &value);
QString CsvFormulaUnguarded(const QString &field);

// One record and its CR LF.
QString CsvLine(const QStringList &fields);
