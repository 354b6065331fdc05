/*
 * Checks that the main window's theme menu and the settings dialog's skin box agree on the skin
 * files, the skin in use and the stored choice. A test writes its files first and then calls
 * loadedWindow(), because the lists are filled and the stored skin is applied while the window
 * loads. Results are read from the application's style sheet, the widget palettes and the SKIN
 * line of the settings file. Choosing in the menu applies and stores at once, while the box
 * previews and leaves storing to the Save button.
 */
#include "app/formmain.h"
#include "config/settings.h"
#include "ui/dialogs/formsetup.h"
#include "ui/skin/moduleskin.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <gtest/gtest.h>
#include <memory>

#include "loadedmainwindow.h"
#include "namedchild.h"

namespace {

// The two skins differ in background colour, so a window's palette tells which one is applied. The
// text is used unchanged as the style sheet, which lets the tests compare the two directly.
const QByteArray skinA =
    "/* qorvinmon skin: a */\nQMainWindow, QDialog { background-color: #102030; }\n";
const QByteArray skinB =
    "/* qorvinmon skin: b */\nQMainWindow, QDialog { background-color: #405060; }\n";

class SkinListsTest : public LoadedMainWindowTest
{
protected:
    // Writes b.she first, so the expected order cannot come from the order of creation.
    void putSkins()
    {
        ASSERT_TRUE(folder.Write(QStringLiteral("Skin/b.she"), skinB));
        ASSERT_TRUE(folder.Write(QStringLiteral("Skin/a.she"), skinA));
    }

    // Needs a loaded window. Gives null past the end of the menu, so a caller that triggers the
    // entry at once must know that it exists.
    QAction *themeEntry(int index) const
    {
        const QList<QAction *> entries = Named<QMenu>(*window, "Menu_Theme")->actions();
        return index < entries.size() ? entries[index] : nullptr;
    }

    QComboBox *combo() const { return Named<QComboBox>(*window->Setup(), "ComboSkin"); }

