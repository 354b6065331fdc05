/*
 * Checks MonitorTable as a caller and a view see it: cell access, failure counting, sorting, bulk
 * loads and row identity. Rows and columns are addressed by positions starting at 1, and most
 * tests start from a fixture of three filled rows with IDs 11, 12 and 13. A signal recorder notes
 * the table's state at the moment of each signal it listens to, so the tests can check that an
 * announcement comes before the change and its counterpart after it. Failure tests compare a text
 * snapshot from before and after, and expect an empty signal log.
 */
#include "table/monitortable.h"

#include "programmererrorlog.h"

#include <QSignalSpy>
#include <QStringList>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <ostream>
#include <utility>

namespace {

// Every signal of the table in order, with what a view would see at that moment; the
// connections end with the log.
class SignalLog
{
public:
    explicit SignalLog(MonitorTable &table)
    {
        // The slots run long after this constructor returns, so they copy this pointer, and the
        // helpers built on it, by value.
        const MonitorTable *t = &table;
        const auto rows = [t] { return QStringLiteral(" rows=%1").arg(t->RowCount()); };
        // A position without a row is logged as "-", so the recorder also works on an empty table.
        const auto at = [t](int position) {
            return QStringLiteral(" id=") + t->CellText(position, Column::ID).value_or(u"-"_qs);
        };
        // The context object and the table live in the same thread, so the slot runs inside the
        // emit and the row count is the one a view would read at that moment.
        QObject::connect(&table, &MonitorTable::aboutToReset, &m_context,
                         [=, this] { add(u"aboutToReset"_qs + rows()); });
        QObject::connect(&table, &MonitorTable::resetDone, &m_context,
                         [=, this] { add(u"resetDone"_qs + rows()); });
        QObject::connect(&table, &MonitorTable::aboutToReorder, &m_context,
                         [=, this] { add(u"aboutToReorder"_qs + rows() + at(1)); });
        QObject::connect(&table, &MonitorTable::reordered, &m_context,
                         [=, this] { add(u"reordered"_qs + rows() + at(1)); });
        // No ID is logged here because the row does not exist yet; rowAppended logs it once the
        // row can be read.
        QObject::connect(&table, &MonitorTable::aboutToAppendRow, &m_context, [=, this](int p) {
            add(QStringLiteral("aboutToAppendRow(%1)").arg(p) + rows());
        });
        QObject::connect(&table, &MonitorTable::rowAppended, &m_context, [=, this](int p) {
            add(QStringLiteral("rowAppended(%1)").arg(p) + rows() + at(p));
        });
        QObject::connect(&table, &MonitorTable::aboutToRemoveRow, &m_context, [=, this](int p) {
            add(QStringLiteral("aboutToRemoveRow(%1)").arg(p) + rows() + at(p));
        });
        // By now the position holds the following row or none, so the ID is logged only by
        // aboutToRemoveRow.
        QObject::connect(&table, &MonitorTable::rowRemoved, &m_context, [=, this](int p) {
            add(QStringLiteral("rowRemoved(%1)").arg(p) + rows());
        });
        QObject::connect(&table, &MonitorTable::cellChanged, &m_context, [this](int p, int column) {
            add(QStringLiteral("cellChanged(%1,%2)").arg(p).arg(column));
        });
        QObject::connect(&table, &MonitorTable::tickChanged, &m_context,
                         [this](int p) { add(QStringLiteral("tickChanged(%1)").arg(p)); });
    }

    // Hands over the entries and leaves the log empty, so each check covers only what was
    // signalled since the previous call.
    QStringList take() { return std::exchange(m_entries, {}); }

private:
    void add(const QString &entry) { m_entries << entry; }

