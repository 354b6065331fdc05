/*
 * Checks when ModulePlaySnd falls back to the default alert, and that the alert sound in the
 * assets folder loads and has the expected wave header. The fixture swaps the default alert for a
 * counter, and the tests read the number of fallbacks from it. A path that names no file must
 * raise the counter before PlaySnd returns; a file with unusable contents may raise it later, so
 * that test waits on the event loop.
 */
#include "ui/tray/moduleplaysnd.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QFile>
#include <QSoundEffect>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QString AssetSound = QStringLiteral(QORVINMON_ASSETS_DIR "/Sound/NewMessage.wav");

class ModulePlaySndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        snd.SetDefaultAlertForTesting([this] { ++defaultAlerts; });
    }

    QTemporaryDir dir;
    ModulePlaySnd snd;
    int defaultAlerts = 0;
};

TEST_F(ModulePlaySndTest, MissingFileOrFolderPlaysTheDefaultAlertAtOnce)
{
    // The Sound folder was never created, so folder and file are both missing here. The counts
    // below are running totals.
    snd.PlaySnd(dir.filePath(u"Sound/NewMessage.wav"_s));
    EXPECT_EQ(defaultAlerts, 1);
    snd.PlaySnd(dir.path());
    EXPECT_EQ(defaultAlerts, 2);
    snd.PlaySnd(QString());
    EXPECT_EQ(defaultAlerts, 3);
}

TEST_F(ModulePlaySndTest, UnplayableFilePlaysTheDefaultAlertEachTime)
{
    const QString bad = dir.filePath(u"bad.wav"_s);
    QFile file(bad);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(2000, '\x5a'));
    file.close();

    snd.PlaySnd(bad);
    EXPECT_TRUE(QTest::qWaitFor([this] { return defaultAlerts == 1; }, 5000));
    // The same path again: a failure already seen for this file must not swallow the second alert.
    snd.PlaySnd(bad);
    EXPECT_TRUE(QTest::qWaitFor([this] { return defaultAlerts == 2; }, 5000));
}

TEST_F(ModulePlaySndTest, TheProgramSoundPlaysWithoutFallingBack)
{
    snd.PlaySnd(AssetSound);
    snd.PlaySnd(AssetSound);
    // Whether a device exists or not, the sound itself loads; give the loader its time.
    QSoundEffect probe;
    probe.setSource(QUrl::fromLocalFile(AssetSound));
    EXPECT_TRUE(QTest::qWaitFor([&] { return probe.status() != QSoundEffect::Loading; }, 5000));
    EXPECT_EQ(probe.status(), QSoundEffect::Ready);
    // Lets a fallback still waiting in the event queue reach the counter before it is compared
    // with zero.
    QCoreApplication::processEvents();
    EXPECT_EQ(defaultAlerts, 0);
}

// The committed alert sound: short, 16-bit mono PCM at 22050 Hz.
TEST(AlertSoundAssetTest, IsAShortSixteenBitMonoWave)
{
    QFile file(AssetSound);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray header = file.read(44);
    ASSERT_EQ(header.size(), 44);
    EXPECT_EQ(header.left(4), "RIFF");
    EXPECT_EQ(header.mid(8, 8), "WAVEfmt ");
    QDataStream in(header);
    in.setByteOrder(QDataStream::LittleEndian);
    // Skips five four-byte fields, up to the format code. The six values read next take 16 bytes
    // and the "data" mark 4, so dataSize comes from offset 40.
    in.skipRawData(20);
    quint16 format = 0, channels = 0, bits = 0, align = 0;
    quint32 rate = 0, byteRate = 0, dataSize = 0;
    in >> format >> channels >> rate >> byteRate >> align >> bits;
    in.skipRawData(4);
    in >> dataSize;
    EXPECT_EQ(format, 1);
    EXPECT_EQ(channels, 1);
    EXPECT_EQ(rate, 22050u);
    EXPECT_EQ(bits, 16);
    EXPECT_EQ(header.mid(36, 4), "data");
    // One second is 22050 samples of two bytes, 44100 bytes; the lower bound of 4410 bytes is a
    // tenth of a second.
    EXPECT_LT(dataSize, 22050u * 2u) << "under one second";
    EXPECT_GT(dataSize, 22050u / 5u);
}

} // namespace
