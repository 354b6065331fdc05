/*
 * Turns a folder into the path prefix that file names are added to, and pins the exact rule: one
 * separator is appended, then pairs collapse in a single pass from left to right. The table feeds
 * AppPathFromFolder directly. The fixture tests go through GetAppPath, whose folder
 * SetAppFolderForTesting can override until it is given an empty string.
 */
#include "platform/apppath.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <ostream>

namespace {

struct FolderCase
{
    const char *name;
    QString folder;
    QString path;
};

void PrintTo(const FolderCase &c, std::ostream *os)
{
    *os << c.name;
}

class AppPathFromFolderTest : public ::testing::TestWithParam<FolderCase>
{
};

TEST_P(AppPathFromFolderTest, EndsInOneSeparatorAndCollapsesPairs)
{
    const FolderCase &c = GetParam();
    EXPECT_EQ(AppPathFromFolder(c.folder), c.path);
}

// A run of separators is halved, not reduced to one: "/opt/mon//" gains a third separator, the
// first two become one and the third stays, so two remain.
INSTANTIATE_TEST_SUITE_P(
    Folders, AppPathFromFolderTest,
    ::testing::Values(
        FolderCase{"PlainFolder", u"/opt/mon"_qs, u"/opt/mon/"_qs},
        FolderCase{"Root", u"/"_qs, u"/"_qs},
        FolderCase{"LeadingPairCollapses", u"//srv/share/mon"_qs, u"/srv/share/mon/"_qs},
        FolderCase{"ThreeInARowBecomeTwo", u"/opt///mon"_qs, u"/opt//mon/"_qs},
        FolderCase{"FourInARowBecomeTwo", u"/opt////mon"_qs, u"/opt//mon/"_qs},
        FolderCase{"TrailingSeparator", u"/opt/mon/"_qs, u"/opt/mon/"_qs},
        FolderCase{"TrailingPairWithAddedOneBecomesTwo", u"/opt/mon//"_qs, u"/opt/mon//"_qs},
        FolderCase{"PairsInSeveralPlaces", u"/a//b//c"_qs, u"/a/b/c/"_qs},
        FolderCase{"Empty", QString(), u"/"_qs},
        FolderCase{"BlanksAndChinese", u"/home/管理员/服务器 监控"_qs,
                   u"/home/管理员/服务器 监控/"_qs}),
    [](const auto &info) { return std::string(info.param.name); });

class GetAppPathTest : public ::testing::Test
{
protected:
    // The override outlives a test body, so it is cleared here, which also covers a body that an
    // ASSERT ends early.
    ~GetAppPathTest() override { SetAppFolderForTesting(QString()); }
};

TEST_F(GetAppPathTest, OverrideIsUsedWithTheSameRule)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    SetAppFolderForTesting(dir.path());
    EXPECT_EQ(GetAppPath(), dir.path() + u'/');

    SetAppFolderForTesting(dir.path() + u"//sub"_qs);
    EXPECT_EQ(GetAppPath(), dir.path() + u"/sub/"_qs);
}

TEST_F(GetAppPathTest, EmptyOverrideRestoresTheExecutablesFolder)
{
    const QFileInfo executable(QCoreApplication::applicationFilePath());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    SetAppFolderForTesting(dir.path());
    // Without this check, a setter that did nothing would pass the rest of the test.
    ASSERT_NE(GetAppPath(), executable.absolutePath() + u'/');

    SetAppFolderForTesting(QString());
    const QString path = GetAppPath();
    EXPECT_EQ(path, AppPathFromFolder(executable.absolutePath()));
    EXPECT_TRUE(path.endsWith(u'/'));
    EXPECT_FALSE(path.endsWith(u"//"));
    EXPECT_TRUE(QFileInfo::exists(path + executable.fileName())) << path.toStdString();
}

} // namespace
