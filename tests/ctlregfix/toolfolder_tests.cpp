/*
 * Checks how a folder path is given its closing separator, and that the folder set for testing is
 * used by ToolFolder until it is cleared.
 */
#include "toolfolder.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

TEST(FolderWithSeparatorTest, EndsInOneSeparatorAndReducesPairs)
{
    // Pairs are reduced in a single sweep: // becomes /, while /// becomes // and is not reduced
    // again.
    const struct
    {
        QString folder;
        QString path;
    } cases[] = {
        {u"/opt/tool"_qs, u"/opt/tool/"_qs},
        {u"/"_qs, u"/"_qs},
        {u"/opt/tool/"_qs, u"/opt/tool/"_qs},
        {u"//srv//tool"_qs, u"/srv/tool/"_qs},
        {u"/opt///tool"_qs, u"/opt//tool/"_qs},
        {u"/home/管理员/控件 补丁"_qs, u"/home/管理员/控件 补丁/"_qs},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FolderWithSeparator(c.folder), c.path) << c.folder.toStdString();
}

TEST(ToolFolderTest, SeamReplacesTheExecutablesFolderUntilCleared)
{
    SetToolFolderForTesting(u"/tmp/tool"_qs);
    EXPECT_EQ(ToolFolder(), u"/tmp/tool/"_qs);
    // A null string restores the executable's folder, which also keeps the setting from leaking
    // into later tests.
    SetToolFolderForTesting(QString());
    EXPECT_EQ(ToolFolder(), FolderWithSeparator(QCoreApplication::applicationDirPath()));
}

} // namespace