    // Receiver of the connections: when it is destroyed Qt drops them, so a table that outlives
    // the log no longer calls into it.
    QObject m_context;
    QStringList m_entries;
};

// Everything a caller can read from the table, for before/after comparisons.
QStringList snapshot(const MonitorTable &table)
{
    QStringList lines;
    for (int p = 1; p <= table.RowCount(); ++p) {
        const MonitorRow *row = table.Row(p);
        // One line per row: the tick, then text/tooltip/tag for each cell, so the first row begins
        // "[x]|11/tip 11/tag 11". Comparing two lists thus shows a changed cell as well as a moved
        // row.
        QString line = row->ticked ? u"[x]"_qs : u"[ ]"_qs;
        for (const MonitorCell &cell : row->cells)
            line += u'|' + cell.text + u'/' + cell.toolTip + u'/' + cell.tag;
        lines << line;
    }
    return lines;
}

// Rows filled with distinct texts in every cell, tooltip and tag.
class FilledTable : public ::testing::Test
{
protected:
    FilledTable()
    {
        for (const QString &id : {u"11"_qs, u"12"_qs, u"13"_qs}) {
            // Row 12 is the unticked one, which lets tests see whether a tick stays with its row.
            const int p = table.AppendRow(id, id != u"12"_qs);
            for (const MonitorColumn &column : MonitorColumns()) {
                // The ID text stays as AppendRow set it, since the tests recognise rows by it; its
                // tooltip and tag are still filled.
                if (column.column != Column::ID)
                    table.SetCellText(p, column.column, id + u':' + column.key.toString());
                table.SetCellToolTip(p, column.column, u"tip "_qs + id);
                table.SetCellTag(p, column.column, u"tag "_qs + id);
            }
        }
    }

    QStringList ids() const
    {
        // Gives the row order as IDs. The dereference is valid because the loop stays within
        // 1..RowCount.
        QStringList out;
        for (int p = 1; p <= table.RowCount(); ++p)
            out << *table.CellText(p, Column::ID);
        return out;
    }