    QStringList comboEntries() const
    {
        QStringList entries;
        for (int i = 0; i < combo()->count(); ++i)
            entries << combo()->itemText(i);
        return entries;
    }
};

TEST_F(SkinListsTest, MenuAndComboListTheSkinFiles)
{
    putSkins();
    // A subfolder must appear in neither list.
    ASSERT_TRUE(QDir().mkpath(folder.Path(QStringLiteral("Skin/old"))));
    FormMain &main = loadedWindow();
    EXPECT_EQ(Named<QMenu>(main, "Menu_Theme")->title(), QStringLiteral("主题(&T)"));
    EXPECT_EQ(main.ThemeCaptions(), QStringList({"a (a.she)", "b (b.she)"}));
    EXPECT_EQ(comboEntries(), QStringList({"a.she", "b.she"}));
}

TEST_F(SkinListsTest, WithoutSkinFilesTheMenuKeepsItsPlaceholderThatChoosesNothing)
{
    // The window is loaded again in the second round, after the empty folder has been made.
    for (bool makeFolder : {false, true}) {
        SCOPED_TRACE(makeFolder ? "empty folder" : "no folder");
        if (makeFolder) {
            ASSERT_TRUE(QDir().mkpath(folder.Path(QStringLiteral("Skin"))));
        }
        FormMain &main = loadedWindow();
        EXPECT_EQ(main.ThemeCaptions(), QStringList({"主题列表"}));
        EXPECT_EQ(combo()->count(), 0);
        const QByteArray before = folder.IniBytes();
        // Clearing the sheet and keeping the file's bytes beforehand makes any effect of the click
        // show up. Index 0 is the placeholder itself.
        qApp->setStyleSheet(QString());
        main.Menu_ListThemes_Click(0);
        EXPECT_EQ(qApp->styleSheet(), QString());
        EXPECT_EQ(folder.IniBytes(), before);
    }
}

TEST_F(SkinListsTest, ChoosingAThemeRestylesOpenWindowsStoresItAndComesBackAtStart)
{
    putSkins();
    FormMain &main = loadedWindow();
    main.show();
    main.Setup()->showModal();

    themeEntry(1)->trigger();
    // Both skins style QMainWindow and QDialog, so one choice must reach the open dialog as well
    // as the main window.
    EXPECT_EQ(main.palette().color(QPalette::Window), QColor(0x405060));
    EXPECT_EQ(main.Setup()->palette().color(QPalette::Window), QColor(0x405060));
    EXPECT_TRUE(folder.IniBytes().contains("SKIN=b.she\n"));

    // Entry 0 chooses the first file.
    themeEntry(0)->trigger();
    EXPECT_EQ(main.palette().color(QPalette::Window), QColor(0x102030));
    EXPECT_TRUE(folder.IniBytes().contains("SKIN=a.she\n"));

    themeEntry(1)->trigger();
    // Clearing the sheet imitates a fresh start, so the look that comes back can only be the
    // stored b.she.
    qApp->setStyleSheet(QString());
    AttachStartupSkin();
    EXPECT_EQ(qApp->styleSheet(), QString::fromUtf8(skinB));
}

TEST_F(SkinListsTest, ANonSkinFileChangesNoLookButItsNameIsStored)
{
    putSkins();
    // The length is given because the bytes contain zeros: 1 + 3 + 2 + 1 = 7.
    ASSERT_TRUE(folder.Write(QStringLiteral("Skin/c.bin"), QByteArray("\x7F"
                                                                      "ELF\0\0\x01",
                                                                      7)));
    FormMain &main = loadedWindow();
    ASSERT_EQ(main.ThemeCaptions(), QStringList({"a (a.she)", "b (b.she)", "c.bin"}));
    // Applies skin A first, so there is a look that c.bin must leave in place.
    themeEntry(0)->trigger();
    themeEntry(2)->trigger();
    EXPECT_EQ(qApp->styleSheet(), QString::fromUtf8(skinA));
    EXPECT_TRUE(folder.IniBytes().contains("SKIN=c.bin\n"));
}

TEST_F(SkinListsTest, TheComboPreviewsWithoutStoringAndCancelKeepsThePreview)
{
    putSkins();
    // Written before the window loads, since loading reads the stored skin.
    ASSERT_TRUE(folder.Write(QStringLiteral("VivUrireConfig.ini"), "[SETUP]\nSKIN=a.she\n"));
    FormMain &main = loadedWindow();
    EXPECT_EQ(qApp->styleSheet(), QString::fromUtf8(skinA)) << "filling previews the stored skin";

    Named<QPushButton>(main, "CmdSetup")->click();
    combo()->setCurrentIndex(1);
    EXPECT_EQ(qApp->styleSheet(), QString::fromUtf8(skinB));
    qApp->setStyleSheet(QString());
    // Setting index 1 again would change nothing and send no signal, so the signal of a user's
    // click is emitted by hand. The sheet was cleared just before to show that the preview is
    // applied again.
    emit combo()->activated(1); // a click on the entry already shown
    EXPECT_EQ(qApp->styleSheet(), QString::fromUtf8(skinB));

    Named<QPushButton>(*main.Setup(), "CmdCancel")->click();
    EXPECT_EQ(qApp->styleSheet(), QString::fromUtf8(skinB));
    EXPECT_TRUE(folder.IniBytes().contains("SKIN=a.she\n"));

    // After Cancel the look is b.she but the file still says a.she. The reopened dialog takes up
    // the skin in use, so saving without another choice stores b.she.
    Named<QPushButton>(main, "CmdSetup")->click();
    Named<QPushButton>(*main.Setup(), "CmdSave")->click();
    EXPECT_TRUE(folder.IniBytes().contains("SKIN=b.she\n"));
}

// A skin chosen in the theme menu is the one the settings dialog shows and saves, and the
// menu marks the skin in use however it was chosen.
TEST_F(SkinListsTest, TheSkinInUseIsShownMarkedAndKeptBySaving)
{
    putSkins();
    ASSERT_TRUE(folder.Write(QStringLiteral("VivUrireConfig.ini"), "[SETUP]\nSKIN=a.she\n"));
    FormMain &main = loadedWindow();
    QMenu *themes = Named<QMenu>(main, "Menu_Theme");
    // The mark already follows the stored skin right after loading.
    EXPECT_TRUE(themeEntry(0)->isChecked());
    EXPECT_FALSE(themeEntry(1)->isChecked());

    themeEntry(1)->trigger();
    EXPECT_TRUE(folder.IniBytes().contains("SKIN=b.she\n"));
    EXPECT_TRUE(themeEntry(1)->isChecked());
    EXPECT_FALSE(themeEntry(0)->isChecked());
    Named<QPushButton>(main, "CmdSetup")->click();
    EXPECT_EQ(combo()->currentText(), QStringLiteral("b.she"))
        << "the skin in use, not the one filled in";
    Named<QPushButton>(*main.Setup(), "CmdSave")->click();
    EXPECT_TRUE(folder.IniBytes().contains("SKIN=b.she\n")) << "saving keeps the menu's choice";
    EXPECT_EQ(qApp->styleSheet(), QString::fromUtf8(skinB));

    // Chosen in the dialog: the menu marks it when it next opens.
    Named<QPushButton>(main, "CmdSetup")->click();
    combo()->setCurrentIndex(0);
    Named<QPushButton>(*main.Setup(), "CmdSave")->click();
    // Emitted by hand in place of opening the menu, as this signal is what brings the marks up to
    // date.
    emit themes->aboutToShow();
    EXPECT_TRUE(themeEntry(0)->isChecked());
    EXPECT_FALSE(themeEntry(1)->isChecked());
}

} // namespace
