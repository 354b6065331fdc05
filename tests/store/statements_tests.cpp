/*
 * Runs the statements that add, change, switch, delete and select servers against a real database
 * file, and checks what the store keeps and what it refuses. Statements go through ExecuteSQL or
 * the shared record set ModuleDB::Rs, as in the program, while results are mostly read back
 * through m_raw, a separate connection with plain SQL. An empty string from ExecuteSQL means
 * success; otherwise it holds the failure text. Tests that expect no change take a snapshot of the
 * whole table before and compare it afterwards.
 */
#include "storetestsupport.h"

#include "store/statements.h"

#include <QDate>
#include <QLocale>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

using storetest::PrintTo;

using ModuleDB::ExecuteSQL;

// Snapshot of the whole table. quote() writes each value as an SQL literal, so the number 1 and
// the text '1', or a null and an empty text, come out different, which plain joining would hide.
const QString Everything = QStringLiteral(
    "select quote(ID)||quote(DisplayName)||quote(IPAddress)||quote(Port)||quote(PostData)"
    "||quote(ReplyData)||quote(AddTime)||quote(InUse) from ServerList order by ID");

// Runs a selection and returns the names in the order the store gives them. A failure comes back
// as a list entry, so that a comparison fails and shows the reason. It reopens and closes the
// shared ModuleDB::Rs, so a caller must be done with its own result set first.
QStringList names(const SqlCommand &command)
{
    QStringList found;
    RecordSet &rs = ModuleDB::Rs;
    if (!rs.Open(command, ModuleDB::Conn))
        return {QStringLiteral("<failed: ") + rs.errorDescription() + u'>'};
    for (; !rs.Eof(); rs.MoveNext())
        found << rs.fieldText(u"DisplayName").value_or(QStringLiteral("<null>"));
    rs.Close();
    return found;
}

// Texts are stored and read back exactly as typed.
struct TextCase
{
    const char *name;
    QString text;
};

// Adds whole lines of 62 characters until 100 * 1024 = 102400 is reached, which takes 1652 lines
// and gives 102424 characters.
QString longRequest()
{
    QString text;
    while (text.size() < 100 * 1024)
        text += QStringLiteral("POST /upload HTTP/1.1 line of a long request text 0123456789\r\n");
    return text;
}

// The statement-like text would end the literal and drop the table if it were pasted into the SQL.
// The empty case is a null QString, which must still be stored as an empty text.
const TextCase TextCases[] = {
    {"SingleQuotes", QStringLiteral("O'Brien's \"main\" server''")},
    {"PercentAndUnderscore", QStringLiteral("100%_done")},
    {"Chinese", QStringLiteral("北京主服务器（备用）")},
    {"LineBreaks", QStringLiteral("GET / HTTP/1.1\r\nHOST:localhost\r\n\r\n\r\nOK!\r\n")},
    {"LeadingAndTrailingBlanks", QStringLiteral("   padded text   ")},
    {"Empty", QString()},
    {"StatementLike", QStringLiteral("x', 1); drop table ServerList; --")},
    {"HundredKilobytes", longRequest()},
};

class StoredTextTest : public StoreTest, public ::testing::WithParamInterface<TextCase>
{
};

