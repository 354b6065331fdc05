#pragma once

#include "store/csvrecords.h"
#include "store/statements.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

// The server list as a CSV file: the header `name,address,port,request,reply,enabled`, then
// one server per record, texts exactly as stored. Files are written in UTF-8 with a mark
// (what spreadsheets open cleanly), each text that a spreadsheet would run as a formula
// guarded with a leading ' (CsvFormulaGuarded), which the import takes off again; an import
// also reads UTF-8 without a mark, GB18030 (said to be guessed), or the encoding chosen.

// The columns of the file, in order.
QStringList ServerCsvHeader();

// Every server of the open database as the file's bytes; empty text in error on success.
QByteArray ExportServerList(QString &error);

// What an import would do with one record of the file.
struct ImportLine
{
    enum class Verdict { Import, Duplicate, Bad };
    int line = 0;
    Verdict verdict = Verdict::Bad;
    QString reason; // the verdict in words
    ServerFields fields;
};

struct ImportPlan
{
    CsvEncoding encoding = CsvEncoding::Utf8;
    bool encodingGuessed = false; // GB18030 without being chosen: a Latin file may read so
    QString error; // why nothing can be imported (unreadable bytes, no header), else empty
    std::vector<ImportLine> lines;

    int Count(ImportLine::Verdict verdict) const;
};

// Reads the file's bytes, in the encoding given or else the one found, and checks each
// record against the rules and against the servers already in the open database; nothing
// is written. A quote left open refuses the file, naming the line where it opened.
ImportPlan PlanServerImport(const QByteArray &bytes,
                            std::optional<CsvEncoding> encoding = std::nullopt);
// "编码 NAME", and when it was guessed, that a Latin file may read so too.
QString ImportEncodingText(const ImportPlan &plan);

// Adds the plan's importable servers in one transaction: all of them or, on a failure,
// none. Empty text on success, else the store's failure text.
QString ImportServers(const ImportPlan &plan);

// "第N行：verdict" for each record, then the counts.
QStringList ImportReport(const ImportPlan &plan);
