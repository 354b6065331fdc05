#include "ui/dialogs/formserverfields.h"

#include <QTest>
#include <QTextCursor>
#include <gtest/gtest.h>

namespace {

// Has one break of each kind. The cursor counts each break as one position, even CR LF, so "d"
// starts at position 6.
const QString Mixed = QStringLiteral("a\rb\nc\r\nd");

struct EditCase
{
    const char *name;
    QTextCursor::MoveOperation where;
    int moves;
    const char *typed; // "\n" is the Enter key
    QString expected;
};

void PrintTo(const EditCase &c, std::ostream *os)
{
    *os << c.name;
}

class ExactTextBoxEditTest : public ::testing::TestWithParam<EditCase>
{
};

// An edit changes only what the user touched: the other line breaks stay as they came,
// and Enter puts in CR LF.
TEST_P(ExactTextBoxEditTest, KeepsUntouchedLineBreaks)
{
    const EditCase &c = GetParam();
    ExactTextBox box(QStringLiteral("box"));
    box.setText(Mixed);
    box.show();
    QTextCursor cursor = box.textCursor();
    cursor.movePosition(QTextCursor::Start);
    cursor.movePosition(c.where, QTextCursor::MoveAnchor, c.moves);
    box.setTextCursor(cursor);
    for (const char *key = c.typed; *key; ++key) {
        if (*key == '\n')
            QTest::keyClick(&box, Qt::Key_Return);
        else if (*key == '\b')
            QTest::keyClick(&box, Qt::Key_Backspace);
        else
            QTest::keyClicks(&box, QString(QChar::fromLatin1(*key)));
    }
    EXPECT_EQ(box.Text(), c.expected);
}

// Six moves to the right put the cursor between CR LF and "d", and one Backspace then removes both
// characters of the break. Two moves put it just after the lone CR.
INSTANTIATE_TEST_SUITE_P(
    Edits, ExactTextBoxEditTest,
    ::testing::Values(
        EditCase{"TypeAtTheEnd", QTextCursor::End, 1, "X", QStringLiteral("a\rb\nc\r\ndX")},
        EditCase{"TypeAtTheStart", QTextCursor::Start, 1, "X", QStringLiteral("Xa\rb\nc\r\nd")},
        EditCase{"EnterIsCrLf", QTextCursor::End, 1, "\n", QStringLiteral("a\rb\nc\r\nd\r\n")},
        EditCase{"BackspaceOverCrLf", QTextCursor::Right, 6, "\b", QStringLiteral("a\rb\ncd")},
        EditCase{"BackspaceOverLoneCr", QTextCursor::Right, 2, "\b", QStringLiteral("ab\nc\r\nd")}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ExactTextBox, GivesBackWhatItWasGiven)
{
    const QString texts[] = {
        Mixed,
        QStringLiteral("  quote ' \" % _ 中文 \U0001F600 \t  "),
        QStringLiteral("\r\n\r\n"),
        QString(100 * 1024, u'x') + QStringLiteral("\r\nend"),
        QString(),
    };
    ExactTextBox box(QStringLiteral("box"));
    for (const QString &text : texts) {
        box.setText(text);
        EXPECT_EQ(box.Text(), text) << text.left(40).toStdString();
    }
}

} // namespace
