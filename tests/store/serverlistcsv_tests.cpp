// The server list to and from CSV: the records as spreadsheets write them, the encodings,
// each line's verdict, and the import over a real database file.

#include "store/csvrecords.h"
#include "store/moduledb.h"
#include "store/serverlistcsv.h"
#include "storetestsupport.h"

#include <QStringEncoder>
#include <gtest/gtest.h>

namespace {

const QByteArray header = "name,address,port,request,reply,enabled\r\n";

// The text ends its lines with CRLF except after the third record, which ends with LF alone, and
// the last record, which has no line end at all.
TEST(CsvRecordsTest, ReadsQuotedFieldsAndCountsFileLines)
{
    const std::vector<CsvRecord> records = ParseCsv(QStringLiteral(
        "a,b\r\n\"x,1\",\"say \"\"hi\"\"\"\r\n\r\n\"two\r\nlines\",\"\"\nlast,\" kept \""));
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0].line, 1);
    EXPECT_EQ(records[0].fields, QStringList({"a", "b"}));
    EXPECT_EQ(records[1].line, 2);
    EXPECT_EQ(records[1].fields, QStringList({"x,1", "say \"hi\""}));
    EXPECT_EQ(records[2].line, 4); // the blank line 3 is no record
    // The line break inside the quotes stays in the field as CRLF, and the quoted empty text at
    // the end still counts as a field.
    EXPECT_EQ(records[2].fields, QStringList({"two\r\nlines", ""}));
    EXPECT_EQ(records[3].line, 6);
    EXPECT_EQ(records[3].fields, QStringList({"last", " kept "}));
}

TEST(CsvRecordsTest, CountsLinesInAFileThatEndsThemWithCrAlone)
{
    const std::vector<CsvRecord> records =
        ParseCsv(QStringLiteral("a,b\r\"two\rlines\",x\r\r\"three\r\rlines\"\rlast"));
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0].line, 1);
    EXPECT_EQ(records[1].line, 2);
    EXPECT_EQ(records[1].fields, QStringList({"two\rlines", "x"}));
    EXPECT_EQ(records[2].line, 5); // the blank line 4 is no record
    EXPECT_EQ(records[2].fields, QStringList({"three\r\rlines"}));
    EXPECT_EQ(records[3].line, 8);
    EXPECT_EQ(records[3].fields, QStringList({"last"}));
}

// Each field is one that careless writing would change: separators, quotes, line breaks, blanks at
// either end, and an empty text. CsvLine must also end its line itself, or the two joined calls
// would read back as one record.
TEST(CsvRecordsTest, WritesFieldsThatReadBackTheSame)
{
    const QStringList fields = {"plain",  "a,b", "q\"q",      "cr\r\nlf", " lead",
                                "trail ", "",    "ASC:13:10", "本机"};
    const std::vector<CsvRecord> back = ParseCsv(CsvLine(fields) + CsvLine({"x"}));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].fields, fields);
    EXPECT_EQ(back[1].line, 3);
}

TEST(CsvRecordsTest, DetectsTheEncoding)
{
    const QString chinese = QStringLiteral("名称,地址");
    // GB18030 is not one of Qt's built-in converter encodings; the encoder is valid only where the
    // Qt in use can supply it by name.
    QStringEncoder toGb18030("GB18030");
    const QByteArray gb = toGb18030(chinese);
    struct Case
    {
        const char *name;
        QByteArray bytes;
        CsvEncoding encoding;
    };
    // The mark must not reach the decoded text, since the marked case expects the same characters
    // as the unmarked one. Pure ASCII bytes are the same in UTF-8 and GB18030, and UTF-8 is the
    // answer then.
    const Case cases[] = {
        {"mark", "\xEF\xBB\xBF" + chinese.toUtf8(), CsvEncoding::Utf8WithMark},
        {"utf-8", chinese.toUtf8(), CsvEncoding::Utf8},
        {"ascii", "name,address", CsvEncoding::Utf8},
        {"gb18030", gb, CsvEncoding::Gb18030},
    };
    for (const Case &c : cases) {
        const DecodedCsv decoded = DecodeCsv(c.bytes);
        EXPECT_EQ(decoded.encoding, c.encoding) << c.name;
        // The ASCII case holds other text than the Chinese sample, so only its encoding is
        // compared.
        if (c.encoding != CsvEncoding::Utf8 || c.bytes != "name,address") {
            EXPECT_EQ(decoded.text, chinese) << c.name;
        }
    }
}