TEST_P(StoredTextTest, InsertAndUpdateStoreTheTextExactly)
{
    const QString &text = GetParam().text;
    const QStringList columns{QStringLiteral("DisplayName"), QStringLiteral("IPAddress"),
                              QStringLiteral("PostData"), QStringLiteral("ReplyData")};

    ASSERT_EQ(ExecuteSQL(InsertServer({text, text, QStringLiteral("80"), text, text, true},
                                      QStringLiteral("t"))),
              QString());
    // The record just inserted has the highest ID, so this picks it out without relying on its
    // texts.
    const QString inserted = m_raw->value(QStringLiteral("select max(ID) from ServerList")).value();
    // Starts with other texts in each column, so the update has to replace them for the checks to
    // pass.
    const QString other = addServer(QStringLiteral("n"), QStringLiteral("a"), QStringLiteral("1"),
                                    QStringLiteral("p"), QStringLiteral("r"), true);
    ASSERT_EQ(
        ExecuteSQL(UpdateServer(other, {text, text, QStringLiteral("81"), text, text, false})),
        QString());

    for (const QString &id : {inserted, other}) {
        for (const QString &column : columns) {
            SCOPED_TRACE(column.toStdString());
            // A null QString equals an empty one in Qt, so comparing texts alone could let a null
            // column pass for an empty text. The stored type tells them apart.
            EXPECT_EQ(
                m_raw->value(
                    QStringLiteral("select typeof(%1) from ServerList where ID=?").arg(column),
                    {id}),
                QStringLiteral("text"));
            EXPECT_EQ(
                m_raw
                    ->value(QStringLiteral("select %1 from ServerList where ID=?").arg(column),
                            {id})
                    .value_or(QStringLiteral("<null>")),
                text);
        }
    }
    // and the program's own result set reads it back unchanged
    ASSERT_TRUE(ModuleDB::Rs.Open(SelectAllServers(), ModuleDB::Conn));
    // Looks at the first record only, which is enough because both records now hold the same
    // texts.
    EXPECT_EQ(ModuleDB::Rs.fieldText(u"PostData"), text);
    EXPECT_EQ(ModuleDB::Rs.fieldText(u"DisplayName"), text);
}

INSTANTIATE_TEST_SUITE_P(Texts, StoredTextTest, ::testing::ValuesIn(TextCases),
                         [](const auto &info) { return std::string(info.param.name); });

// The port goes to the store as typed; only a text the store takes as an integer from 1
// to 65535 is kept.
enum class PortRefusal { None, NotAnInteger, OutOfRange };

struct PortCase
{
    const char *name;
    QString port;
    QString stored; // when the port is kept
    PortRefusal refusal = PortRefusal::None;
};

// The two refusals are kept apart. 80.5 is a number but no integer, while the twenty digits of the
// last case exceed a 64-bit integer and must still be reported as out of range. Blanks around a
// number are accepted and not stored: " 8080 " becomes 8080.
const PortCase PortCases[] = {
    {"Plain", QStringLiteral("80"), QStringLiteral("80")},
    {"Smallest", QStringLiteral("1"), QStringLiteral("1")},
    {"Largest", QStringLiteral("65535"), QStringLiteral("65535")},
    {"SurroundingBlanks", QStringLiteral(" 8080 "), QStringLiteral("8080")},
    {"Empty", QString(), {}, PortRefusal::NotAnInteger},
    {"Letters", QStringLiteral("http"), {}, PortRefusal::NotAnInteger},
    {"TrailingLetter", QStringLiteral("80a"), {}, PortRefusal::NotAnInteger},
    {"Fraction", QStringLiteral("80.5"), {}, PortRefusal::NotAnInteger},
    {"Zero", QStringLiteral("0"), {}, PortRefusal::OutOfRange},
    {"Negative", QStringLiteral("-5"), {}, PortRefusal::OutOfRange},
    {"OneBeyondTheLargest", QStringLiteral("65536"), {}, PortRefusal::OutOfRange},
    {"Huge", QStringLiteral("99999999"), {}, PortRefusal::OutOfRange},
    {"Beyond64Bits", QStringLiteral("99999999999999999999"), {}, PortRefusal::OutOfRange},
};

class PortConstraintTest : public StoreTest, public ::testing::WithParamInterface<PortCase>
{
};

