// The main window is drawn, and its status panels set, at a pace: what is held back
// must still reach the screen once the changes stop.

#include "app/formmain.h"
#include "app/repaintpacer.h"

#include <QLabel>
#include <QPainter>
#include <QStatusBar>
#include <QTest>
#include <gtest/gtest.h>

#include "loadedmainwindow.h"

namespace {

// Remembers the value it last drew.
class DrawnValue final : public QWidget
{
public:
    using QWidget::QWidget;
    int value = 0;
    int drawn = -1;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).drawText(rect(), QString::number(value));
        drawn = value;
    }
};

TEST(DrawingPaceTest, TheLastChangeIsDrawnAfterAQuickSeries)
{
    QWidget window;
    auto *child = new DrawnValue(&window);
    child->setGeometry(0, 0, 80, 30);
    window.resize(120, 60);
    new RepaintPacer(window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(QTest::qWaitFor([&] { return child->drawn == 0; }, 5000));

    for (int i = 1; i <= 200; ++i) {
        child->value = i;
        child->update();
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return child->drawn == 200; }, 5000)) << child->drawn;

    // A repaint asked for at once is held the same way and still shown.
    child->value = 201;
    child->repaint();
    child->value = 202;
    child->repaint();
    EXPECT_TRUE(QTest::qWaitFor([&] { return child->drawn == 202; }, 5000)) << child->drawn;
}

class PanelPaceTest : public LoadedMainWindowTest
{
};

TEST_F(PanelPaceTest, APanelShowsItsLastTextAfterAQuickSeries)
{
    FormMain &window = loadedWindow();
    window.show();
    const QList<QLabel *> panels = window.statusBar()->findChildren<QLabel *>();
    ASSERT_EQ(panels.size(), 5);

    for (int i = 1; i <= 300; ++i) {
        window.SetPanelText(2, QStringLiteral("SOCKET回应:%1/300").arg(i));
        EXPECT_EQ(window.PanelText(2), QStringLiteral("SOCKET回应:%1/300").arg(i));
        QCoreApplication::processEvents();
    }
    window.SetPanelText(4, QStringLiteral("SOCKET异常:3"));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return panels[1]->text() == QStringLiteral("SOCKET回应:300/300")
                   && panels[3]->text() == QStringLiteral("SOCKET异常:3");
        },
        5000))
        << panels[1]->text().toStdString() << " / " << panels[3]->text().toStdString();
}

} // namespace