class ServerListCsvTest : public StoreTest
{
protected:
    // Gives one joined text per record, in the order of adding. ID and AddTime are left out
    // because an import assigns its own, which lets rows of two databases be compared. The reading
    // goes through m_raw, a connection apart from the program's, so it sees what was really
    // stored. A null in one column would make the whole joined text null.
    QStringList storedRows()
    {
        return m_raw->column(QStringLiteral(
            "select DisplayName || '|' || IPAddress || '|' || Port || '|' || PostData || '|' ||"
            " ReplyData || '|' || InUse from ServerList order by ID"));
    }
};

TEST_F(ServerListCsvTest, ExportThenImportGivesTheSameRowsByteForByte)
{
    // The shipped list, exported from a database of its own.
    QTemporaryDir shippedDir;
    const QString shipped = shippedDir.filePath(QStringLiteral("ServerList.mdb"));
    ASSERT_EQ(MakeDatabaseFromScript(shipped), QString());
    // The path is shared by the whole program and the export takes no database argument, so the
    // test's own path is kept here, the shipped file is opened in its place, and the path is put
    // back before the import.
    const QString mine = ModuleDB::sDBPath;
    ModuleDB::sDBPath = shipped;
    ModuleDB::OpenDB(m_screen);
    RawDb shippedRaw(shipped);
    shippedRaw.exec(QStringLiteral(
        "insert into ServerList (DisplayName, IPAddress, Port, PostData, ReplyData, AddTime, InUse)"
        " values ('a\"b,c', ' 10.0.0.1 ', 6379, 'PING' || char(13, 10), '+PONG', 't', 0),"
        " ('hex', 'h', 1, 'HEX:00FF', 'ASC:1:2', 't', 1),"
        // Texts a spreadsheet would run as formulas, and texts that already hold the guard.
        " ('=HYPERLINK(\"http://x\")', '+1', 2, '-2', '@SUM(A1)', 't', 1),"
        " ('''=quoted', '''''@two', 3, '''plain', '''', 't', 1)"));
    QString error;
    const QByteArray file = ExportServerList(error);
    ASSERT_EQ(error, QString());
    EXPECT_TRUE(file.startsWith("\xEF\xBB\xBF" + header));
    // A text that starts with = + - or @ is written with an apostrophe in front, so +1 becomes
    // '+1. The port 2 is a number and gets none.
    EXPECT_TRUE(file.contains("\"'=HYPERLINK(\"\"http://x\"\")\",'+1,2,'-2,'@SUM(A1),1\r\n"))
        << file.toStdString();
    // A text that already looks guarded gets one more apostrophe: '=quoted is written as
    // ''=quoted, and ''@two as '''@two. Without it the import would strip an apostrophe that
    // belongs to the text. 'plain and a lone ' have no formula sign after them, so they are
    // written unchanged.
    EXPECT_TRUE(file.contains("''=quoted,'''@two,3,'plain,',1\r\n")) << file.toStdString();
    const QStringList shippedRows = shippedRaw.column(QStringLiteral(
        "select DisplayName || '|' || IPAddress || '|' || Port || '|' || PostData || '|' ||"
        " ReplyData || '|' || InUse from ServerList order by ID"));
    // One record comes from the script and four from the insert above; the count also catches an
    // insert that failed, as its result is not looked at.
    ASSERT_EQ(shippedRows.size(), 5);

    // Planning compares the file with the database that is open, so the test's own database must
    // be open again before the plan is made; against the shipped one each line would be a
    // duplicate.
    ModuleDB::sDBPath = mine;
    ModuleDB::OpenDB(m_screen);
    const ImportPlan plan = PlanServerImport(file);
    EXPECT_EQ(plan.Count(ImportLine::Verdict::Import), 5);
    ASSERT_EQ(ImportServers(plan), QString());
    EXPECT_EQ(storedRows(), shippedRows);

    // Imported again, every line is already there.
    const ImportPlan again = PlanServerImport(file);
    EXPECT_EQ(again.Count(ImportLine::Verdict::Duplicate), 5);
    // A plan with no line left to import is a success, not an error.
    ASSERT_EQ(ImportServers(again), QString());
    EXPECT_EQ(storedRows().size(), 5);
}

