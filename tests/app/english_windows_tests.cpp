// The windows a user meets, in English: with the English translation installed no Chinese
// text is left in their captions, labels, buttons, menus, headers and tooltips.

#include "app/formmain.h"
#include "ui/dialogs/formsetup.h"
#include "ui/history/formavailability.h"
#include "ui/history/formhistory.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTranslator>
#include <gtest/gtest.h>

#include "loadedmainwindow.h"
#include "namedchild.h"

namespace {

// The one Chinese text meant to stay: the language choice names Chinese in Chinese.
const QStringList KeptChinese = {QStringLiteral("中文")};

void addActions(QStringList &texts, const QList<QAction *> &actions, const QString &where)
{
    for (const QAction *action : actions) {
        texts << where + QStringLiteral(" action: ") + action->text()
              << where + QStringLiteral(" action tip: ") + action->toolTip();
        if (const QMenu *menu = action->menu())
            addActions(texts, menu->actions(), where + u'/' + action->text());
    }
}

// Every text the window and its children show, each with where it stands.
QStringList shownTexts(const QWidget &window)
{
    QStringList texts{QStringLiteral("caption: ") + window.windowTitle()};
    QList<const QWidget *> widgets{&window};
    for (const QWidget *child : window.findChildren<QWidget *>())
        widgets << child;
    for (const QWidget *w : widgets) {
        const QString where = w->objectName();
        texts << where + QStringLiteral(" tip: ") + w->toolTip();
        if (const auto *label = qobject_cast<const QLabel *>(w))
            texts << where + QStringLiteral(": ") + label->text();
        if (const auto *button = qobject_cast<const QAbstractButton *>(w))
            texts << where + QStringLiteral(": ") + button->text();
        if (const auto *box = qobject_cast<const QGroupBox *>(w))
            texts << where + QStringLiteral(": ") + box->title();
        if (const auto *header = qobject_cast<const QHeaderView *>(w); header && header->model())
            for (int s = 0; s < header->count(); ++s)
                texts << where + QStringLiteral(" header: ")
                             + header->model()->headerData(s, header->orientation()).toString();
        if (const auto *combo = qobject_cast<const QComboBox *>(w); combo && !combo->isEditable())
            for (int i = 0; i < combo->count(); ++i)
                texts << where + QStringLiteral(" entry: ") + combo->itemText(i);
        addActions(texts, w->actions(), where);
    }
    return texts;
}

QStringList chineseIn(const QStringList &texts)
{
    static const QRegularExpression chinese(QStringLiteral("[\\x{3000}-\\x{303f}\\x{4e00}-"
                                                           "\\x{9fff}\\x{ff00}-\\x{ffef}]"));
    QStringList found;
    for (const QString &text : texts) {
        const QString shown = text.mid(text.indexOf(u':') + 2);
        if (shown.contains(chinese) && !KeptChinese.contains(shown))
            found << text;
    }
    return found;
}

class EnglishWindowsTest : public LoadedMainWindowTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(english.load(QStringLiteral(":/i18n/qorvinmon_en.qm")));
        QCoreApplication::installTranslator(&english);
    }
    void TearDown() override
    {
        LoadedMainWindowTest::TearDown();
        QCoreApplication::removeTranslator(&english);
    }

    QTranslator english;
};

TEST_F(EnglishWindowsTest, MainWindowMenusTrayMenuAndSettings)
{
    FormMain &main = loadedWindow();
    EXPECT_TRUE(main.windowTitle().startsWith(QStringLiteral("Qorvin Server Monitor")))
        << main.windowTitle().toStdString();
    EXPECT_EQ(Named<QAbstractButton>(main, "CmdStart")->text(), QStringLiteral("Start"));
    EXPECT_EQ(chineseIn(shownTexts(main)), QStringList());
    // The tray's menu is the system menu; the menu bar's menus are reached from the window.
    QStringList menus;
    addActions(menus, main.menuBar()->actions(), QStringLiteral("menu bar"));
    addActions(menus, Named<QMenu>(main, "Menu_System")->actions(), QStringLiteral("tray"));
    EXPECT_EQ(chineseIn(menus), QStringList());
    EXPECT_EQ(main.Setup()->windowTitle(), QStringLiteral("Settings"));
    EXPECT_EQ(chineseIn(shownTexts(*main.Setup())), QStringList());
}

TEST_F(EnglishWindowsTest, HistoryAndReportWindows)
{
    const QString missing = folder.Path(QStringLiteral("History.db"));
    FormHistory history(missing, 1, QString());
    history.ShowRange(1);
    EXPECT_EQ(history.windowTitle(), QStringLiteral("History"));
    EXPECT_EQ(chineseIn(shownTexts(history)), QStringList());
    FormAvailability report(missing);
    EXPECT_EQ(report.windowTitle(), QStringLiteral("Availability report"));
    EXPECT_EQ(chineseIn(shownTexts(report)), QStringList());
}

} // namespace
