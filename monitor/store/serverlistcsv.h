#pragma once

#include "store/csvrecords.h"
#include "store/statements.h"

#include <QByteArray>
#include <QString>
#include <vector>

// The server list as a CSV file: the header `name,address,port,request,reply,enabled`, then
// one server per record, texts exactly as stored. Files are written in UTF-8 with a mark
// (what spreadsheets open cleanly); an import also reads UTF-8 without one and GB18030.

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
    QString error; // why nothing can be imported (unreadable bytes, no header), else empty
    std::vector<ImportLine> lines;

    int Count(ImportLine::Verdict verdict) const;
};

// Reads the file's bytes and checks each record against the rules and against the servers
// already in the open database; nothing is written.
ImportPlan PlanServerImport(const QByteArray &bytes);

// Adds the plan's importable servers in one transaction: all of them or, on a failure,
// none. Empty text on success, else the store's failure text.
QString ImportServers(const ImportPlan &plan);

// "第N行：verdict" for each record, then the counts.
QStringList ImportReport(const ImportPlan &plan);