// A bad or repeated line costs only itself: it gets its verdict, and the lines around it are still
// imported. Duplicates come in two kinds here, one already in the store ("old") and one given
// earlier in the same file ("good").
TEST_F(ServerListCsvTest, BadLinesAreListedByTheirLineAndSkipped)
{
    addServer(QStringLiteral("old"), QStringLiteral("127.0.0.1"), QStringLiteral("80"),
              QStringLiteral("GET"), QStringLiteral("200"), true);
    const QByteArray file = header + "good,127.0.0.1,22,\"SSH\r\nline\",SSH-,1\r\n" // lines 2-3
                            + "zero,127.0.0.1,0,,,1\r\n"                            // 4
                            + "big,127.0.0.1,65536,,,1\r\n"                         // 5
                            + "text,127.0.0.1,http,,,1\r\n"                         // 6
                            + " ,127.0.0.1,80,,,1\r\n"                              // 7
                            + "noaddress,,80,,,1\r\n"                               // 8
                            + "short,127.0.0.1,80\r\n"                              // 9
                            + "flag,127.0.0.1,80,,,yes\r\n"                         // 10
                            + "old,127.0.0.1,80,GET,200,1\r\n"                      // 11
                            + "good,127.0.0.1,22,\"SSH\r\nline\",SSH-,1\r\n"        // 12-13
                            + "last,::1,65535,,,0";                                 // 14
    const ImportPlan plan = PlanServerImport(file);
    ASSERT_EQ(plan.error, QString());
    // Line and verdict are compared as one list, so a line that is missing, extra or out of order
    // fails as well. A record that covers two lines goes by its first, hence 2 followed by 4, and
    // 12 followed by 14.
    std::vector<std::pair<int, ImportLine::Verdict>> verdicts;
    for (const ImportLine &line : plan.lines)
        verdicts.emplace_back(line.line, line.verdict);
    using V = ImportLine::Verdict;
    EXPECT_EQ(verdicts, (std::vector<std::pair<int, V>>{{2, V::Import},
                                                        {4, V::Bad},
                                                        {5, V::Bad},
                                                        {6, V::Bad},
                                                        {7, V::Bad},
                                                        {8, V::Bad},
                                                        {9, V::Bad},
                                                        {10, V::Bad},
                                                        {11, V::Duplicate},
                                                        {12, V::Duplicate},
                                                        {14, V::Import}}));
    const QStringList report = ImportReport(plan);
    // The contains of a string list looks for a whole entry, so these are the complete messages,
    // including the rejected value or the number of columns found.
    EXPECT_TRUE(report.contains(QStringLiteral("第5行：端口不在 1..65535：65536")));
    EXPECT_TRUE(report.contains(QStringLiteral("第9行：列数应为 6，实为 3")));
    EXPECT_TRUE(report.contains(QStringLiteral("第7行：名称为空")));

    ASSERT_EQ(ImportServers(plan), QString());
    // The ports 22 and 65535 are kept, and the empty request and reply of the last line are stored
    // as empty texts, not as nulls, which would have blanked the whole joined row.
    EXPECT_EQ(storedRows(),
              QStringList({"old|127.0.0.1|80|GET|200|1", "good|127.0.0.1|22|SSH\r\nline|SSH-|1",
                           "last|::1|65535|||0"}));
}

// Two imports of one file planned before either writes (a preview left open while the
// command line imports the file) add its servers once.
TEST_F(ServerListCsvTest, ImportsPlannedSideBySideAddEachServerOnce)
{
    const QByteArray file = header + "a,127.0.0.1,80,GET,200,1\r\nb,::1,22,,SSH-,0\r\n";
    const ImportPlan first = PlanServerImport(file);
    // Made while the store is still empty, so this plan knows nothing of the rows the first import
    // is about to write.
    const ImportPlan second = PlanServerImport(file);
    ASSERT_EQ(first.Count(ImportLine::Verdict::Import), 2);
    ASSERT_EQ(ImportServers(first), QString());
    // Succeeds without adding anything. The verdicts in the plan are out of date by now, so
    // duplicates must be looked for again while writing; relying on the plan would leave four
    // rows.
    ASSERT_EQ(ImportServers(second), QString());
    EXPECT_EQ(storedRows(), QStringList({"a|127.0.0.1|80|GET|200|1", "b|::1|22||SSH-|0"}));
}

