// The icon's own status-notifier item for a panel that came after the program: the menu
// as the panel reads it, its clicks, and the pictures as the panel draws them. The smoke
// test desktop_panel_smoke_xfce4_later runs it against XFCE's real panel.

#include "ui/tray/dbusmenuexporter.h"
#include "ui/tray/statusnotifieritem.h"

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QPixmap>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(DBusMenuExporterTest, ThePanelReadsTheMenuAndItsClicksTriggerTheActions)
{
    QMenu menu;
    QAction *start = menu.addAction(QStringLiteral("开始监控(&S)"));
    menu.addSeparator();
    QAction *off = menu.addAction(QStringLiteral("a_b && c"));
    off->setEnabled(false);
    QAction *quit = menu.addAction(QStringLiteral("退出系统(&X)"));
    DBusMenuExporter exporter;
    QSignalSpy changed(&exporter, &DBusMenuExporter::layoutChanged);
    exporter.setMenu(&menu);

    const DBusMenuLayoutItem root = exporter.layout();
    EXPECT_EQ(root.id, 0);
    EXPECT_EQ(root.properties.value(QStringLiteral("children-display")), QStringLiteral("submenu"));
    ASSERT_EQ(root.children.size(), 4);
    struct Entry
    {
        const char *name;
        QVariantMap properties;
    };
    const Entry entries[] = {
        {"mnemonic",
         {{"label", QStringLiteral("开始监控(_S)")}, {"enabled", true}, {"visible", true}}},
        {"separator", {{"type", QStringLiteral("separator")}, {"visible", true}}},
        {"underscore and ampersand",
         {{"label", QStringLiteral("a__b & c")}, {"enabled", false}, {"visible", true}}},
        {"last", {{"label", QStringLiteral("退出系统(_X)")}, {"enabled", true}, {"visible", true}}},
    };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(entries[i].name);
        EXPECT_EQ(root.children[i].id, i + 1);
        EXPECT_EQ(root.children[i].properties, entries[i].properties);
    }

    // A click on an entry triggers its action once the panel has its answer.
    QSignalSpy quits(quit, &QAction::triggered);
    QSignalSpy starts(start, &QAction::triggered);
    EXPECT_TRUE(exporter.activate(4));
    EXPECT_EQ(quits.count(), 0) << "not inside the panel's call";
    QCoreApplication::processEvents();
    EXPECT_EQ(quits.count(), 1);
    EXPECT_FALSE(exporter.activate(2)) << "a separator";
    EXPECT_FALSE(exporter.activate(3)) << "a disabled entry";
    EXPECT_FALSE(exporter.activate(9)) << "no such entry";
    EXPECT_FALSE(exporter.activate(0)) << "the root";
    QCoreApplication::processEvents();
    EXPECT_EQ(starts.count(), 0);

    // Any change makes the panel read the menu again.
    const uint before = exporter.revision();
    start->setText(QStringLiteral("停止监控(&S)"));
    EXPECT_GT(exporter.revision(), before);
    ASSERT_FALSE(changed.isEmpty());
    EXPECT_EQ(changed.last().at(0).toUInt(), exporter.revision());
    EXPECT_EQ(exporter.entryProperties(1).value(QStringLiteral("label")),
              QStringLiteral("停止监控(_S)"));
    menu.addAction(QStringLiteral("new"));
    EXPECT_EQ(exporter.layout().children.size(), 5);
}

TEST(StatusNotifierItemTest, PicturesGoOutAsArgbInNetworkOrder)
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(QColor(0x11, 0x22, 0x33));
    const QList<SniPixmap> pixmaps =
        StatusNotifierItem::pixmapsOf(QIcon(QPixmap::fromImage(image)));
    ASSERT_FALSE(pixmaps.isEmpty());
    const SniPixmap &first = pixmaps.front();
    EXPECT_EQ(first.width, 16);
    EXPECT_EQ(first.height, 16);
    ASSERT_EQ(first.argb.size(), 16 * 16 * 4);
    // Alpha first, then red, green, blue, whatever the machine's byte order.
    EXPECT_EQ(first.argb.left(4), QByteArray("\xff\x11\x22\x33", 4));
    EXPECT_TRUE(StatusNotifierItem::pixmapsOf(QIcon()).isEmpty());
}

} // namespace
