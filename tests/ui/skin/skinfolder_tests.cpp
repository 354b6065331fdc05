/*
 * Checks how the skin folder is listed, how a file name becomes a path and how a skin's readable
 * name is read from its file. The functions under test take no folder argument, so each test first
 * creates a ProgramFolder, whose Skin subfolder is the one they look in, and writes its files
 * there. The same rule for names guards paths and readable names: a name that leads out of the
 * folder gives no result.
 */
#include "ui/skin/skinfolder.h"

#include <QDir>
#include <gtest/gtest.h>
#include <ostream>

#include "programfolder.h"

namespace {

struct ListingCase
{
    const char *name;
    QStringList files; // made in Skin/ (a name ending in '/' is a folder)
    // Tells a missing folder from an empty one; both must give an empty list.
    bool makeFolder;   // false: no Skin/ at all
    QStringList listed;
};

void PrintTo(const ListingCase &c, std::ostream *os)
{
    *os << c.name;
}

class SkinListingTest : public ::testing::TestWithParam<ListingCase>
{
};

TEST_P(SkinListingTest, ListsTheFolderFilesInFileSystemOrder)
{
    const ListingCase &c = GetParam();
    ProgramFolder folder;
    if (c.makeFolder) {
        ASSERT_TRUE(QDir().mkpath(folder.Path(QStringLiteral("Skin"))));
    }
    // TwoSkins writes b.she before a.she, so a list in order of creation would fail.
    for (const QString &file : c.files) {
        const bool made = file.endsWith(u'/')
                              ? QDir().mkpath(folder.Path(QStringLiteral("Skin/") + file))
                              : folder.Write(QStringLiteral("Skin/") + file, "x");
        ASSERT_TRUE(made) << file.toStdString();
    }
    EXPECT_EQ(SkinFileNames(), c.listed);
}

// In UpperCaseOrder "ab" comes before "a_" because "B" sorts before "_" in character order.
// Compared in lower case, "_" would come before "b" and the two would change places.
INSTANTIATE_TEST_SUITE_P(
    Folders, SkinListingTest,
    ::testing::Values(ListingCase{"Missing", {}, false, {}}, ListingCase{"Empty", {}, true, {}},
                      ListingCase{"TwoSkins", {"b.she", "a.she"}, true, {"a.she", "b.she"}},
                      // Subfolders are not entered, and their files do not count.
                      ListingCase{
                          "SubfolderLeftOut", {"a.she", "old/", "old/c.she"}, true, {"a.she"}},
                      // No filter by extension; hidden files count as well.
                      ListingCase{"EveryFileCounts",
                                  {"notes.txt", ".hidden.she", "a.she"},
                                  true,
                                  {".hidden.she", "a.she", "notes.txt"}},
                      // Letters compare in upper case: "B" before "c", and both before "_".
                      ListingCase{"UpperCaseOrder",
                                  {"c.she", "B.she", "a_.she", "ab.she"},
                                  true,
                                  {"ab.she", "a_.she", "B.she", "c.she"}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SkinFilePathTest, KeepsNamesInsideTheSkinFolder)
{
    ProgramFolder folder;
    // SkinFolder() ends in a slash, so a file name can be appended directly.
    EXPECT_EQ(SkinFilePath(QStringLiteral("dark.she")), SkinFolder() + QStringLiteral("dark.she"));
    EXPECT_EQ(SkinFolder(), folder.Path(QStringLiteral("Skin/")));
    // Slashes and backslashes are refused wherever they stand: "sub/x.she" gives no path although
    // it would stay below the folder.
    for (const char *name : {"", ".", "..", "../VivUrireConfig.ini", "sub/x.she", "a\\b.she"})
        EXPECT_EQ(SkinFilePath(QString::fromUtf8(name)), std::nullopt) << name;
}

// The theme menu lists a skin by the name its first line gives, where it gives one.
TEST(SkinReadableNameTest, TheFirstLineNamesTheSkin)
{
    struct Case
    {
        // Used for the trace message and not as a test name, so spaces are fine here.
        const char *name;
        QByteArray bytes;
        QString readable;
    };
    // A name ends at an ASCII comma, a full stop or the comment's end. The full-width comma in the
    // Chinese case does not end it. The skin comment must come first, with at most a byte-order
    // mark before it. The binary case gives its length, 6, because the bytes contain zeros, and
    // its literal is split so that the "E" is not read as part of the hex escape.
    const Case cases[] = {
        {"up to a comma", "/* qorvinmon skin: dark, grey surfaces. */\nQWidget {}\n", "dark"},
        {"up to a full stop", "/* qorvinmon skin: the default look. calm */\n", "the default look"},
        {"up to the comment's end", "/* qorvinmon skin: my look */\nQWidget {}\n", "my look"},
        {"after a byte-order mark", "\xEF\xBB\xBF/* qorvinmon skin: mark */\n", "mark"},
        {"Chinese", "/* qorvinmon skin: 深色，适合暗室 */\n", "深色，适合暗室"},
        {"no name", "/* qorvinmon skin */\nQWidget {}\n", ""},
        {"an empty name", "/* qorvinmon skin: */\n", ""},
        {"not a skin", "QWidget { color: red; } /* qorvinmon skin: no */\n", ""},
        {"binary",
         QByteArray("\x7F"
                    "ELF\0\0",
                    6),
         ""},
    };
    ProgramFolder folder;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case overwrites the same file, so the name has to be read from the file again on
        // every call.
        ASSERT_TRUE(folder.Write(QStringLiteral("Skin/x.she"), c.bytes));
        EXPECT_EQ(SkinReadableName(QStringLiteral("x.she")), c.readable);
    }
    // A missing file and a name outside the folder both give an empty name.
    EXPECT_EQ(SkinReadableName(QStringLiteral("missing.she")), QString());
    EXPECT_EQ(SkinReadableName(QStringLiteral("../x.she")), QString());
}

} // namespace