TEST_F(ServerListCsvTest, ReadsAChineseSpreadsheetsGb18030File)
{
    QStringEncoder toGb18030("GB18030");
    const QByteArray file = toGb18030(
        QStringLiteral("name,address,port,request,reply,enabled\r\n"
                       "本机打印服务,127.0.0.1,631,,200 OK,1\r\n数据库,localhost,5432,,,1\r\n"));
    // No encoding is passed, so it has to be recognised from the bytes of the Chinese names; the
    // header line is ASCII and reads the same either way.
    const ImportPlan plan = PlanServerImport(file);
    EXPECT_EQ(plan.encoding, CsvEncoding::Gb18030);
    ASSERT_EQ(ImportServers(plan), QString());
    EXPECT_EQ(m_raw->column(QStringLiteral("select DisplayName from ServerList order by ID")),
              QStringList({QStringLiteral("本机打印服务"), QStringLiteral("数据库")}));
}

TEST_F(ServerListCsvTest, ReadsOnlyFilesValidInTheirEncodingAndRefusesTheRestWhole)
{
    QStringEncoder toGb18030("GB18030");
    const QByteArray mark = "\xEF\xBB\xBF";
    const QByteArray chinese = QStringLiteral("本机,127.0.0.1,80,,,1\r\n").toUtf8();
    struct Case
    {
        const char *name;
        QByteArray bytes;
        int badLine; // the line the refusal names, 0 when the file is read
        CsvEncoding encoding;
        QString imported; // the name the file adds when it is read
    };
    // In the two files with the byte E9, a comma follows it, which is no valid sequence in UTF-8
    // or in GB18030, so neither reading is possible and the line is reported as bad UTF-8. In the
    // third file the mark already settles the encoding, and FF cannot occur in UTF-8.
    const Case cases[] = {
        {"utf-8 with one latin-1 byte",
         header + chinese + "Caf\xE9,127.0.0.2,80,,,1\r\n",
         3,
         CsvEncoding::Utf8,
         {}},
        {"latin-1",
         header + "x,127.0.0.1,80,,,1\r\nCaf\xE9,127.0.0.2,80,,,1\r\n",
         3,
         CsvEncoding::Utf8,
         {}},
        {"mark then invalid bytes",
         mark + header + "x\xFF\xFE,127.0.0.1,80,,,1\r\n",
         2,
         CsvEncoding::Utf8WithMark,
         {}},
        {"gb18030",
         toGb18030(QStringLiteral("name,address,port,request,reply,enabled\r\n"
                                  "数据库,127.0.0.1,5432,,,1\r\n")),
         0, CsvEncoding::Gb18030, QStringLiteral("数据库")},
        {"utf-8", header + chinese, 0, CsvEncoding::Utf8, QStringLiteral("本机")},
    };
    for (const Case &c : cases) {
        // The cases share one database, so each is judged by what it adds to the rows already
        // there.
        const QStringList before = storedRows();
        const ImportPlan plan = PlanServerImport(c.bytes);
        EXPECT_EQ(plan.encoding, c.encoding) << c.name;
        if (c.badLine > 0) {
            EXPECT_TRUE(plan.error.contains(QStringLiteral("第%1行").arg(c.badLine)))
                << c.name << ": " << plan.error.toStdString();
            EXPECT_TRUE(plan.lines.empty()) << c.name;
            EXPECT_EQ(ImportReport(plan), QStringList{plan.error}) << c.name;
            EXPECT_FALSE(ImportServers(plan).isEmpty()) << c.name;
            EXPECT_EQ(storedRows(), before) << c.name;
        } else {
            EXPECT_EQ(plan.error, QString()) << c.name;
            ASSERT_EQ(ImportServers(plan), QString()) << c.name;
            ASSERT_EQ(storedRows().size(), before.size() + 1) << c.name;
            // Rows come in the order of ID, so the last one is the record just imported.
            EXPECT_TRUE(storedRows().constLast().startsWith(c.imported + u'|')) << c.name;
        }
    }
}

