/*
 * Checks the keyword search over a fixed set of nine server records. The fixture adds the records
 * before each case; the test then runs SearchServers through the shared record set ModuleDB::Rs,
 * gathers the display names and compares them with the names the case lists. Records and cases
 * depend on each other: a new record can match keywords already in the table, and the empty
 * keyword has to list it too.
 */
#include "storetestsupport.h"

#include "store/statements.h"

namespace {

using storetest::PrintTo;

// Search: the keyword as typed occurs in one of the five columns, letter case ignored in
// any script, % _ and quotes taken literally, the port tested on its digits.
struct SearchCase
{
    // Becomes part of the test's name, so it must be unique in the table and made of letters and
    // digits only.
    const char *name;
    QString keyword;
    // Compared as a list, so the order counts: names stand in the order in which SetUp adds the
    // records.
    QStringList found;
};

// A keyword often has a near miss among the records. "web " with its blank finds "web server" but
// not "WebServer", and "80" is found inside the ports 80, 8080 and 1080 but not in 21 or 110.
const SearchCase SearchCases[] = {
    {"OtherLetterCase", QStringLiteral("webSERVER"), {QStringLiteral("WebServer")}},
    {"SeveralRecords",
     QStringLiteral("WEB"),
     {QStringLiteral("WebServer"), QStringLiteral("web server")}},
    {"TrailingBlankCounts", QStringLiteral("web "), {QStringLiteral("web server")}},
    {"UmlautInOtherCase", QStringLiteral("ärger"), {QStringLiteral("ÄRGER Привет")}},
    {"CyrillicInOtherCase", QStringLiteral("пРИВЕТ"), {QStringLiteral("ÄRGER Привет")}},
    {"PercentIsLiteral", QStringLiteral("0%"), {QStringLiteral("100% sure")}},
    {"UnderscoreIsLiteral", QStringLiteral("a_b"), {QStringLiteral("100% sure")}},
    {"SingleQuote", QStringLiteral("'"), {QStringLiteral("O'Neil")}},
    {"QuotedName", QStringLiteral("o'NEIL"), {QStringLiteral("O'Neil")}},
    {"PortDigits",
     QStringLiteral("80"),
     {QStringLiteral("WebServer"), QStringLiteral("web server"), QStringLiteral("100% sure")}},
    {"Address",
     QStringLiteral("10.0.0."),
     {QStringLiteral("WebServer"), QStringLiteral("web server")}},
    {"OnlyInRequest", QStringLiteral("secretkeyword"), {QStringLiteral("request only")}},
    {"OnlyInReply", QStringLiteral("UNIQUEANSWER"), {QStringLiteral("reply only")}},
    {"LineBreakInKeyword", QStringLiteral("GET /\r\nHOST"), {QStringLiteral("WebServer")}},
    {"NullColumnsDoNotMatchButOthersDo", QStringLiteral("nulls"), {QStringLiteral("nulls")}},
    {"NoMatch", QStringLiteral("zzz"), {}},
    {"EmptyKeywordFindsEveryRecord",
     QString(),
     {QStringLiteral("WebServer"), QStringLiteral("web server"), QStringLiteral("ÄRGER Привет"),
      QStringLiteral("100% sure"), QStringLiteral("100x sure"), QStringLiteral("O'Neil"),
      QStringLiteral("request only"), QStringLiteral("reply only"), QStringLiteral("nulls")}},
};

class SearchTest : public StoreTest, public ::testing::WithParamInterface<SearchCase>
{
protected:
    void SetUp() override
    {
        // The base fixture comes first, because the records below are added through what it
        // provides.
        StoreTest::SetUp();
        addServer(QStringLiteral("WebServer"), QStringLiteral("10.0.0.1"), QStringLiteral("80"),
                  QStringLiteral("GET /\r\nHOST:x\r\n"), QStringLiteral("HTTP/1.1"), true);
        addServer(QStringLiteral("web server"), QStringLiteral("10.0.0.2"), QStringLiteral("8080"),
                  {}, {}, false);
        addServer(QStringLiteral("ÄRGER Привет"), QStringLiteral("host.example"),
                  QStringLiteral("21"), QStringLiteral("QUIT"), QStringLiteral("220"), true);
        addServer(QStringLiteral("100% sure"), QStringLiteral("a_b.example"),
                  QStringLiteral("1080"), {}, {}, true);
        // Differs from the record above only where a wildcard would match. If _ stood for any
        // character, "a_b" would also find axb.example, and if % did, "0%" would also find "100x
        // sure".
        addServer(QStringLiteral("100x sure"), QStringLiteral("axb.example"), QStringLiteral("22"),
                  {}, {}, true);
        addServer(QStringLiteral("O'Neil"), QStringLiteral("h"), QStringLiteral("25"), {}, {},
                  true);
        addServer(QStringLiteral("request only"), QStringLiteral("h"), QStringLiteral("110"),
                  QStringLiteral("a SecretKeyword in the request"), {}, true);
        addServer(QStringLiteral("reply only"), QStringLiteral("h"), QStringLiteral("143"), {},
                  QStringLiteral("uniqueAnswer"), true);
        // Inserted with plain SQL because addServer passes a text for each column, while this
        // record must leave address, request and reply unset.
        ASSERT_EQ(m_raw->exec(QStringLiteral("insert into ServerList (DisplayName, Port, InUse) "
                                             "values ('nulls', 5, 1)")),
                  QString());
    }
};

TEST_P(SearchTest, FindsTheRecordsThatContainTheKeyword)
{
    QStringList found;
    RecordSet &rs = ModuleDB::Rs;
    ASSERT_TRUE(rs.Open(SearchServers(GetParam().keyword), ModuleDB::Conn))
        << rs.errorDescription().toStdString();
    // A DisplayName that is null would show up as an empty name and fail the comparison rather
    // than be skipped.
    for (; !rs.Eof(); rs.MoveNext())
        found << rs.fieldText(u"DisplayName").value_or(QString());
    EXPECT_EQ(found, GetParam().found);
}

INSTANTIATE_TEST_SUITE_P(Keywords, SearchTest, ::testing::ValuesIn(SearchCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
