/*
 * Checks the skin files in the assets folder as they are, so a new file there is tested without a
 * change here. The names come from shippedSkins(), and sheetOf() turns each file into a style
 * sheet, which is then set on the whole application. That sheet is shared by all widgets in the
 * process, so the tests that set it end by clearing it. One test collects Qt's warnings, another
 * reads the painted pixels.
 */
#include "engine/colorbands.h"
#include "table/monitortable.h"
#include "ui/resultlist/monitortablemodel.h"
#include "ui/skin/skinformat.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTreeView>
#include <cmath>
#include <gtest/gtest.h>
#include <map>

namespace {

// Global because a Qt message handler is a plain function and cannot carry a pointer to the test's
// own data.
QStringList g_warnings;

void recordWarning(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        g_warnings << message;
}

QStringList shippedSkins()
{
    return QDir(QStringLiteral(QORVINMON_ASSETS_DIR "/Skin")).entryList(QDir::Files, QDir::Name);
}

// Gives an empty string both for a file that cannot be opened and for one that is not recognised
// as a skin.
QString sheetOf(const QString &fileName)
{
    QFile file(QStringLiteral(QORVINMON_ASSETS_DIR "/Skin/") + fileName);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return SkinStyleSheet(file.readAll()).value_or(QString());
}

// Relative luminance and contrast ratio as the web accessibility guidelines define them.
double luminance(QColor c)
{
    const auto channel = [](double v) {
        v /= 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

// The lighter colour goes on top, so the order of the arguments does not matter and equal colours
// give 1. Black on pure red gives (0.2126 + 0.05) / 0.05, about 5.25; white on it gives about 4.
double contrast(QColor a, QColor b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST(ShippedSkinsTest, TheDefaultAndADarkAndAHighContrastSkinAreShipped)
{
    const QStringList skins = shippedSkins();
    for (const char *name : {"skinh.she", "dark.she", "contrast.she"})
        EXPECT_TRUE(skins.contains(QString::fromUtf8(name))) << name;
}

TEST(ShippedSkinsTest, EachIsASkinThatQtAcceptsWhole)
{
    for (const QString &name : shippedSkins()) {
        SCOPED_TRACE(name.toStdString());
        const QString sheet = sheetOf(name);
        ASSERT_FALSE(sheet.isEmpty()) << "not recognised as a skin";
        g_warnings.clear();
        // Qt reports a faulty style sheet through its message handler and not through a return
        // value, so the handler must be in place before the sheet is set.
        const QtMessageHandler previous = qInstallMessageHandler(recordWarning);
        qApp->setStyleSheet(sheet);
        {
            // Polishing a widget makes Qt apply the sheet to it, which brings out warnings that
            // setting the sheet alone may not give.
            QTreeView view;
            view.ensurePolished();
        }
        qApp->setStyleSheet(QString());
        // Put back before the check, so that later messages go to the usual handler again.
        qInstallMessageHandler(previous);
        EXPECT_TRUE(g_warnings.isEmpty()) << g_warnings.join(u'\n').toStdString();
    }
}

// Draws a red, a green and a plain row under each skin and reads the pixels: the alarm
// colours must survive the skin, and the text on them must keep a contrast of 4.5 : 1.
TEST(ShippedSkinsTest, AlarmRowsKeepTheirColourAndReadableText)
{
    MonitorTable table;
    for (int i = 1; i <= 3; ++i) {
        table.AppendRow(QString::number(i), true);
        table.SetCellText(i, Column::DisplayName, QStringLiteral("服务器WWW%1").arg(i));
    }
    MonitorTableModel model(table);
    model.setBands({RowBand::Red, RowBand::Green, RowBand::None});
    const std::map<int, QColor> bandColours = {{0, QColor(255, 0, 0)}, {1, QColor(0, 255, 0)}};

    for (const QString &name : shippedSkins()) {
        SCOPED_TRACE(name.toStdString());
        qApp->setStyleSheet(sheetOf(name));
        QTreeView view;
        view.setModel(&model);
        view.setColumnWidth(1, 200);
        view.resize(400, 200);
        view.show();
        const QImage image = view.viewport()->grab().toImage();
        for (const auto &[row, colour] : bandColours) {
            const QRect cell = view.visualRect(model.index(row, 1));
            ASSERT_TRUE(cell.isValid());
            // The short name starts at the left of a 200 pixel column, so a pixel near the right
            // edge shows the row colour without text over it.
            EXPECT_EQ(image.pixelColor(cell.right() - 2, cell.center().y()), colour)
                << "row " << row << " keeps its alarm colour";
            // Takes the best contrast of all pixels in the cell. The edges of letters are blended
            // with the background, so the strongest pixel stands for the text colour.
            double best = 1;
            for (int y = cell.top(); y <= cell.bottom(); ++y)
                for (int x = cell.left(); x <= cell.right(); ++x)
                    best = std::max(best, contrast(image.pixelColor(x, y), colour));
            EXPECT_GE(best, 4.5) << "row " << row;
        }
    }
    qApp->setStyleSheet(QString());
}

} // namespace