// A Latin-1 file whose byte pairs are valid GB18030 too: read as GB18030 it is said to be
// a guess; read in the encoding chosen it gives the names as written.
TEST_F(ServerListCsvTest, ALatinFileIsAGuessUntilItsEncodingIsChosen)
{
    // The literals are split after the escapes because e and a are hex digits and would otherwise
    // be read as part of them. Each accented byte is followed by a letter, and such a pair (FC 6C,
    // E9 65, F1 61) is also a valid GB18030 character.
    const QByteArray file = header
                            + "M\xFCller,127.0.0.1,80,,,1\r\nRen\xE9"
                              "e Pe\xF1"
                              "a,::1,22,,,1\r\n";
    const ImportPlan guessed = PlanServerImport(file);
    EXPECT_EQ(guessed.error, QString());
    EXPECT_EQ(guessed.encoding, CsvEncoding::Gb18030);
    EXPECT_TRUE(guessed.encodingGuessed);
    EXPECT_TRUE(ImportReport(guessed).constLast().contains(QStringLiteral("推测")));
    // Both encodings give the same characters here, as they differ only in the bytes 80 to 9F.
    for (const CsvEncoding chosen : {CsvEncoding::Latin1, CsvEncoding::Windows1252}) {
        const ImportPlan plan = PlanServerImport(file, chosen);
        EXPECT_FALSE(plan.encodingGuessed);
        ASSERT_EQ(plan.lines.size(), 2u);
        EXPECT_EQ(plan.lines[0].fields.DisplayName, QStringLiteral("Müller"));
        EXPECT_EQ(plan.lines[1].fields.DisplayName, QStringLiteral("Renée Peña"));
    }
    // Chosen UTF-8 is held to it: the first bad line is named.
    const ImportPlan utf8 = PlanServerImport(file, CsvEncoding::Utf8);
    EXPECT_TRUE(utf8.error.contains(QStringLiteral("第2行"))) << utf8.error.toStdString();
    EXPECT_EQ(CsvEncodingFromName(u"Latin1"), CsvEncoding::Latin1);
    EXPECT_EQ(CsvEncodingFromName(u"ISO-8859-1"), CsvEncoding::Latin1);
    EXPECT_EQ(CsvEncodingFromName(u"gb18030"), CsvEncoding::Gb18030);
    // An unknown name gives no value instead of some default encoding.
    EXPECT_EQ(CsvEncodingFromName(u"ebcdic"), std::nullopt);
}

// A quote never closed would take the rest of the file into one field: the file is refused,
// naming the line where the quote opened.
TEST_F(ServerListCsvTest, AnUnclosedQuoteNamesItsLineAndImportsNothing)
{
    const QStringList before = storedRows();
    const ImportPlan plan = PlanServerImport(header
                                             + "a,127.0.0.1,80,,,1\r\n"
                                               "b,127.0.0.1,81,\"GET /,,1\r\n"
                                               "c,127.0.0.1,82,,,1\r\nd,127.0.0.1,83,,,1\r\n");
    EXPECT_TRUE(plan.error.contains(QStringLiteral("第3行的引号没有闭合")))
        << plan.error.toStdString();
    EXPECT_TRUE(plan.error.contains(QStringLiteral("其后的行没有读作记录")));
    EXPECT_TRUE(plan.lines.empty());
    EXPECT_FALSE(ImportServers(plan).isEmpty());
    EXPECT_EQ(storedRows(), before);
    // Starts at a value that ParseCsv does not report here, so both results below are known to
    // have been written by the call.
    int opened = -1;
    ParseCsv(QStringLiteral("x,\"y\"\r\n\"z\"\"\r\n"), &opened);
    EXPECT_EQ(opened, 2);
    ParseCsv(QStringLiteral("x,\"y\"\r\n\"z\"\"\"\r\n"), &opened);
    EXPECT_EQ(opened, 0);
}

TEST_F(ServerListCsvTest, WritesNothingWithoutTheHeaderOrWhenTheStoreRefuses)
{
    // The first line is a valid record, but without the header the file is refused as a whole.
    const ImportPlan headless = PlanServerImport("a,127.0.0.1,80,,,1\r\n");
    EXPECT_FALSE(headless.error.isEmpty());
    EXPECT_FALSE(ImportServers(headless).isEmpty());

    // Planned before the lock is taken, so the failure below can come only from the import.
    const ImportPlan plan =
        PlanServerImport(header + "one,127.0.0.1,80,,,1\r\ntwo,127.0.0.1,81,,,1\r\n");
    ASSERT_EQ(plan.Count(ImportLine::Verdict::Import), 2);
    // Another connection holds the file: the transaction cannot start, nothing is written.
    ASSERT_EQ(m_raw->exec(QStringLiteral("begin exclusive")), QString());
    EXPECT_FALSE(ImportServers(plan).isEmpty());
    // Ends the lock, so that what is counted next is the state the refused import left behind.
    ASSERT_EQ(m_raw->exec(QStringLiteral("rollback")), QString());
    EXPECT_TRUE(storedRows().isEmpty());
}

} // namespace
