// Where the program's windows open: centred on the window they belong to while it shows,
// on the screen otherwise, and where the user last left one of that name.

#include "ui/dialogs/windowplacement.h"

#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

class WindowPlacementTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WindowPlacement::forgetForTesting();
        owner.setObjectName(QStringLiteral("Owner"));
        owner.setGeometry(QRect(area().topLeft() + QPoint(40, 30), QSize(500, 400)));
    }
    void TearDown() override { WindowPlacement::forgetForTesting(); }

    static QRect area() { return QGuiApplication::primaryScreen()->availableGeometry(); }

    // A dialog as the program makes one for each use.
    std::unique_ptr<QDialog> dialog(const char *name = "FormServer")
    {
        auto made = std::make_unique<QDialog>(&owner);
        made->setObjectName(QString::fromLatin1(name));
        made->resize(200, 100);
        WindowPlacement::follow(*made, &owner);
        return made;
    }

    static QPoint centreOf(const QWidget &window) { return window.frameGeometry().center(); }

    QWidget owner;
};

TEST_F(WindowPlacementTest, OpensOverTheOwnerWhileItShowsElseOnTheScreen)
{
    owner.show();
    auto first = dialog();
    first->show();
    EXPECT_LE((centreOf(*first) - centreOf(owner)).manhattanLength(), 2)
        << "centred on the main window, not at the screen's corner";
    first->hide();

    // The main window in the notification area: the screen's centre.
    owner.hide();
    WindowPlacement::forgetForTesting();
    auto second = dialog("FormSetup");
    second->show();
    EXPECT_LE((centreOf(*second) - area().center()).manhattanLength(), 2);
}

TEST_F(WindowPlacementTest, OpensWhereTheUserLastLeftOneOfItsName)
{
    owner.show();
    const QPoint left = area().topLeft() + QPoint(300, 200);
    {
        auto first = dialog();
        first->show();
        first->move(left); // the user drags it there
        first->hide();
    }
    auto next = dialog();
    next->show();
    EXPECT_EQ(next->pos(), left) << "a dialog made anew opens where the last one was left";
    next->hide();

    auto other = dialog("FormInfo");
    other->show();
    EXPECT_LE((centreOf(*other) - centreOf(owner)).manhattanLength(), 2) << "another window";
    other->hide();

    // A place off the screen now (a monitor unplugged) is brought back onto it.
    {
        auto far = dialog();
        far->show();
        far->move(area().bottomRight() + QPoint(500, 500));
        far->hide();
    }
    auto back = dialog();
    back->show();
    EXPECT_TRUE(area().contains(back->frameGeometry())) << back->frameGeometry().x();
}

} // namespace
