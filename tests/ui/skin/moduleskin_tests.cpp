/*
 * Checks which bytes count as a skin and what attaching one does to the application's style sheet.
 * The format cases call the recogniser directly, while the attach tests write files into a program
 * folder and compare the whole sheet afterwards. That sheet belongs to the process, so the fixture
 * clears it around each test. At start-up the stored name decides which file is attached, and the
 * built-in look remains when that file cannot be used.
 */
#include "config/settings.h"
#include "ui/skin/defaultskin.h"
#include "ui/skin/moduleskin.h"
#include "ui/skin/skinformat.h"

#include <QApplication>
#include <QDir>
#include <gtest/gtest.h>
#include <ostream>

#include "programfolder.h"

namespace {

const QByteArray skinA = "/* qorvinmon skin: a */\nQMainWindow { background-color: #102030; }\n";
const QByteArray skinB = "/* qorvinmon skin: b */\nQMainWindow { background-color: #405060; }\n";

struct FormatCase
{
    const char *name;
    QByteArray bytes;
    bool isSkin;
};

void PrintTo(const FormatCase &c, std::ostream *os)
{
    *os << c.name;
}

class SkinFormatTest : public ::testing::TestWithParam<FormatCase>
{
};

TEST_P(SkinFormatTest, RecognisesSkinFiles)
{
    const FormatCase &c = GetParam();
    EXPECT_EQ(SkinStyleSheet(c.bytes).has_value(), c.isSkin);
}

// The signature must come first, with only a byte order mark allowed before it. The binary case
// passes its length, 20 characters of signature plus 3 raw bytes, because QByteArray would
// otherwise stop at the NUL. In the UTF-8 case \xC3 opens a two-byte sequence that \x28 cannot
// continue. The padding of the last case alone is MaxSkinFileBytes long, so the signature line
// takes it over that size.
INSTANTIATE_TEST_SUITE_P(
    Files, SkinFormatTest,
    ::testing::Values(
        FormatCase{"Skin", skinA, true},
        FormatCase{"SkinWithByteOrderMark", "\xEF\xBB\xBF" + skinA, true},
        FormatCase{"ChineseComment", "/* qorvinmon skin: 深色 */\nQWidget { color: red; }", true},
        FormatCase{"PlainStyleSheet", "QWidget { color: red; }", false},
        FormatCase{"SignatureNotFirst", "\n/* qorvinmon skin */", false},
        FormatCase{"Empty", "", false},
        FormatCase{"BinaryAfterSignature", QByteArray("/* qorvinmon skin */\0\x01\x02", 23), false},
        FormatCase{"InvalidUtf8", "/* qorvinmon skin */ \xC3\x28", false},
        FormatCase{"TooLarge", "/* qorvinmon skin */\n" + QByteArray(MaxSkinFileBytes, ' '),
                   false}),
    [](const auto &info) { return std::string(info.param.name); });

// A program folder with a.she and b.she in Skin/, and the look reset after each test.
class AttachSkinTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.Write(QStringLiteral("Skin/a.she"), skinA));
        ASSERT_TRUE(folder.Write(QStringLiteral("Skin/b.she"), skinB));
        qApp->setStyleSheet(QString());
    }
    void TearDown() override { qApp->setStyleSheet(QString()); }

    ProgramFolder folder;
};

TEST_F(AttachSkinTest, FilesThatAreNoSkinLeaveTheLookAsItIs)
{
    // The literal is split because the hex escape would otherwise swallow the "E"; the length 7
    // keeps the bytes after the first NUL.
    ASSERT_TRUE(folder.Write(QStringLiteral("Skin/binary.she"), QByteArray("\x7F"
                                                                           "ELF\0\0\x01",
                                                                           7)));
    ASSERT_TRUE(folder.Write(QStringLiteral("Skin/plain.she"), "QWidget { color: red; }"));
    ASSERT_TRUE(QDir().mkpath(folder.Path(QStringLiteral("Skin/folder.she"))));

    // A real skin goes on first, so that a look left alone can be told from one that was cleared.
    ASSERT_TRUE(AttachSkinFile(QStringLiteral("a.she")));
    for (const char *name : {"binary.she", "plain.she", "folder.she", "missing.she"}) {
        EXPECT_FALSE(AttachSkinFile(QString::fromUtf8(name))) << name;
        EXPECT_EQ(qApp->styleSheet(), QString::fromUtf8(skinA)) << name;
    }
    EXPECT_FALSE(SkinH_AttachEx(folder.Path(QStringLiteral("VivUrireConfig.ini"))));
    EXPECT_EQ(qApp->styleSheet(), QString::fromUtf8(skinA));
}

TEST_F(AttachSkinTest, StartUpAttachesTheStoredSkinAfterTheDefault)
{
    WriteSkinName(QStringLiteral("b.she"));
    AttachStartupSkin();
    // The sheet equals b.she alone: a stored skin replaces the default and is not appended to it.
    EXPECT_EQ(qApp->styleSheet(), QString::fromUtf8(skinB));
}

TEST_F(AttachSkinTest, StartUpKeepsTheDefaultWhenTheStoredFileIsGone)
{
    // Three ways to fail: no such file, a name that leaves the folder although it leads back to a
    // real skin, and a file that is no skin.
    for (const char *stored : {"gone.she", "../Skin/b.she", "binary.she"}) {
        ASSERT_TRUE(folder.Write(QStringLiteral("Skin/binary.she"), QByteArray("\0\x01", 2)));
        WriteSkinName(QString::fromUtf8(stored));
        // Cleared in each pass, so the default look found below was set by this pass.
        qApp->setStyleSheet(QString());
        AttachStartupSkin();
        EXPECT_EQ(qApp->styleSheet(), DefaultSkinStyleSheet()) << stored;
    }
}

TEST_F(AttachSkinTest, FirstStartStoresTheDefaultNameAndAttachesTheDefaultLook)
{
    AttachStartupSkin();
    EXPECT_EQ(qApp->styleSheet(), DefaultSkinStyleSheet());
    EXPECT_TRUE(folder.IniBytes().contains("[SETUP]\nSKIN=skinh.she\n"));
    EXPECT_TRUE(SkinStyleSheet(DefaultSkinStyleSheet().toUtf8()).has_value())
        << "the built-in look is a skin of its own format";
}

} // namespace
