/*
 * Checks the setup dialog as the main window uses it: filled from the running settings at
 * start-up, opened by button or tray entry, and left with or without saving. Most tests load the
 * main window first, reach the dialog through Setup(), and compare three places: the text in the
 * boxes, the engine's Settings() and the bytes of the settings file. The dialog object lives as
 * long as the tests need it and is merely hidden, so typed text survives a cancel. The last test
 * builds a dialog of its own to check captions, sizes and order.
 */
#include "app/formmain.h"
#include "config/twips.h"
#include "ui/dialogs/formsetup.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>
#include <memory>

#include "focuschain.h"
#include "loadedmainwindow.h"
#include "namedchild.h"

namespace {

class FormSetupOpenTest : public LoadedMainWindowTest
{
protected:
    // Reads a box of the main window's own dialog, so loadedWindow() has to be called first.
    QString text(const char *field) const
    {
        return Named<QLineEdit>(*window->Setup(), field)->text();
    }
};

TEST_F(FormSetupOpenTest, FirstStartShowsTheDefaultsAndStoresTheSkinName)
{
    FormMain &main = loadedWindow();
    EXPECT_TRUE(folder.IniBytes().contains("[SETUP]\nSKIN=skinh.she\n"))
        << "the dialog made at start-up writes the default skin name";

    QPushButton *setup = Named<QPushButton>(main, "CmdSetup");
    ASSERT_TRUE(setup->isEnabled());
    setup->click();
    FormSetup *dialog = main.Setup();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("系统配置"));
    EXPECT_EQ(text("TextTimerN"), QStringLiteral("30"));
    EXPECT_EQ(text("TextReplyLim"), QStringLiteral("5"));
    EXPECT_EQ(text("TextPingLim"), QStringLiteral("5"));
    EXPECT_EQ(text("TextTimeOut"), QStringLiteral("10000"));
    EXPECT_TRUE(Named<QCheckBox>(*dialog, "CheckSnd")->isChecked());
    EXPECT_EQ(Named<QComboBox>(*dialog, "ComboSkin")->currentText(), QStringLiteral("skinh.she"));
}

TEST_F(FormSetupOpenTest, FillsFromTheRunningValuesNotFromTheFile)
{
    // The dialog is never opened here; its boxes are already filled once the window is loaded.
    // "250ms" counts as 250, so the digits in front are used and the rest is dropped.
    ASSERT_TRUE(folder.Write(QStringLiteral("VivUrireConfig.ini"),
                             "[SETTING]\nITIMERN=12\nIPINGLIM=40000\n[SETUP]\nPLAYSND=0\n"
                             "ITIMEOUT=250ms\nSKIN=dark.she\n"));
    loadedWindow();
    // IPINGLIM does not fit and was skipped at load, so the running value is still 0.
    EXPECT_EQ(text("TextTimerN"), QStringLiteral("12"));
    EXPECT_EQ(text("TextPingLim"), QStringLiteral("0"));
    EXPECT_EQ(text("TextTimeOut"), QStringLiteral("250"));
    EXPECT_FALSE(Named<QCheckBox>(*window->Setup(), "CheckSnd")->isChecked());
    EXPECT_EQ(Named<QComboBox>(*window->Setup(), "ComboSkin")->currentText(),
              QStringLiteral("dark.she"));
}

TEST_F(FormSetupOpenTest, CancelAndTheCloseBoxHideAndKeepWhatWasTyped)
{
    FormMain &main = loadedWindow();
    // Taken after loading, because start-up itself writes the skin name.
    const QByteArray before = folder.IniBytes();
    FormSetup *dialog = main.Setup();
    // Both ways of leaving are tried on the same dialog. The texts are chosen so that a save would
    // show: 2.5 differs from the running 30, and "abc" is not a number.
    for (const char *how : {"CmdCancel", "close box"}) {
        SCOPED_TRACE(how);
        Named<QPushButton>(main, "CmdSetup")->click();
        Named<QLineEdit>(*dialog, "TextTimerN")->setText(QStringLiteral("2.5"));
        Named<QLineEdit>(*dialog, "TextTimeOut")->setText(QStringLiteral("abc"));
        if (QByteArray(how) == "CmdCancel")
            Named<QPushButton>(*dialog, "CmdCancel")->click();
        else
            dialog->close();
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(main.Setup(), dialog) << "the icon's owner window lives on";
        EXPECT_EQ(folder.IniBytes(), before);
        // The engine still runs with the defaults, so neither text was applied on the way out.
        EXPECT_EQ(main.Engine().Settings().iTimerN, 30);
        EXPECT_EQ(main.Engine().Settings().iTimeOut, 10000);

        // Opening again must not refill the boxes from the running settings.
        Named<QPushButton>(main, "CmdSetup")->click();
        EXPECT_EQ(text("TextTimerN"), QStringLiteral("2.5"));
        EXPECT_EQ(text("TextTimeOut"), QStringLiteral("abc"));
        // Put away so that the next round starts with a closed dialog.
        dialog->hide();
    }
}