TEST_P(PortConstraintTest, InsertAndUpdateKeepOnlyPortsTheServersCanHave)
{
    const PortCase &c = GetParam();
    // This record is the target of the update. Its port 21 is in no case of the table, so an
    // update that wrongly did nothing would show.
    const QString id =
        addServer(QStringLiteral("s"), QStringLiteral("h"), QStringLiteral("21"), {}, {}, true);
    const QString before = m_raw->column(Everything).join(u'\n');

    const QString updateFailure = ExecuteSQL(
        UpdateServer(id, {QStringLiteral("new"), QStringLiteral("h"), c.port, {}, {}, true}));
    // Kept in a variable because the expected failure text below quotes the statement.
    const SqlCommand insert =
        InsertServer({QStringLiteral("added"), QStringLiteral("h"), c.port, {}, {}, true});
    const QString insertFailure = ExecuteSQL(insert);

    if (c.refusal == PortRefusal::None) {
        EXPECT_EQ(updateFailure, QString());
        EXPECT_EQ(insertFailure, QString());
        // The updated and the added record must both hold the port, as an integer and not as the
        // text that was typed, so for " 8080 " the list is integer:8080 twice.
        EXPECT_EQ(m_raw->column(QStringLiteral("select typeof(Port)||':'||Port from ServerList")),
                  QStringList(2, QStringLiteral("integer:") + c.stored));
    } else {
        // The range message stands alone, while the other refusal carries the prefix SQLite puts
        // before the name of a failed CHECK constraint.
        const QString description = c.refusal == PortRefusal::OutOfRange
                                        ? QStringLiteral("端口必须在1到65535之间")
                                        : QStringLiteral("CHECK constraint failed: 端口必须是整数");
        EXPECT_EQ(insertFailure, ModuleDB::FailureText(insert.text, description));
        // The update's statement was not kept, so only the end of its failure text, the
        // description, is compared.
        EXPECT_TRUE(updateFailure.endsWith(QStringLiteral("\r\n错误描述:") + description))
            << updateFailure.toStdString();
        // Shows both that no record was added and that the refused update did not change the other
        // fields, such as the name, either.
        EXPECT_EQ(m_raw->column(Everything).join(u'\n'), before);
    }
}

INSTANTIATE_TEST_SUITE_P(Ports, PortConstraintTest, ::testing::ValuesIn(PortCases),
                         [](const auto &info) { return std::string(info.param.name); });

// An ID that is not an integer fails every keyed statement and changes nothing.
struct KeyedStatement
{
    const char *name;
    std::function<SqlCommand(const QString &)> make;
};

const KeyedStatement KeyedStatements[] = {
    {"Update",
     [](const QString &id) {
         return UpdateServer(
             id, {QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("1"), {}, {}, false});
     }},
    {"Enable", &EnableServer},
    {"Disable", &DisableServer},
    {"Delete", &DeleteServer},
};

struct BadIdCase
{
    const char *name;
    QString id;
};

// Read as a condition, "1 or 1=1" would apply to each record; it has to be treated as one value
// and refused. "1.5" and "0x1" are numbers in SQL but not accepted as IDs.
const BadIdCase BadIdCases[] = {
    {"Empty", QString()},
    {"Letters", QStringLiteral("abc")},
    {"Fraction", QStringLiteral("1.5")},
    {"Condition", QStringLiteral("1 or 1=1")},
    {"Hexadecimal", QStringLiteral("0x1")},
};

class BadIdTest : public StoreTest, public ::testing::WithParamInterface<BadIdCase>
{
};

TEST_P(BadIdTest, KeyedStatementsFailAndChangeNothing)
{
    // The two records differ in InUse, so an Enable or a Disable that got through to them would
    // change at least one and show in the snapshot.
    addServer(QStringLiteral("one"), QStringLiteral("h"), QStringLiteral("1"), {}, {}, true);
    addServer(QStringLiteral("two"), QStringLiteral("h"), QStringLiteral("2"), {}, {}, false);
    const QString before = m_raw->column(Everything).join(u'\n');
    for (const KeyedStatement &statement : KeyedStatements) {
        SCOPED_TRACE(statement.name);
        const SqlCommand command = statement.make(GetParam().id);
        // The failure must quote the statement and the ID as it was given, even when that is
        // empty.
        EXPECT_EQ(ExecuteSQL(command),
                  ModuleDB::FailureText(command.text, QStringLiteral("not a valid integer: '")
                                                          + GetParam().id + u'\''));
    }
    EXPECT_EQ(m_raw->column(Everything).join(u'\n'), before);

    // also with no record at all to look at
    ASSERT_EQ(m_raw->exec(QStringLiteral("delete from ServerList")), QString());
    // The check of the ID must not depend on a record being compared with it: in an empty table no
    // record is, and a malformed ID would pass as one that matches nothing.
    EXPECT_NE(ExecuteSQL(DeleteServer(GetParam().id)), QString());
}

