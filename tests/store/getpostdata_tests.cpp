/*
 * Checks the lookup that turns the text of a port into the stored request, expected reply and
 * service name. One suite adds its own rows to senddata and compares exact texts, another test
 * closes the database first, and a third goes through the shipped ports. The lookup works on the
 * shared connection and record set of ModuleDB, which the StoreTest fixture prepares, and the
 * first two also check that it leaves the record set closed.
 */
#include "storetestsupport.h"

#include "store/modulegetpostdata.h"
#include "store/sqlcommand.h"
#include "table/crlf.h"

namespace {

using storetest::PrintTo;

// Lookups against templates stored beside the shipped ones.
struct LookupCase
{
    // Becomes part of the test's name, so it must be unique and made of letters and digits.
    const char *name;
    // Kept as text, because the lookup must also cope with an empty port and with texts that are
    // no whole number.
    QString port;
    PostDataInfo expected;
};

// The ports from 40001 to 40004 rely on the rows added in SetUp, and 40999 must stay without one.
// Empty braces expect three empty texts, which is the answer for an unknown port and an unreadable
// one alike.
const LookupCase LookupCases[] = {
    {"ShippedHttp",
     QStringLiteral("80"),
     {QStringLiteral("HEAD / HTTP/1.0") + CrLf + CrLf, QStringLiteral("200 OK"),
      QStringLiteral("HTTP：HEAD / 必须得到 200 "
                     "OK（错误页或跳转即算异常；首页会跳转的网站请在请求里改成实际页面路径）")}},
    {"ShippedPostgreSqlInByteForm",
     QStringLiteral("5432"),
     {QStringLiteral("ASC:0:0:0:59:0:3:0:0:117:115:101:114:0:113:111:114:118:105:110:109:111:110:0:"
                     "100:97:116:97:98:97:115:101:0:113:111:114:118:105:110:109:111:110:0:"
                     "95:112:113:95:46:113:111:114:118:105:110:109:111:110:0:0:0"),
      QStringLiteral("_pq_.qorvinmon"),
      QStringLiteral("PostgreSQL：发送用户 qorvinmon 的启动包，检查服务器回应的协议选项 "
                     "_pq_.qorvinmon；SSL 开或关都可以。pg_hba.conf 对监控机须要求密码（md5 或 "
                     "scram-sha-256，Debian 默认如此），trust 规则下每次检测会记一条 FATAL")}},
    {"BlanksTrimmedLineBreaksKept",
     QStringLiteral("40001"),
     {QStringLiteral("line one") + CrLf + QStringLiteral(" line two ") + CrLf,
      CrLf + QStringLiteral("OK"), QStringLiteral("Padded")}},
    {"TabsAreNotBlanks",
     QStringLiteral("40002"),
     {QStringLiteral("\tTAB\t"), QStringLiteral("x"), QStringLiteral("Tabs")}},
    {"NullColumnStaysEmpty", QStringLiteral("40003"), {QStringLiteral("only request"), {}, {}}},
    {"FirstOfSeveralTemplates",
     QStringLiteral("40004"),
     {QStringLiteral("first"), QStringLiteral("1"), QStringLiteral("First")}},
    {"NoTemplate", QStringLiteral("40999"), {}},
    {"EmptyPort", QString(), {}},
    {"PortWithLetters", QStringLiteral("http"), {}},
    {"PortWithTrailingText", QStringLiteral("80x"), {}},
    {"FractionalPort", QStringLiteral("80.5"), {}},
};

class GetPostDataTest : public StoreTest, public ::testing::WithParamInterface<LookupCase>
{
protected:
    void SetUp() override
    {
        // Must come first, since the rows below are written through a connection that the base
        // fixture provides.
        StoreTest::SetUp();
        const QString insert = QStringLiteral(
            "insert into senddata (port, SendData, ReplyData, ServerType) values (?, ?, ?, ?)");
        for (const QVariantList &row : {
                 // Only blanks at the very ends are to go. The request loses its two leading and
                 // two trailing blanks but keeps the line break before the latter, and the reply
                 // keeps its leading line break. Port 40003 stores nulls, and 40004 has two rows,
                 // of which the one inserted first must win.
                 QVariantList{40001,
                              QStringLiteral("  line one") + CrLf + QStringLiteral(" line two ")
                                  + CrLf + QStringLiteral("  "),
                              CrLf + QStringLiteral("OK   "), QStringLiteral(" Padded ")},
                 QVariantList{40002, QStringLiteral("\tTAB\t"), QStringLiteral("x"),
                              QStringLiteral("Tabs")},
                 QVariantList{40003, QStringLiteral("only request"), QVariant(), QVariant()},
                 QVariantList{40004, QStringLiteral("first"), QStringLiteral("1"),
                              QStringLiteral("First")},
                 QVariantList{40004, QStringLiteral("second"), QStringLiteral("2"),
                              QStringLiteral("Second")},
             })
            ASSERT_EQ(m_raw->exec(insert, row), QString());
    }
};

TEST_P(GetPostDataTest, ReturnsTheTemplateTextsTrimmed)
{
    // Leaves the shared record set open on another table, so the lookup has to cope with one in
    // use. It must end up closed even for a port that has no template.
    ASSERT_TRUE(ModuleDB::Rs.Open(SqlCommand{QStringLiteral("select * from ServerList"), {}},
                                  ModuleDB::Conn));
    const PostDataInfo info = GetPostData(GetParam().port);
    EXPECT_EQ(info.SendData, GetParam().expected.SendData);
    EXPECT_EQ(info.ReplyData, GetParam().expected.ReplyData);
    EXPECT_EQ(info.ServerType, GetParam().expected.ServerType);
    EXPECT_EQ(ModuleDB::Rs.State(), DbState::Closed);
}

INSTANTIATE_TEST_SUITE_P(Ports, GetPostDataTest, ::testing::ValuesIn(LookupCases),
                         [](const auto &info) { return std::string(info.param.name); });

using GetPostDataWithoutConnectionTest = StoreTest;

TEST_F(GetPostDataWithoutConnectionTest, ReturnsEmptyTexts)
{
    // Port 80 has a shipped template, so the empty texts below can come only from the closed
    // connection.
    ModuleDB::CloseDB();
    const PostDataInfo info = GetPostData(QStringLiteral("80"));
    // Qt treats a null and an empty string as equal here, so either would pass.
    EXPECT_EQ(info.SendData, QString());
    EXPECT_EQ(info.ReplyData, QString());
    EXPECT_EQ(info.ServerType, QString());
    EXPECT_EQ(ModuleDB::Rs.State(), DbState::Closed);
}

// Every port the shipped database promises has a request, an expected reply and a
// service name (telnet alone has no stable reply text: any first data counts).
class ShippedTemplateTest : public StoreTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(ShippedTemplateTest, HasARequestAndAServiceName)
{
    const PostDataInfo info = GetPostData(QString::number(GetParam()));
    EXPECT_FALSE(info.SendData.isEmpty());
    EXPECT_FALSE(info.ServerType.isEmpty());
    // Comparing the two conditions checks both directions: telnet's reply must be empty and that
    // of each other listed port must not.
    EXPECT_EQ(info.ReplyData.isEmpty(), GetParam() == 23);
}

// A newly shipped port is covered only once it is added to this list.
INSTANTIATE_TEST_SUITE_P(Ports, ShippedTemplateTest,
                         ::testing::Values(21, 22, 23, 25, 80, 110, 143, 631, 3306, 5432, 5900,
                                           6379, 11211, 8080),
                         [](const auto &info) { return "Port" + std::to_string(info.param); });

} // namespace
