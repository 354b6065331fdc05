/*
 * Checks the about box in three steps: its texts, focus and position when shown, its closing by
 * keyboard, and its system information button. The button's test swaps in a recording program
 * starter, so it can check both outcomes, an unavailable message or a started program, from what
 * was recorded.
 */
#include "ui/dialogs/frmabout.h"

#include "messageboxwatcher.h"
#include "namedchild.h"
#include "recordingstarter.h"

#include <QApplication>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

TEST(FrmAboutTest, ShowsTitleVersionAndTextsWithOkFocusedAndCentred)
{
    frmAbout about;
    about.show();
    // Focus and the final position depend on the window system, so they are read only once the
    // window is exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    EXPECT_EQ(about.windowTitle(), QStringLiteral("关于 qorvinmon"));
    EXPECT_EQ(Named<QLabel>(about, "lblTitle")->text(), QStringLiteral("qorvinmon"));
    EXPECT_EQ(Named<QLabel>(about, "lblVersion")->text(), QStringLiteral("版本 1.0.0"));
    EXPECT_FALSE(Named<QLabel>(about, "lblDescription")->text().isEmpty());
    EXPECT_FALSE(Named<QLabel>(about, "lblDisclaimer")->text().isEmpty());
    EXPECT_EQ(Named<QFrame>(about, "Line1")->frameShadow(), QFrame::Sunken);
    EXPECT_NE(Named<QLabel>(about, "picIcon")->pixmap().isNull(), true);
    auto *ok = Named<QPushButton>(about, "cmdOK");
    EXPECT_EQ(ok->text(), QStringLiteral("确定"));
    EXPECT_TRUE(ok->isDefault());
    EXPECT_TRUE(ok->hasFocus());
    EXPECT_EQ(Named<QPushButton>(about, "cmdSysInfo")->text(), QStringLiteral("系统信息(&S)..."));
    const Qt::WindowFlags flags = about.windowFlags();
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    // The frame includes the title bar, and the available area leaves out panels and docks.
    EXPECT_EQ(about.frameGeometry().center(), about.screen()->availableGeometry().center());
}

TEST(FrmAboutTest, EscAndOkCloseTheBox)
{
    for (const bool useEsc : {true, false}) {
        frmAbout about;
        // Queued before exec() and run by its event loop, when the box is already open. A failed
        // assertion in the lambda leaves only the lambda, so the box would stay open until the
        // timer below ends it.
        QTimer::singleShot(0, &about, [&] {
            QWidget *focused = about.focusWidget();
            ASSERT_EQ(focused, about.findChild<QPushButton *>(QStringLiteral("cmdOK")));
            QTest::keyClick(focused, useEsc ? Qt::Key_Escape : Qt::Key_Return);
        });
        // Keeps a box that ignores the key from hanging the test. 42 differs from both Accepted
        // (1) and Rejected (0), so the result tells a forced end from a normal one.
        QTimer::singleShot(3000, &about, [&] { about.done(42); }); // never reached
        EXPECT_NE(about.exec(), 42) << (useEsc ? "Esc" : "Enter");
    }
}

TEST(FrmAboutTest, SystemInformationStartsTheProgramFoundOrSaysItIsUnavailable)
{
    // Declared before the box that is given it, so it is destroyed after the box.
    RecordingStarter starter;
    frmAbout about;
    about.setProgramStarter(starter);
    {
        // Set up before the click so that it can see the message box, and limited to this block so
        // that the second click starts with an empty record.
        MessageBoxWatcher boxes;
        QTest::mouseClick(Named<QPushButton>(about, "cmdSysInfo"), Qt::LeftButton);
        ASSERT_EQ(boxes.seen.size(), 1u);
        EXPECT_EQ(boxes.seen[0].text, QStringLiteral("此时系统信息不可用"));
        EXPECT_EQ(boxes.seen[0].title, QStringLiteral("qorvinmon"));
        EXPECT_EQ(boxes.seen[0].icon, QMessageBox::NoIcon);
        EXPECT_EQ(boxes.seen[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    }
    EXPECT_TRUE(starter.started.empty());

    // From here on the starter has a program to offer, so the same button must start it and show
    // no message.
    starter.Provide(QStringLiteral("kinfocenter"));
    MessageBoxWatcher boxes;
    QTest::mouseClick(Named<QPushButton>(about, "cmdSysInfo"), Qt::LeftButton);
    EXPECT_TRUE(boxes.seen.empty());
    ASSERT_EQ(starter.started.size(), 1u);
    // Compares the file name alone, since the recorded program may carry a folder.
    EXPECT_EQ(QFileInfo(starter.started[0].first).fileName(), QStringLiteral("kinfocenter"));
}

} // namespace
