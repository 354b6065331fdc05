/*
 * Drives the mute and unmute actions by object name on a real main window and checks their effect
 * in three places: the alarm policy's isQuiet, the status cell's tooltip and the tray's tooltip.
 * Each test gets a fresh database and window from SetUp, and small helpers translate a row
 * position into a server ID, a model index or a current row. Row actions work on the current row,
 * so select must come before trigger. The policy belongs to the window's engine, so it has to be
 * fetched again after the window is replaced.
 */
#include "app/formmain.h"
#include "engine/alarmpolicy.h"
#include "serverlistcommands.h"
#include "ui/resultlist/monitortablemodel.h"
#include "ui/resultlist/resultlist.h"

#include <QAction>
#include <QMenu>
#include <gtest/gtest.h>

#include "namedchild.h"

namespace {

// "静音" and "取消静音" from the row menu (the current row's server) and the tray menu
// (every server), on the real main window over a server list in a program folder.
class MuteCommandsTest : public ServerListCommandsTest
{
protected:
    void SetUp() override
    {
        makeDatabase();
        window = loadedWindow();
    }
    void TearDown() override { window.reset(); }

    // Positions count from 1 like the table's rows, while the model counts from 0: position 2
    // reads model row 1.
    QString statusTip(int position)
    {
        return window->Model()
            .index(position - 1, int(Column::Status))
            .data(Qt::ToolTipRole)
            .toString();
    }
    // The table takes the position unchanged. The row must exist, because the optional cell text
    // is dereferenced unchecked.
    int id(int position) { return window->Table().CellText(position, Column::ID)->toInt(); }
    void select(int position)
    {
        auto *list = Named<ResultList>(*window, "LstResult");
        list->setCurrentIndex(window->Model().index(position - 1, 0));
    }
    void trigger(const char *name)
    {
        QAction *action = Named<QAction>(*window, name);
        ASSERT_NE(action, nullptr);
        action->trigger();
    }
    // Sets the plain text anew before reading the icon, so the tooltip reflects the mutes of this
    // moment. With a mute in force the summary comes first, otherwise the plain text stands alone.
    QString trayTip()
    {
        window->SetTrayTip(QStringLiteral("服务器监控系统"));
        return window->Tray().PlatformIcon().toolTip();
    }
    AlarmPolicy &policy() { return window->Engine().Alarms(); }

    std::unique_ptr<FormMain> window;
};

TEST_F(MuteCommandsTest, ARowMuteShowsInItsTooltipAndTheTrayAndSurvivesARestart)
{
    ASSERT_GE(window->Table().RowCount(), 2);
    // Kept by ID because it is used again after the restart.
    const int muted = id(1);
    select(1);
    trigger("Menu_Mute4h");
    EXPECT_TRUE(policy().isQuiet(muted));
    EXPECT_FALSE(policy().isQuiet(id(2)));
    const QDateTime until = *policy().mutes().mutedUntil(muted, QDateTime::currentDateTimeUtc());
    // Four hours are 14400 seconds; the 60 seconds of tolerance cover the time between the click
    // and this check.
    EXPECT_NEAR(QDateTime::currentDateTimeUtc().secsTo(until), 4 * 3600, 60);
    const QString shown = until.toLocalTime().toString(u"MM-dd HH:mm");
    EXPECT_EQ(statusTip(1), QStringLiteral("已静音至") + shown + QStringLiteral("，不发送告警"));
    EXPECT_EQ(statusTip(2), QString());
    EXPECT_TRUE(trayTip().startsWith(QStringLiteral("1台静音至") + shown))
        << trayTip().toStdString();

    // Destroyed first, because a plain assignment would build the second window while the first
    // was still alive.
    window.reset();
    window = loadedWindow(); // a restart over the same folder
    EXPECT_TRUE(policy().isQuiet(muted));
    EXPECT_TRUE(statusTip(1).startsWith(QStringLiteral("已静音至")));

    select(1);
    trigger("Menu_Unmute");
    EXPECT_FALSE(policy().isQuiet(muted));
    EXPECT_EQ(statusTip(1), QString());
    EXPECT_EQ(trayTip(), QStringLiteral("服务器监控系统"));
}

TEST_F(MuteCommandsTest, TheTrayMenuMutesEveryServerUntilUnmuted)
{
    auto *tray = Named<QMenu>(*window, "Menu_System");
    ASSERT_NE(tray, nullptr);
    QStringList names;
    // Separators have no name worth checking, so they are listed as "-" and the grouping is
    // compared along with the order.
    for (const QAction *action : tray->actions())
        names << (action->isSeparator() ? QStringLiteral("-") : action->objectName());
    EXPECT_EQ(names, (QStringList{"Menu_Start", "Menu_Setup", "-", "Menu_MuteAll", "Menu_UnmuteAll",
                                  "-", "Menu_Exit"}));
    QStringList choices;
    for (const QAction *action : Named<QMenu>(*window, "Menu_MuteAll")->actions())
        choices << action->text();
    EXPECT_EQ(choices, (QStringList{"1小时", "4小时", "8小时", "直到取消静音"}));

    // The 0h entry mutes without an end time, so the tooltips say "until unmuted" instead of
    // showing a time.
    trigger("Menu_Mute0hAll");
    for (int position = 1; position <= window->Table().RowCount(); ++position) {
        EXPECT_TRUE(policy().isQuiet(id(position)));
        EXPECT_EQ(statusTip(position), QStringLiteral("已静音直到取消静音，不发送告警"));
    }
    EXPECT_TRUE(trayTip().startsWith(QStringLiteral("全部静音直到取消静音")))
        << trayTip().toStdString();
    // Clears the mute of all servers first, so the row mute that follows is the only silence left
    // for the tray to lift.
    trigger("Menu_UnmuteAll");
    select(1);
    trigger("Menu_Mute8h"); // a server's own mute: the tray lifts every silence
    // The menu is never really opened here, so its signal is emitted by hand before the entry's
    // enabled state is read.
    emit tray->aboutToShow();
    EXPECT_TRUE(Named<QAction>(*window, "Menu_UnmuteAll")->isEnabled());
    trigger("Menu_UnmuteAll");
    EXPECT_FALSE(policy().isQuiet(id(1)));
    emit tray->aboutToShow();
    EXPECT_FALSE(Named<QAction>(*window, "Menu_UnmuteAll")->isEnabled());
    EXPECT_EQ(statusTip(1), QString());
}

} // namespace
