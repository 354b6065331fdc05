/*
 * Applies the default skin to the whole application and fails if Qt logs a warning meanwhile,
 * since Qt reports a style sheet it cannot parse only through its log. It needs a running
 * QApplication.
 */
#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

const QString DefaultSkin = QStringLiteral(QORVINMON_ASSETS_DIR "/Skin/skinh.she");

// Global because a Qt message handler is a plain function and cannot capture state.
QStringList g_warnings;

void recordWarning(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        g_warnings << message;
}

// The default skin file is a style sheet that Qt accepts as a whole.
TEST(SkinAssetTest, DefaultSkinParses)
{
    QFile file(DefaultSkin);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString sheet = QString::fromUtf8(file.readAll());
    ASSERT_FALSE(sheet.trimmed().isEmpty());

    g_warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(recordWarning);
    qApp->setStyleSheet(sheet);
    {
        QPushButton button(QStringLiteral("监控列表"));
        // Polishing makes Qt apply the sheet to a widget without showing it.
        button.ensurePolished();
    }
    // Removed while the recorder is still installed, and so that later tests run unstyled.
    qApp->setStyleSheet(QString());
    qInstallMessageHandler(previous);
    EXPECT_TRUE(g_warnings.isEmpty()) << g_warnings.join(u'\n').toStdString();
}

} // namespace
