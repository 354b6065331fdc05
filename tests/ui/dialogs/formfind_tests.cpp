/*
 * Checks the search dialog against a real store with two servers: a search closes the dialog and
 * reloads the monitor table once with the matching rows, while leaving the dialog without
 * searching changes nothing. The dialog reaches the table only through the loader passed to it,
 * which counts the reloads, so the tests look at that count and at the names in the table.
 */
#include "dialogtestsupport.h"
#include "namedchild.h"

#include "store/statements.h"
#include "ui/dialogs/formfind.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class FormFindTest : public DialogStoreTest
{
protected:
    void SetUp() override
    {
        // Has to come first, because the servers are added to the store that the base class sets
        // up.
        DialogStoreTest::SetUp();
        addServer(QStringLiteral("Web Server"), QStringLiteral("127.0.0.1"), QStringLiteral("80"),
                  QStringLiteral("GET /"), QStringLiteral("HTTP"), true);
        addServer(QStringLiteral("it's mine"), QStringLiteral("127.0.0.2"), QStringLiteral("6379"),
                  QStringLiteral("PING"), QStringLiteral("+PONG"), false);
        // Fills the table directly and not through loader(), so the reload count stays at 0.
        LoadServerList(table, connections, SelectAllServers());
    }

    // Runs one search in a new dialog, by Enter or by the button, and returns the names then in
    // the table. It expects exactly one reload, so the count has to be 0 when it is called.
    QStringList search(const QString &keyword, bool withEnter)
    {
        FormFind dialog(loader());
        dialog.show();
        auto *box = Named<QLineEdit>(dialog, "TextKeyword");
        EXPECT_EQ(box->text(), QString());
        box->setText(keyword);
        if (withEnter)
            QTest::keyClick(box, Qt::Key_Return);
        else
            Named<QPushButton>(dialog, "CmdFind")->click();
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(reloads, 1);
        return tableNames();
    }
};

TEST_F(FormFindTest, FindsByKeyword)
{
    struct Case
    {
        const char *name;
        QString keyword;
        bool enter;
        QStringList found;
    };
    // The keyword may match part of a field, as "637" does in port 6379. The quote has to reach
    // the query as ordinary text, and an empty keyword matches every server.
    const Case cases[] = {
        {"OtherLetterCase", QStringLiteral("web sERVER"), false, {QStringLiteral("Web Server")}},
        {"SingleQuote", QStringLiteral("'s"), true, {QStringLiteral("it's mine")}},
        {"Port", QStringLiteral("637"), false, {QStringLiteral("it's mine")}},
        {"TrailingBlankCounts", QStringLiteral("web "), true, {QStringLiteral("Web Server")}},
        {"Nothing", QStringLiteral("zzz"), false, {}},
        {"EmptyFindsAll",
         QString(),
         true,
         {QStringLiteral("Web Server"), QStringLiteral("it's mine")}},
    };
    for (const Case &c : cases) {
        reloads = 0;
        EXPECT_EQ(search(c.keyword, c.enter), c.found) << c.name;
    }
}

TEST_F(FormFindTest, CloseBoxAndEscapeSearchNothing)
{
    for (bool escape : {false, true}) {
        FormFind dialog(loader());
        dialog.show();
        // A keyword that matches nothing: if closing did search, the table would end up empty and
        // the row count below would show it.
        Named<QLineEdit>(dialog, "TextKeyword")->setText(QStringLiteral("zzz"));
        if (escape)
            QTest::keyClick(Named<QLineEdit>(dialog, "TextKeyword"), Qt::Key_Escape);
        else
            dialog.close();
        EXPECT_FALSE(dialog.isVisible());
    }
    EXPECT_EQ(reloads, 0);
    EXPECT_EQ(table.RowCount(), 2);
}

} // namespace