INSTANTIATE_TEST_SUITE_P(Ids, BadIdTest, ::testing::ValuesIn(BadIdCases),
                         [](const auto &info) { return std::string(info.param.name); });

using StatementsTest = StoreTest;

TEST_F(StatementsTest, SelectionsByInUse)
{
    addServer(QStringLiteral("on1"), QStringLiteral("h"), QStringLiteral("1"), {}, {}, true);
    // Stands between the two monitored records, so the list of all servers shows that they come in
    // the order of adding and are not grouped by InUse.
    addServer(QStringLiteral("off"), QStringLiteral("h"), QStringLiteral("2"), {}, {}, false);
    addServer(QStringLiteral("on2"), QStringLiteral("h"), QStringLiteral("3"), {}, {}, true);
    EXPECT_EQ(names(SelectMonitoredServers()), (QStringList{u"on1"_s, u"on2"_s}));
    EXPECT_EQ(names(SelectUnmonitoredServers()), (QStringList{u"off"_s}));
    EXPECT_EQ(names(SelectAllServers()), (QStringList{u"on1"_s, u"off"_s, u"on2"_s}));
}

TEST_F(StatementsTest, InsertAddsARecordWithAFreshIdAndTheTimeOfAdding)
{
    // The date is taken before and after the insert, because midnight may pass in between; AddTime
    // may start with either of them.
    const QString dayBefore = QLocale().toString(QDate::currentDate(), QLocale::ShortFormat);
    ASSERT_EQ(ExecuteSQL(InsertServer({QStringLiteral("new"), QStringLiteral("10.0.0.1"),
                                       QStringLiteral("22"), QStringLiteral("p"),
                                       QStringLiteral("r"), false})),
              QString());
    const QString dayAfter = QLocale().toString(QDate::currentDate(), QLocale::ShortFormat);

    ASSERT_TRUE(ModuleDB::Rs.Open(SelectAllServers(), ModuleDB::Conn));
    ASSERT_EQ(ModuleDB::Rs.RecordCount(), 1);
    const QString addTime = ModuleDB::Rs.fieldText(u"AddTime").value_or(QString());
    EXPECT_TRUE(addTime.startsWith(dayBefore + u' ') || addTime.startsWith(dayAfter + u' '))
        << addTime.toStdString();
    // Requires something after the date and its blank, so a date without a time would fail.
    EXPECT_GT(addTime.size(), dayAfter.size() + 1);
    EXPECT_EQ(ModuleDB::Rs.fieldText(u"InUse"), QStringLiteral("0"));
    // Reopens ModuleDB::Rs, so it has to come after the fields of the new record have been read.
    EXPECT_EQ(names(SelectMonitoredServers()), QStringList());

    // IDs are assigned by the store and never handed out again
    const QString first = m_raw->value(QStringLiteral("select ID from ServerList")).value();
    // The table is empty after this. SQLite by default gives a new row the highest existing ID
    // plus one, which would start over here, so the check below needs a store that remembers the
    // IDs already used.
    ASSERT_EQ(ExecuteSQL(DeleteServer(first)), QString());
    const QString second =
        addServer(QStringLiteral("again"), QStringLiteral("h"), QStringLiteral("1"), {}, {}, true);
    EXPECT_GT(second.toLongLong(), first.toLongLong());
}