    MonitorTable table;
};

TEST(MonitorColumnsTest, PositionKeyAndEnumeratorAgree)
{
    const auto &columns = MonitorColumns();
    // The list index plus one must be the column's position, and both position and key must lead
    // back to the same enumerator; SortBy and cellChanged rely on this numbering.
    for (size_t i = 0; i < columns.size(); ++i) {
        const Column column = columns[i].column;
        EXPECT_EQ(ColumnPosition(column), int(i) + 1);
        EXPECT_EQ(ColumnAt(int(i) + 1), column);
        EXPECT_EQ(ColumnFromKey(columns[i].key), column);
        EXPECT_EQ(ColumnKey(column), columns[i].key);
        EXPECT_FALSE(ColumnCaption(column).isEmpty());
    }
}

TEST(MonitorColumnsTest, UnknownKeysAndPositionsHaveNoColumn)
{
    // Keys match exactly: a trailing space or different case is enough to find nothing, and so is
    // a null key.
    for (const QString &key : {QString(), u"Foo"_qs, u"ReplyErr "_qs, u"replyerr"_qs, u"启用"_qs})
        EXPECT_FALSE(ColumnFromKey(key).has_value()) << key.toStdString();
    for (const int position : {0, -1, MonitorColumnCount + 1})
        EXPECT_FALSE(ColumnAt(position).has_value()) << position;
}

// Cells are addressed by the column enumerator only, so a misspelt key text cannot
// compile as a cell address.
template<typename Key>
concept CellAddress = requires(MonitorTable &table, Key key)
{
    // A requires expression only asks whether these calls compile; nothing is executed.
    table.CellText(1, key);
    table.SetCellText(1, key, QString());
    table.CountFailure(1, key);
};
static_assert(CellAddress<Column>);
// The concept turns false as soon as one of the three calls does not compile for the type.
static_assert(!CellAddress<QStringView>);
static_assert(!CellAddress<const char16_t *>);
static_assert(!CellAddress<QString>);
// Refusing plain integers keeps a 1-based column position from being passed where an enumerator is
// expected.
static_assert(!CellAddress<int>);

TEST(MonitorTableTest, AppendedRowHasItsIdAndTickAndNothingElse)
{
    MonitorTable table;
    // AppendRow returns the position of the new row, counted from 1.
    EXPECT_EQ(table.AppendRow(u"7"_qs, true), 1);
    EXPECT_EQ(table.AppendRow(u"9"_qs, false), 2);
    EXPECT_EQ(table.RowCount(), 2);

    EXPECT_EQ(table.IsTicked(1), true);
    EXPECT_EQ(table.IsTicked(2), false);
    EXPECT_EQ(table.CellText(2, Column::ID), u"9"_qs);
    for (const MonitorColumn &column : MonitorColumns()) {
        if (column.column != Column::ID) {
            // Comparing with QString() requires a present but empty text; a missing cell would be
            // nullopt and fail here.
            EXPECT_EQ(table.CellText(2, column.column), QString())
                << column.key.toString().toStdString();
        }
        EXPECT_EQ(table.CellToolTip(2, column.column), QString());
        EXPECT_EQ(table.CellTag(2, column.column), QString());
    }
    // An empty ReplyTime holds no ':' so it never reads as a pending attempt.
    EXPECT_FALSE(table.CellText(2, Column::ReplyTime)->contains(u':'));
}

TEST_F(FilledTable, CellAttributesAreIndependent)
{
    // Text, tooltip and tag of one cell get three different values, so a setter writing to the
    // wrong attribute would show up below.
    ASSERT_TRUE(table.SetCellText(2, Column::ReplyErr, u"5"_qs));
    ASSERT_TRUE(table.SetCellToolTip(2, Column::ReplyErr, u"累计错误数:5"_qs));
    ASSERT_TRUE(table.SetCellTag(2, Column::ReplyErr, u"1"_qs));

    EXPECT_EQ(table.CellText(2, Column::ReplyErr), u"5"_qs);
    EXPECT_EQ(table.CellToolTip(2, Column::ReplyErr), u"累计错误数:5"_qs);
    EXPECT_EQ(table.CellTag(2, Column::ReplyErr), u"1"_qs);
    // Neighbouring cells and rows keep their own attributes.
    EXPECT_EQ(table.CellText(2, Column::PingErr), u"12:PingErr"_qs);
    EXPECT_EQ(table.CellTag(2, Column::PingErr), u"tag 12"_qs);
    EXPECT_EQ(table.CellText(1, Column::ReplyErr), u"11:ReplyErr"_qs);
    EXPECT_EQ(table.CellTag(3, Column::ReplyErr), u"tag 13"_qs);
}

TEST_F(FilledTable, ViewSignalsCarryPositions)
{
    SignalLog log(table);
    // The spies keep the raw arguments, while the log proves that no other signal it records was
    // sent in between.
    QSignalSpy cells(&table, &MonitorTable::cellChanged);
    QSignalSpy ticks(&table, &MonitorTable::tickChanged);

    table.SetCellText(2, Column::PingState, u"平均延时:15ms  丢包率:20%"_qs);
    // A tooltip change is announced by the same cellChanged signal as a text change.
    table.SetCellToolTip(3, Column::ReplyData, u"HTTP/1.1 200"_qs);
    table.CountFailure(1, Column::PingErr);
    // Row 12 was loaded unticked, so this is a real change.
    table.SetTicked(2, true);

    ASSERT_EQ(cells.size(), 3);
    // Row position first, then column position: PingState is column 10, ReplyData 12 and PingErr
    // 9.
    EXPECT_EQ(cells[0], (QVariantList{2, 10}));
    EXPECT_EQ(cells[1], (QVariantList{3, 12}));
    EXPECT_EQ(cells[2], (QVariantList{1, 9}));
    ASSERT_EQ(ticks.size(), 1);
    EXPECT_EQ(ticks[0], QVariantList{2});
    EXPECT_EQ(table.IsTicked(2), true);
    EXPECT_EQ(log.take().size(), 4); // nothing but those four
}

// Operations on a position outside 1..RowCount .
struct BadAddress
{
    const char *name;
    // The operations report failure as false, nullopt or a null pointer; each lambda reduces that
    // to one bool so a single test body can serve them all.
    std::function<bool(MonitorTable &, int, Column)> run; // true when it failed
};

// Found by googletest through argument-dependent lookup, so a failing case prints its name instead
// of the raw bytes of the struct.
void PrintTo(const BadAddress &c, std::ostream *os)
{
    *os << c.name;
}

// Operations on a whole row ignore the column argument but keep the same signature.
const BadAddress kBadAddresses[] = {
    {"CellText", [](MonitorTable &t, int p, Column k) { return !t.CellText(p, k); }},
    {"SetCellText", [](MonitorTable &t, int p, Column k) { return !t.SetCellText(p, k, u"x"_qs); }},
    {"CellToolTip", [](MonitorTable &t, int p, Column k) { return !t.CellToolTip(p, k); }},
    {"SetCellToolTip",
     [](MonitorTable &t, int p, Column k) { return !t.SetCellToolTip(p, k, u"x"_qs); }},
    {"CellTag", [](MonitorTable &t, int p, Column k) { return !t.CellTag(p, k); }},
    {"SetCellTag", [](MonitorTable &t, int p, Column k) { return !t.SetCellTag(p, k, u"1"_qs); }},
    {"CountFailure", [](MonitorTable &t, int p, Column k) { return !t.CountFailure(p, k); }},
    {"MarkFailed", [](MonitorTable &t, int p, Column k) { return !t.MarkFailed(p, k); }},
    {"ClearFailed", [](MonitorTable &t, int p, Column k) { return !t.ClearFailed(p, k); }},
    {"IsTicked", [](MonitorTable &t, int p, Column) { return !t.IsTicked(p); }},
    {"SetTicked", [](MonitorTable &t, int p, Column) { return !t.SetTicked(p, true); }},
    {"RemoveRow", [](MonitorTable &t, int p, Column) { return !t.RemoveRow(p); }},
    {"Row", [](MonitorTable &t, int p, Column) { return t.Row(p) == nullptr; }},
};

class BadAddressTest : public FilledTable, public ::testing::WithParamInterface<BadAddress>
{
protected:
    void expectFailsWithoutEffect(int position, Column key)
    {
        // The snapshot and the log must both exist before the operation runs: the first catches a
        // silent change, the second a signal sent without one.
        const QStringList before = snapshot(table);
        SignalLog log(table);
        EXPECT_TRUE(GetParam().run(table, position, key))
            << "position " << position << " key " << ColumnKey(key).toString().toStdString();
        EXPECT_EQ(snapshot(table), before) << "position " << position;
        EXPECT_EQ(log.take(), QStringList()) << "position " << position;
    }
};

TEST_P(BadAddressTest, PositionOutsideTheRowsFailsWithoutEffect)
{
    // Just below the first row, a negative number and just past the last row.
    for (const int position : {0, -1, table.RowCount() + 1})
        expectFailsWithoutEffect(position, Column::ReplyErr);
}

TEST_P(BadAddressTest, PositionOfARemovedRowFailsWithoutEffect)
{
    // Removing the last row leaves two, so position 3, valid a moment ago, must now fail like one
    // that never existed.
    ASSERT_TRUE(table.RemoveRow(3));
    expectFailsWithoutEffect(3, Column::ReplyErr);
}

// The case name becomes part of the test name, so names must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Operations, BadAddressTest, ::testing::ValuesIn(kBadAddresses),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(FilledTable, ColumnOutsideTheTableFailsWithoutEffect)
{
    const QStringList before = snapshot(table);
    SignalLog log(table);
    // Declared before the calls so that it counts the reports they cause.
    const ProgrammerErrorLog errors;
    // Row 2 exists, so each call below can fail only because of the column.
    for (const Column key : {static_cast<Column>(-1), static_cast<Column>(MonitorColumnCount)}) {
        EXPECT_FALSE(table.CellText(2, key));
        EXPECT_FALSE(table.SetCellText(2, key, u"x"_qs));
        EXPECT_FALSE(table.CellToolTip(2, key));
        EXPECT_FALSE(table.SetCellToolTip(2, key, u"x"_qs));
        EXPECT_FALSE(table.CellTag(2, key));
        EXPECT_FALSE(table.SetCellTag(2, key, u"1"_qs));
        EXPECT_FALSE(table.CountFailure(2, key));
    }
    EXPECT_EQ(snapshot(table), before);
    EXPECT_EQ(log.take(), QStringList());
    // Two impossible columns times seven operations.
    EXPECT_EQ(errors.count(), 14) << "each impossible column is reported";
}

TEST(MonitorTableCountFailure, AddsOneToTheNumericValue)
{
    // The number at the start of the text counts and the rest is dropped: "12ms" becomes 13, and
    // "abc" or empty text counts as 0 and becomes 1. Fractions survive, as in 2.5 to 3.5, and
    // 32767 goes on to 32768 instead of wrapping at 16 bits.
    const std::pair<const char16_t *, const char16_t *> cases[] = {
        {u"0", u"1"}, {u"7", u"8"},     {u"abc", u"1"}, {u"2.5", u"3.5"},     {u" 4", u"5"},
        {u"", u"1"},  {u"12ms", u"13"}, {u"-1", u"0"},  {u"32767", u"32768"}, {u"0.1", u"1.1"},
    };
    MonitorTable table;
    table.AppendRow(u"1"_qs, true);
    for (const auto &[before, after] : cases) {
        for (const Column key : {Column::ReplyErr, Column::PingErr}) {
            // The text is set anew for each column and case, so no count carries over from the one
            // before.
            table.SetCellText(1, key, QString::fromUtf16(before));
            table.SetCellToolTip(1, key, u"tip"_qs);
            table.SetCellTag(1, key, u"1"_qs);
            ASSERT_TRUE(table.CountFailure(1, key));
            EXPECT_EQ(table.CellText(1, key), QString::fromUtf16(after))
                << QString::fromUtf16(before).toStdString();
            // Counting touches the text only; tooltip and tag stay for the caller to manage.
            EXPECT_EQ(table.CellToolTip(1, key), u"tip"_qs);
            EXPECT_EQ(table.CellTag(1, key), u"1"_qs);
        }
    }
}

TEST_F(FilledTable, CountFailureRepeatsAndSignalsItsCell)
{
    // Set before the log is attached, so this change is not among the expected entries.
    table.SetCellText(3, Column::ReplyErr, u"0"_qs);
    SignalLog log(table);
    for (int i = 0; i < 3; ++i)
        table.CountFailure(3, Column::ReplyErr);
    EXPECT_EQ(table.CellText(3, Column::ReplyErr), u"3"_qs);
    // One signal per call, with no merging: row 3, column 7 (ReplyErr), three times.
    EXPECT_EQ(log.take(), QStringList(3, u"cellChanged(3,7)"_qs));
}

TEST_F(FilledTable, AppendAnnouncesTheNewPositionAroundTheInsertion)
{
    SignalLog log(table);
    EXPECT_EQ(table.AppendRow(u"14"_qs, false), 4);
    // The row count shows the order: still 3 at the announcement, 4 once the new row can be read.
    EXPECT_EQ(log.take(),
              (QStringList{u"aboutToAppendRow(4) rows=3"_qs, u"rowAppended(4) rows=4 id=14"_qs}));
}

TEST_F(FilledTable, RemoveRowMovesLaterRowsUp)
{
    const QStringList before = snapshot(table);
    SignalLog log(table);

    ASSERT_TRUE(table.RemoveRow(2));
    // The row with ID 13 moves from position 3 to 2 with its cells and tick unchanged.
    EXPECT_EQ(snapshot(table), (QStringList{before[0], before[2]}));
    EXPECT_EQ(table.CellText(2, Column::ReplyErr), u"13:ReplyErr"_qs);
    // The removed row is still readable during aboutToRemoveRow, which is why its ID 12 appears
    // there.
    EXPECT_EQ(log.take(),
              (QStringList{u"aboutToRemoveRow(2) rows=3 id=12"_qs, u"rowRemoved(2) rows=2"_qs}));

    // Position 2 now holds ID 13, because the removal above moved it up.
    ASSERT_TRUE(table.RemoveRow(2)); // the last row
    ASSERT_TRUE(table.RemoveRow(1)); // and the only one left
    EXPECT_EQ(table.RowCount(), 0);
    EXPECT_EQ(log.take(),
              (QStringList{u"aboutToRemoveRow(2) rows=2 id=13"_qs, u"rowRemoved(2) rows=1"_qs,
                           u"aboutToRemoveRow(1) rows=1 id=11"_qs, u"rowRemoved(1) rows=0"_qs}));
}

TEST_F(FilledTable, ClearRowsIsOneReset)
{
    SignalLog log(table);
    table.ClearRows();
    EXPECT_EQ(table.RowCount(), 0);
    EXPECT_EQ(table.Row(1), nullptr);
    // Clearing announces no single rows: one reset pair encloses the change from 3 rows to 0.
    EXPECT_EQ(log.take(), (QStringList{u"aboutToReset rows=3"_qs, u"resetDone rows=0"_qs}));
}

// --- Sorting ---

struct SortCase
{
    const char *name;
    QStringList texts; // DisplayName of rows with IDs 1, 2, 3, ...
    bool descending;
    QStringList ids; // expected order of IDs
};

void PrintTo(const SortCase &c, std::ostream *os)
{
    *os << c.name;
}

class SortByTest : public ::testing::TestWithParam<SortCase>
{
};

TEST_P(SortByTest, ReordersWholeRowsByColumnText)
{
    const SortCase &c = GetParam();
    MonitorTable table;
    for (qsizetype i = 0; i < c.texts.size(); ++i) {
        const QString id = QString::number(i + 1);
        // The first, third and later odd rows are ticked. Tooltip and tag carry the ID, so after
        // sorting each attribute can be traced back to the row it was loaded with.
        table.AppendRow(id, i % 2 == 0);
        table.SetCellText(int(i) + 1, Column::DisplayName, c.texts[i]);
        table.SetCellToolTip(int(i) + 1, Column::PingState, u"tip "_qs + id);
        table.SetCellTag(int(i) + 1, Column::PingErr, u"tag "_qs + id);
    }
    SignalLog log(table);

    // SortBy takes a column position counted from 1, not the enumerator, hence the conversion.
    ASSERT_TRUE(table.SortBy(ColumnPosition(Column::DisplayName), c.descending));

    QStringList order;
    for (int p = 1; p <= table.RowCount(); ++p) {
        const QString id = *table.CellText(p, Column::ID);
        order << id;
        // Every attribute travels with its row.
        EXPECT_EQ(table.CellText(p, Column::DisplayName), c.texts[id.toInt() - 1]);
        EXPECT_EQ(table.CellToolTip(p, Column::PingState), u"tip "_qs + id);
        EXPECT_EQ(table.CellTag(p, Column::PingErr), u"tag "_qs + id);
        // The ID gives back the loading index: ID 3 was loaded at index 2, so it must still be
        // ticked.
        EXPECT_EQ(table.IsTicked(p), (id.toInt() - 1) % 2 == 0);
    }
    EXPECT_EQ(order, c.ids);
    const QStringList signalsSeen = log.take();
    // Exactly one pair is expected even when the order stays the same, as with a single row or all
    // texts equal.
    ASSERT_EQ(signalsSeen.size(), 2);
    // Before the sort the first row is still ID 1, which proves the announcement comes ahead of
    // the move.
    EXPECT_TRUE(signalsSeen[0].startsWith(u"aboutToReorder rows="_qs
                                          + QString::number(c.texts.size()) + u" id=1"_qs))
        << signalsSeen[0].toStdString();
    EXPECT_TRUE(signalsSeen[1].startsWith(u"reordered")) << signalsSeen[1].toStdString();
}

// Ports compare as text, so 10000 comes before 443, 80 and 8080. Descending is not the ascending
// result reversed: for b, A, a, B it gives 1, 4, 2, 3, because rows that are equal apart from case
// keep their loading order in both directions.
INSTANTIATE_TEST_SUITE_P(Orders, SortByTest,
                         ::testing::Values(SortCase{"PortsAsText",
                                                    {u"8080"_qs, u"10000"_qs, u"443"_qs, u"80"_qs},
                                                    false,
                                                    {u"2"_qs, u"3"_qs, u"4"_qs, u"1"_qs}},
                                           SortCase{"PortsAsTextDescending",
                                                    {u"8080"_qs, u"10000"_qs, u"443"_qs, u"80"_qs},
                                                    true,
                                                    {u"1"_qs, u"4"_qs, u"3"_qs, u"2"_qs}},
                                           SortCase{"CaseIgnoredAndStable",
                                                    {u"b"_qs, u"A"_qs, u"a"_qs, u"B"_qs},
                                                    false,
                                                    {u"2"_qs, u"3"_qs, u"1"_qs, u"4"_qs}},
                                           SortCase{"CaseIgnoredAndStableDescending",
                                                    {u"b"_qs, u"A"_qs, u"a"_qs, u"B"_qs},
                                                    true,
                                                    {u"1"_qs, u"4"_qs, u"2"_qs, u"3"_qs}},
                                           SortCase{"EqualTextsKeepOrder",
                                                    {u"x"_qs, u"x"_qs, u"x"_qs},
                                                    true,
                                                    {u"1"_qs, u"2"_qs, u"3"_qs}},
                                           SortCase{"EmptyBeforeText",
                                                    {u"web"_qs, QString(), u"Db"_qs},
                                                    false,
                                                    {u"2"_qs, u"3"_qs, u"1"_qs}},
                                           SortCase{"SingleRow", {u"only"_qs}, false, {u"1"_qs}}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(FilledTable, SortByColumnOutsideOneToThirteenFailsWithoutEffect)
{
    // Starting from an unusual order makes a refused sort that still moved rows visible in the
    // snapshot.
    table.SortBy(2, true); // 13, 12, 11: not the loading order
    const QStringList before = snapshot(table);
    SignalLog log(table);
    const ProgrammerErrorLog errors;
    // Column positions run from 1 to MonitorColumnCount, so these lie just outside either end or
    // are negative.
    for (const int column : {0, -1, MonitorColumnCount + 1})
        EXPECT_FALSE(table.SortBy(column, false)) << column;
    EXPECT_EQ(snapshot(table), before);
    EXPECT_EQ(log.take(), QStringList());
    EXPECT_EQ(errors.count(), 3) << "each impossible column is reported";
}

TEST_F(FilledTable, SortByLastColumnWorks)
{
    // Year-first dates sort correctly as text: 2023-12-31 (ID 12), 2024-01-15 (ID 13), 2024-03-01
    // (ID 11).
    table.SetCellText(1, Column::AddTime, u"2024-03-01"_qs);
    table.SetCellText(2, Column::AddTime, u"2023-12-31"_qs);
    table.SetCellText(3, Column::AddTime, u"2024-01-15"_qs);
    // The highest valid position, AddTime, guards against an off-by-one in the range check.
    ASSERT_TRUE(table.SortBy(MonitorColumnCount, false));
    EXPECT_EQ(ids(), (QStringList{u"12"_qs, u"13"_qs, u"11"_qs}));
}

// --- Bulk loads ---

TEST_F(FilledTable, LoadBatchIsOneResetWithoutRowSignals)
{
    SignalLog log(table);
    {
        // The batch lasts as long as this object: construction announces the reset while the three
        // old rows are still there, and leaving the block ends it. It needs a name, as a temporary
        // would end the batch at once.
        const MonitorTable::LoadBatch batch(table);
        EXPECT_EQ(log.take(), QStringList{u"aboutToReset rows=3"_qs});
        table.ClearRows();
        for (const QString &id : {u"21"_qs, u"22"_qs, u"23"_qs})
            table.AppendRow(id, true);
        table.SetCellText(1, Column::Status, u"初始化完成"_qs);
        table.SetCellToolTip(1, Column::Port, u"80"_qs);
        // Counts on ID 22, which stands at position 2 here.
        table.CountFailure(2, Column::ReplyErr);
        table.SetTicked(3, false);
        // Descending by column 1, the ID, gives 23, 22, 21; removing the first row then leaves 22
        // and 21.
        table.SortBy(1, true);
        table.RemoveRow(1);
        // Changes inside the batch take effect at once but send none of the recorded signals; a
        // view catches up at resetDone.
        EXPECT_EQ(log.take(), QStringList());
    }
    EXPECT_EQ(log.take(), QStringList{u"resetDone rows=2"_qs});
    EXPECT_EQ(ids(), (QStringList{u"22"_qs, u"21"_qs}));
    // ID 22 has moved up to position 1 and brought its count along.
    EXPECT_EQ(table.CellText(1, Column::ReplyErr), u"1"_qs);

    // After the batch the table announces single changes again.
    table.SetCellText(2, Column::Status, u"x"_qs);
    EXPECT_EQ(log.take(), QStringList{u"cellChanged(2,5)"_qs});
}

TEST_F(FilledTable, NestedLoadBatchesResetOnceAtTheOutermostEnd)
{
    SignalLog log(table);
    {
        const MonitorTable::LoadBatch outer(table);
        {
            const MonitorTable::LoadBatch inner(table);
            table.ClearRows();
            table.AppendRow(u"31"_qs, true);
        }
        // Neither the start nor the end of the inner batch is signalled; only the outer start
        // appears.
        EXPECT_EQ(log.take(), QStringList{u"aboutToReset rows=3"_qs});
        table.AppendRow(u"32"_qs, true);
        EXPECT_EQ(log.take(), QStringList());
    }
    EXPECT_EQ(log.take(), QStringList{u"resetDone rows=2"_qs});

    {
        // A batch without changes still sends the full pair, and shows that the nesting above left
        // the table ready for a new one.
        const MonitorTable::LoadBatch again(table);
    }
    EXPECT_EQ(log.take(), (QStringList{u"aboutToReset rows=2"_qs, u"resetDone rows=2"_qs}));
}

} // namespace

// --- Row identity ---

TEST_F(FilledTable, RowsKeepTheirSerialAndStatisticsWhenTheyMove)
{
    std::map<QString, int> serialOf;
    // Remembers each serial by ID and gives each row its own statistics: the second row gets 2 and
    // 20.
    for (int p = 1; p <= 3; ++p) {
        serialOf[*table.CellText(p, Column::ID)] = *table.Serial(p);
        *table.Stats(p) = {qint16(p), qint16(p * 10)};
    }
    // Checks both directions, position to serial and serial to position, for the rows that remain,
    // so it can be repeated after each move or removal.
    const auto expectFollows = [&] {
        for (int p = 1; p <= table.RowCount(); ++p) {
            const QString id = *table.CellText(p, Column::ID);
            EXPECT_EQ(table.Serial(p), serialOf[id]) << id.toStdString();
            EXPECT_EQ(table.PositionOf(serialOf[id]), p) << id.toStdString();
            // ID 12 was loaded at position 2, so its statistics must still read 2 and 20 wherever
            // it now stands.
            const int loaded = id.toInt() - 10; // the position it was loaded at
            EXPECT_EQ(table.Stats(p)->iPingFail, loaded) << id.toStdString();
            EXPECT_EQ(table.Stats(p)->iPingAvg, loaded * 10) << id.toStdString();
        }
    };
    table.SortBy(ColumnPosition(Column::ID), true);
    EXPECT_EQ(ids(), (QStringList{u"13"_qs, u"12"_qs, u"11"_qs}));
    expectFollows();

    QList<int> discarded;
    // The signal carries the serial, not the position, so a listener can drop what it keeps for a
    // row even after rows have moved.
    QObject::connect(&table, &MonitorTable::rowDiscarded, [&](int s) { discarded << s; });
    // After the descending sort ID 12 is still in the middle.
    table.RemoveRow(2); // "12"
    EXPECT_EQ(discarded, QList<int>{serialOf[u"12"_qs]});
    // A discarded serial has no position, even though another row now stands where it was.
    EXPECT_EQ(table.PositionOf(serialOf[u"12"_qs]), std::nullopt);
    expectFollows();

    // A reload discards every row, batched or not, and never hands out a serial again.
    {
        const MonitorTable::LoadBatch batch(table);
        table.ClearRows();
        table.AppendRow(u"11"_qs, true);
    }
    // One from RemoveRow and two from ClearRows: unlike the view signals, rowDiscarded is sent
    // during a batch too.
    EXPECT_EQ(discarded.size(), 3);
    // The new row has the same ID 11 but a new identity, so anything still holding the old serial
    // cannot reach it by mistake.
    EXPECT_EQ(table.PositionOf(serialOf[u"11"_qs]), std::nullopt);
    // ID 13 was appended last and had the highest serial so far; the new one must lie above it.
    EXPECT_GT(*table.Serial(1), serialOf[u"13"_qs]);
    EXPECT_EQ(table.PositionOf(*table.Serial(1)), 1);
    // A new row starts with zeroed statistics instead of inheriting those of the earlier row with
    // the same ID.
    EXPECT_EQ(table.Stats(1)->iPingFail, 0);
    // Only one row is left, so position 2 has no statistics, and position 0 below has no serial.
    EXPECT_EQ(table.Stats(2), nullptr);
    EXPECT_EQ(table.Serial(0), std::nullopt);
}
