#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

// Comma-separated values as spreadsheets write them: fields in double quotes may hold
// commas, quotes (doubled) and line breaks, which are kept as they are.

enum class CsvEncoding { Utf8WithMark, Utf8, Gb18030 };

struct DecodedCsv
{
    QString text;
    CsvEncoding encoding = CsvEncoding::Utf8;
    QString error; // why the file cannot be read, naming the line; empty when it can
};

// UTF-8 when the bytes after its mark, or all the bytes without one, are valid UTF-8;
// else, without a mark, GB18030 (what a Chinese spreadsheet saves) when they are valid
// in it. Any other file is refused whole rather than read as garbled text.
DecodedCsv DecodeCsv(const QByteArray &bytes);
QString CsvEncodingName(CsvEncoding encoding);

struct CsvRecord
{
    int line = 0; // the file line the record begins on, the first line being 1
    QStringList fields;
};

// The records of the text; lines that hold nothing at all are left out.
std::vector<CsvRecord> ParseCsv(const QString &text);

// One field as written: in quotes when it holds a comma, a quote, a line break or blanks
// at either end, with its quotes doubled.
QString CsvField(const QString &value);
// One record and its CR LF.
QString CsvLine(const QStringList &fields);
