/*
 * Checks the tool's window as it stands after OpenTool: title, buttons, size, texts, fonts and the
 * list of control files. The fixture ToolSetup supplies a scratch tool folder, so the list tests
 * put their files there first and open the window afterwards. That order matters because the list
 * is filled while the form loads and a click does not read the folder again.
 */
#include "formmain.h"
#include "toolsetup.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <sys/stat.h>

namespace {

class FormMainTest : public ToolSetup
{
};

TEST_F(FormMainTest, FixedWindowWithTheToolsTexts)
{
    const auto form = OpenTool();
    EXPECT_EQ(form->windowTitle(), u"VB6.0控件注册补丁 FOR WIN7"_qs);
    const Qt::WindowFlags flags = form->windowFlags();
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);

    // A twip is 1/1440 inch, so the expected size follows the screen's resolution: at 96 dpi, 5595
    // by 2775 twips become 373 by 185 pixels.
    const double pixelsPerTwip = form->logicalDpiX() / 1440.0;
    EXPECT_EQ(form->minimumSize(), form->maximumSize());
    EXPECT_EQ(form->width(), qRound(5595 * pixelsPerTwip));
    EXPECT_EQ(form->height(), qRound(2775 * pixelsPerTwip));

    EXPECT_EQ(form->Command1->text(), u"打补丁"_qs);
    EXPECT_EQ(form->Command1->font().pointSize(), 36);
    EXPECT_EQ(form->LBState->text(), u"WIN7 系统必须以管理员权限运行本程序"_qs);
    EXPECT_EQ(form->LBState->font().pointSize(), 15);
    EXPECT_LE(form->LBState->geometry().right(), form->width());
}

TEST_F(FormMainTest, ButtonAndNoteUseAnInstalledChineseFont)
{
    const QStringList chinese = QFontDatabase::families(QFontDatabase::SimplifiedChinese);
    if (chinese.isEmpty())
        GTEST_SKIP() << "no font for simplified Chinese is installed";
    const auto form = OpenTool();
    EXPECT_TRUE(chinese.contains(QFontInfo(form->Command1->font()).family()))
        << QFontInfo(form->Command1->font()).family().toStdString();
    EXPECT_TRUE(chinese.contains(QFontInfo(form->LBState->font()).family()));
}

TEST_F(FormMainTest, ListsControlFilesOfTheToolFolderIgnoringCaseSortedByName)
{
    // The last two names must stay out: one has a further suffix after .ocx, the other has no dot.
    // Names equal but for case both count, capitals first.
    for (const char *name : {"c.txt", "B.OCX", "a.ocx", "A.OCX", "d.OcX", "e.ocx.bak", "ocx"})
        AddToolFile(QString::fromUtf8(name));
    ASSERT_TRUE(QDir(ToolDir()).mkdir(u"folder.ocx"_qs));

    const auto form = OpenTool();
    EXPECT_EQ(ListedFiles(*form),
              (QStringList{u"A.OCX"_qs, u"a.ocx"_qs, u"B.OCX"_qs, u"d.OcX"_qs}));
}

// Links are followed: a link to a control is listed, one to a device is not, nor a pipe.
TEST_F(FormMainTest, ListsOnlyRegularFilesAfterFollowingLinks)
{
    AddToolFile(u"real.ocx"_qs);
    ASSERT_TRUE(QFile::link(ToolDir() + u"/real.ocx"_qs, ToolDir() + u"/alias.ocx"_qs));
    ASSERT_TRUE(QFile::link(u"/dev/null"_qs, ToolDir() + u"/device.ocx"_qs));
    ASSERT_EQ(::mkfifo(QFile::encodeName(ToolDir() + u"/pipe.ocx"_qs).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(ToolDir() + u"/pipe.ocx"_qs, ToolDir() + u"/pipelink.ocx"_qs));
    // The link is created although its target does not exist, so following it finds no file to
    // list.
    ASSERT_TRUE(QFile::link(ToolDir() + u"/missing"_qs, ToolDir() + u"/dangling.ocx"_qs));

    const auto form = OpenTool();
    EXPECT_EQ(ListedFiles(*form), (QStringList{u"alias.ocx"_qs, u"real.ocx"_qs}));
}

TEST_F(FormMainTest, ListIsMadeOnceAtLoad)
{
    AddToolFile(u"a.ocx"_qs);
    const auto form = OpenTool();
    // Added after loading, so neither the list nor the count in the log may include it.
    AddToolFile(u"b.ocx"_qs);

    form->Command1->click();
    EXPECT_EQ(ListedFiles(*form), QStringList{u"a.ocx"_qs});
    EXPECT_EQ(LogLines(*form).first(), u"共有: 1个控件需要注册"_qs);
    WaitForWineCalls(1);
}

} // namespace