TEST_F(FormSetupOpenTest, SavedValuesReachTheRunningProgram)
{
    FormMain &main = loadedWindow();
    Named<QPushButton>(main, "CmdSetup")->click();
    Named<QLineEdit>(*main.Setup(), "TextTimerN")->setText(QStringLiteral("2.5"));
    Named<QPushButton>(*main.Setup(), "CmdSave")->click();
    EXPECT_FALSE(main.Setup()->isVisible());
    // The running program gets the fraction, but the file gets a whole number with a blank in
    // front of it: 2.5 is written as " 2".
    EXPECT_EQ(main.Engine().Settings().iTimerN, 2.5);
    EXPECT_TRUE(folder.IniBytes().contains("ITIMERN= 2\n"));
}

TEST_F(FormSetupOpenTest, TrayMenuEntryRestoresTheMainWindowFirst)
{
    FormMain &main = loadedWindow();
    main.show();
    // Minimized and then hidden, so the menu entry has two things to undo before the dialog
    // appears.
    main.setWindowState(Qt::WindowMinimized);
    main.hide();
    QAction *entry = Named<QAction>(main, "Menu_Setup");
    ASSERT_TRUE(entry->isEnabled());
    entry->trigger();
    EXPECT_TRUE(main.isVisible());
    // Tests the one bit, since other window states may be set beside it.
    EXPECT_FALSE(main.windowState() & Qt::WindowMinimized);
    EXPECT_TRUE(main.Setup()->isVisible());
}

TEST_F(FormSetupOpenTest, ControlsCaptionsGeometryAndTabOrder)
{
    MonitorSettings running;
    FormSetup dialog(running);
    // Taken for each direction separately, as a screen's two resolutions may differ. At 96 dpi
    // there are 15 twips to a pixel, so the size comes to 255 by 287 pixels.
    const double tppX = TwipsPerPixel(dialog.logicalDpiX());
    const double tppY = TwipsPerPixel(dialog.logicalDpiY());
    // The designed 3825 x 3825 twips, one row (480 twips) taller for the language.
    EXPECT_EQ(dialog.size(), QSize(TwipsToPixels(3825, tppX), TwipsToPixels(3825 + 480, tppY)));
    const Qt::WindowFlags flags = dialog.windowFlags();
    // The mask holds both hints, so one of them alone would make this fail.
    EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));

    EXPECT_EQ(Named<QGroupBox>(dialog, "Frame1")->title(), QStringLiteral("监控选项"));
    const std::pair<const char *, const char16_t *> labels[] = {{"Label1", u"循环任务间隔:"},
                                                                {"Label2", u"POST报警阀值:"},
                                                                {"Label3", u"PING报警阀值:"},
                                                                {"Label4", u"系统默认皮肤:"},
                                                                {"Label5", u"SOCKET超时:"}};
    for (const auto &[name, caption] : labels)
        EXPECT_EQ(Named<QLabel>(dialog, name)->text(), QString::fromUtf16(caption)) << name;
    // The labels name no unit: each box's tooltip does.
    const std::pair<const char *, const char16_t *> units[] = {{"TextTimerN", u"单位：秒"},
                                                               {"TextReplyLim", u"单位：次"},
                                                               {"TextPingLim", u"单位：次"},
                                                               {"TextTimeOut", u"单位：毫秒"}};
    for (const auto &[name, unit] : units)
        EXPECT_TRUE(Named<QLineEdit>(dialog, name)->toolTip().startsWith(QString::fromUtf16(unit)))
            << name;
    EXPECT_EQ(Named<QCheckBox>(dialog, "CheckSnd")->text(), QStringLiteral("新消息播放提示音"));
    EXPECT_EQ(Named<QPushButton>(dialog, "CmdSave")->text(), QStringLiteral("保存"));
    EXPECT_EQ(Named<QPushButton>(dialog, "CmdCancel")->text(), QStringLiteral("取消"));
    // Rows from top to bottom, as laid out.
    const char *rows[] = {"TextTimerN", "TextReplyLim", "TextPingLim",   "TextTimeOut",
                          "ComboSkin",  "CheckSnd",     "ComboLanguage", "CmdSave"};
    // Compares each control with the next, seven pairs for eight names. The positions are mapped
    // to the dialog because a y value counts from the control's own parent, and parents may
    // differ. CmdSave stands for the row of buttons.
    for (size_t i = 0; i + 1 < std::size(rows); ++i)
        EXPECT_LT(Named<QWidget>(dialog, rows[i])->mapTo(&dialog, QPoint()).y(),
                  Named<QWidget>(dialog, rows[i + 1])->mapTo(&dialog, QPoint()).y())
            << rows[i];

    // Not the order from top to bottom: ComboSkin, TextTimeOut and ComboLanguage come after the
    // two buttons, although they are laid out above them.
    const QStringList order = {"TextTimerN", "TextReplyLim", "TextPingLim",
                               "CheckSnd",   "CmdSave",      "CmdCancel",
                               "ComboSkin",  "TextTimeOut",  "ComboLanguage"};
    // TabOrder records an empty string for a stop without an object name, so such entries are
    // taken out before the comparison.
    QStringList tabs = TabOrder(dialog, Named<QWidget>(dialog, "TextTimerN"));
    tabs.removeAll(QString()); // the skin combo's own edit line, right after the combo
    EXPECT_EQ(tabs, order);
}

} // namespace
