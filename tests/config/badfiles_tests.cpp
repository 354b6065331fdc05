/*
 * Checks how the settings module behaves when its file cannot be written, is refused by the
 * reader, or holds arbitrary bytes. The tests prepare a temporary folder, go through the reading
 * and writing calls, and compare the results, the file's bytes or the folder listing with what is
 * expected. Reads matter here as possible writes too, because a string read that falls back to its
 * default also tries to store that default.
 */
#include "config/profilefile.h"
#include "inifolder.h"

#include <functional>

namespace {

const QString SetupSection = QStringLiteral("SETUP");
const QString SettingSection = QStringLiteral("SETTING");
const QString Skin = QStringLiteral("SKIN");
const QString DefaultSkin = QStringLiteral("skinh.she");

// ---- Places the file cannot be written: defaults apply, nothing changes ----------------------

struct UnwritableCase
{
    const char *name;
    // Prepares the temporary folder and returns the program folder to use.
    std::function<QString(const QDir &)> prepare;
};

// GoogleTest finds this through the argument's type, so it has to stay in the namespace of the
// struct; failures then show the case name instead of raw bytes.
void PrintTo(const UnwritableCase &c, std::ostream *os)
{
    *os << c.name;
}

class UnwritableTest : public IniFolder, public ::testing::WithParamInterface<UnwritableCase>
{
};

TEST_P(UnwritableTest, WritesFailAndLeaveEverythingAsItWas)
{
    const QDir dir(m_dir.path());
    SetAppFolderForTesting(GetParam().prepare(dir));
    // Listed after prepare() has run, so that what the case itself puts into the folder counts as
    // the starting state.
    const QStringList entries = folderEntries();
    // Must match the bytes that the ProgramFolderIsAFile case writes.
    const QByteArray plain = "not a folder\n";

    EXPECT_FALSE(
        ProfileFile(GetIniPath()).writeString(SetupSection, Skin, QStringLiteral("b.she")));
    // With no value to find, this read also attempts to write the default back, so it is one more
    // write that must leave no trace.
    EXPECT_EQ(ReadIniString(SetupSection, Skin, DefaultSkin), DefaultSkin);
    EXPECT_EQ(ReadIniInt(SettingSection, QStringLiteral("ITIMERN"), 30), qint16(30));
    WriteIniInt(SettingSection, QStringLiteral("ITIMERN"), 20);
    WriteIniString(SetupSection, Skin, QStringLiteral("b.she"));

    EXPECT_EQ(folderEntries(), entries); // no file made, no temporary file left behind
    // In the first case the path exists but is a folder; in the other two nothing can exist there.
    const QFileInfo target(GetIniPath());
    EXPECT_FALSE(target.isFile());
    // Just one case makes this file; in the others the open fails and the comparison is skipped.
    QFile file(dir.filePath(QStringLiteral("plain")));
    if (file.open(QIODevice::ReadOnly)) {
        EXPECT_EQ(file.readAll(), plain);
    }
}

INSTANTIATE_TEST_SUITE_P(
    IniUnwritable, UnwritableTest,
    ::testing::Values(UnwritableCase{"FolderWhereTheFileShouldBe",
                                     [](const QDir &dir) {
                                         // A folder takes the exact name of the settings file, so
                                         // the path can be neither opened as a file nor replaced
                                         // by one.
                                         dir.mkdir(QStringLiteral("VivUrireConfig.ini"));
                                         return dir.path();
                                     }},
                      UnwritableCase{
                          "ProgramFolderMissing",
                          [](const QDir &dir) { return dir.filePath(QStringLiteral("gone")); }},
                      UnwritableCase{"ProgramFolderIsAFile",
                                     [](const QDir &dir) {
                                         QFile file(dir.filePath(QStringLiteral("plain")));
                                         if (file.open(QIODevice::WriteOnly))
                                             file.write("not a folder\n");
                                         // The program folder's path now names a plain file, so a
                                         // path below it cannot be resolved.
                                         return file.fileName();
                                     }}),
    CaseName());

// ---- Files that are not read: defaults apply and the file is never rewritten ------------------

struct UnusableCase
{
    const char *name;
    // A function rather than the bytes themselves, so that the file of more than the size limit is
    // built when its test runs.
    std::function<QByteArray()> contents;
};

void PrintTo(const UnusableCase &c, std::ostream *os)
{
    *os << c.name;
}

class UnusableFileTest : public IniFolder, public ::testing::WithParamInterface<UnusableCase>
{
};

// Settings a reader would find if it read the file, followed by comment lines up to size.
QByteArray settingsOfSize(qint64 size)
{
    // These lines take 42 bytes, the smallest size that can be asked for. For size 65, two padding
    // lines bring the total to 62 and three semicolons fill the rest, which forms a last comment
    // line without an ending.
    QByteArray bytes = "[SETUP]\nSKIN=big.she\n[SETTING]\nITIMERN= 7\n";
    const QByteArray padding = "; padding\n";
    while (bytes.size() + padding.size() <= size)
        bytes += padding;
    bytes += QByteArray(size - bytes.size(), ';');
    return bytes;
}

TEST_P(UnusableFileTest, DefaultsApplyAndTheFileStays)
{
    const QByteArray before = GetParam().contents();
    putIni(before);

    // Both settings are in the oversized file with other values (big.she and 7), so getting the
    // defaults shows that the file was not read at all.
    EXPECT_EQ(ReadIniString(SetupSection, Skin, DefaultSkin), DefaultSkin);
    EXPECT_EQ(ReadIniInt(SettingSection, QStringLiteral("ITIMERN"), 30), qint16(30));
    EXPECT_FALSE(ProfileFile(iniPath()).writeString(SetupSection, Skin, QStringLiteral("b.she")));
    WriteIniInt(SettingSection, QStringLiteral("ITIMERN"), 20);

    const std::optional<QByteArray> after = iniBytes();
    ASSERT_TRUE(after);
    // The sizes are compared first, and the bytes through a plain bool, so that a failure does not
    // print the whole contents.
    EXPECT_EQ(after->size(), before.size());
    EXPECT_TRUE(*after == before);
}

// The UTF-16 cases pass their length of 12 explicitly, because the zero bytes would otherwise end
// the literal early.
INSTANTIATE_TEST_SUITE_P(
    IniUnusable, UnusableFileTest,
    ::testing::Values(UnusableCase{"LargerThanTheLimit",
                                   [] { return settingsOfSize(ProfileFile::MaxFileSize + 1); }},
                      UnusableCase{"Utf16LittleEndian",
                                   [] { return QByteArray("\xFF\xFE[\0S\0]\0\r\0\n\0", 12); }},
                      UnusableCase{"Utf16BigEndian",
                                   [] { return QByteArray("\xFE\xFF\0[\0S\0]\0\r\0\n", 12); }}),
    CaseName());

// The limit itself is still allowed: a file of exactly MaxFileSize is read and can be changed as
// long as it does not grow. Replacing big.she by new.she keeps the length, while an added PLAYSND
// line exceeds the limit and must be refused.
TEST_F(IniFolder, FileAtTheLimitIsReadButNotGrownPastIt)
{
    const QByteArray before = settingsOfSize(ProfileFile::MaxFileSize);
    putIni(before);
    EXPECT_EQ(ReadIniString(SetupSection, Skin, DefaultSkin), QStringLiteral("big.she"));
    EXPECT_EQ(ReadIniInt(SettingSection, QStringLiteral("ITIMERN"), 30), qint16(7));

    // Same length: still fits.
    EXPECT_TRUE(ProfileFile(iniPath()).writeString(SetupSection, Skin, QStringLiteral("new.she")));
    EXPECT_EQ(ReadIniString(SetupSection, Skin, DefaultSkin), QStringLiteral("new.she"));
    // One more key would make the file one that could not be read again.
    EXPECT_FALSE(ProfileFile(iniPath()).writeString(SetupSection, QStringLiteral("PLAYSND"), u"1"));
    EXPECT_EQ(QFileInfo(iniPath()).size(), ProfileFile::MaxFileSize);
}

// ---- Binary content: read as well as possible, never a crash ----------------------------------

QByteArray noise(qsizetype size, quint32 seed)
{
    QByteArray bytes(size, '\0');
    for (char &b : bytes) {
        // The unsigned arithmetic wraps at 32 bits, so a seed gives the same bytes on every run,
        // and the top byte of each state is used. The size must be at least 1 for the assignment
        // to the first byte below.
        seed = seed * 1664525u + 1013904223u;
        b = char(seed >> 24);
    }
    bytes[0] = '\0'; // never a byte order mark
    return bytes;
}

TEST_F(IniFolder, BinaryFileIsReadAsWellAsPossible)
{
    const QByteArray before = noise(64 * 1024, 7) + "\n[SETTING]\nITIMERN=\x01\xFF\n";
    putIni(before);

    // The key is found but its value has no digits, which gives 0; the default 30 would mean that
    // the key was missed.
    EXPECT_EQ(ReadIniInt(SettingSection, QStringLiteral("ITIMERN"), 30), qint16(0));
    EXPECT_EQ(ReadIniInt(SettingSection, QStringLiteral("IPINGLIM"), 5), qint16(5));
    EXPECT_EQ(ReadIniString(SetupSection, Skin, DefaultSkin), DefaultSkin);

    WriteIniInt(SettingSection, QStringLiteral("IPINGLIM"), 9);
    EXPECT_EQ(ReadIniInt(SettingSection, QStringLiteral("IPINGLIM"), 5), qint16(9));
    // Asking with another default shows that the previous read stored DefaultSkin in the file.
    EXPECT_EQ(ReadIniString(SetupSection, Skin, QStringLiteral("other.she")), DefaultSkin);
    const std::optional<QByteArray> after = iniBytes();
    ASSERT_TRUE(after);
    // The same size and seed rebuild the noise, which must have survived both writes ahead of the
    // readable section.
    EXPECT_TRUE(after->startsWith(noise(64 * 1024, 7)));
}

TEST_F(IniFolder, NoiseWithManyBracketsAndEqualsNeverCrashes)
{
    for (quint32 seed = 1; seed <= 20; ++seed) {
        QByteArray bytes = noise(4096, seed);
        // Every seventh byte becomes one of eight characters that have a meaning in the format.
        // With seed 1 the first byte is 0, so index (0 + 1) % 8 picks the closing bracket.
        for (qsizetype i = 0; i < bytes.size(); i += 7)
            bytes[i] = "[]=;\r\n\"'"[(quint8(bytes[i]) + seed) % 8];
        putIni(bytes);
        (void)ReadIniString(SetupSection, Skin, DefaultSkin);
        (void)ReadIniInt(SettingSection, QStringLiteral("ITIMERN"), 30);
        WriteIniInt(SettingSection, QStringLiteral("ITIMERN"), 20);
        // The read must find what was just written despite the surrounding noise; the seed in the
        // message identifies the input to repeat.
        EXPECT_EQ(ReadIniInt(SettingSection, QStringLiteral("ITIMERN"), 30), qint16(20)) << seed;
    }
}

} // namespace