TEST_F(StatementsTest, UpdateChangesTheFieldsOfOneRecordButNotItsIdOrAddTime)
{
    const QString id = addServer(QStringLiteral("old"), QStringLiteral("h"), QStringLiteral("1"),
                                 QStringLiteral("p"), QStringLiteral("r"), true);
    const QString untouched =
        addServer(QStringLiteral("other"), QStringLiteral("h"), QStringLiteral("2"), {}, {}, true);
    ASSERT_EQ(ExecuteSQL(UpdateServer(id, {QStringLiteral("renamed"), QStringLiteral("10.1.1.1"),
                                           QStringLiteral("443"), QStringLiteral("P"),
                                           QStringLiteral("R"), false})),
              QString());
    // The parts are SQL literals set side by side: after the ID come the name, the address, the
    // port 443 without quotes, the request, the reply, the AddTime 't' that addServer had stored,
    // and InUse. In the second row the run of quotes after 2 is two empty texts followed by 't'.
    EXPECT_EQ(m_raw->column(Everything),
              (QStringList{QStringLiteral("%1'renamed''10.1.1.1'443'P''R''t'0").arg(id),
                           QStringLiteral("%1'other''h'2'''''t'1").arg(untouched)}));
}

TEST_F(StatementsTest, EnableDisableAndDeleteTouchOnlyTheirRecord)
{
    const QString a =
        addServer(QStringLiteral("a"), QStringLiteral("h"), QStringLiteral("1"), {}, {}, false);
    const QString b =
        addServer(QStringLiteral("b"), QStringLiteral("h"), QStringLiteral("2"), {}, {}, true);
    const QString c =
        addServer(QStringLiteral("c"), QStringLiteral("h"), QStringLiteral("3"), {}, {}, true);
    const QString inUse = QStringLiteral("select InUse from ServerList order by ID");

    // InUse starts as 0, 1, 1 and is followed step by step: enabling the first gives 1, 1, 1 and
    // disabling the second gives 1, 0, 1, so a statement that touched a neighbour would show.
    ASSERT_EQ(ExecuteSQL(EnableServer(a)), QString());
    EXPECT_EQ(m_raw->column(inUse), (QStringList{u"1"_s, u"1"_s, u"1"_s}));
    ASSERT_EQ(ExecuteSQL(DisableServer(b)), QString());
    EXPECT_EQ(m_raw->column(inUse), (QStringList{u"1"_s, u"0"_s, u"1"_s}));
    ASSERT_EQ(ExecuteSQL(DeleteServer(c)), QString());
    EXPECT_EQ(names(SelectAllServers()), (QStringList{u"a"_s, u"b"_s}));

    // an ID that matches no record changes nothing and succeeds
    const QString before = m_raw->column(Everything).join(u'\n');
    // The ID of c is well formed but its record was deleted above. That is a success without
    // effect, unlike an ID that is no integer, which fails.
    for (const SqlCommand &command :
         {EnableServer(c), DisableServer(c), DeleteServer(c),
          UpdateServer(
              c, {QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("9"), {}, {}, true})})
        EXPECT_EQ(ExecuteSQL(command), QString()) << command.text.toStdString();
    EXPECT_EQ(m_raw->column(Everything).join(u'\n'), before);
}

TEST_F(StatementsTest, TheShippedDatabaseHoldsOneMonitoredSampleServer)
{
    // Declared before the RawDb that opens a file in it, so the folder is removed only after that
    // object is gone.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fresh.mdb"));
    ASSERT_EQ(MakeDatabaseFromScript(path), QString());
    RawDb fresh(path);
    // The comparison also fixes the number of records at one, on which the export test of the CSV
    // list relies when it expects five rows.
    EXPECT_EQ(fresh.column(QStringLiteral(
                  "select IPAddress||':'||Port||':'||InUse||':'||typeof(Port) from ServerList")),
              QStringList{QStringLiteral("127.0.0.1:631:1:integer")});
}

} // namespace
