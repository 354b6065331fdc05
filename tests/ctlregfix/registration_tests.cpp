/*
 * Checks what a click on Command1 does: copy the listed controls into the prefix's system folder,
 * start wine once for each and log the steps. A test fills the tool folder, opens the window,
 * clicks, then compares the log, the copied bytes and the calls recorded by the fake wine. The log
 * and the copies are complete when click() returns, but the wine starts are detached, so their
 * records must be waited for. Failures in one step leave the log unchanged and do not stop the
 * pass.
 */
#include "controlcopy.h"
#include "formmain.h"
#include "toolfolder.h"
#include "toolsetup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

#include <functional>

namespace {

const QString kAdministratorNote = u"WIN7 系统必须以管理员权限运行本程序"_qs;

// The log of one pass over names, the tool lying in toolFolder (with its trailing '/').
QStringList ExpectedLog(const QStringList &names, const QString &toolFolder)
{
    // One heading, four lines for each name and one closing line: 4n + 2 lines, so 2 without
    // controls, 6 for one and 14 for three.
    QStringList lines{u"共有: "_qs + QString::number(names.size()) + u"个控件需要注册"_qs};
    for (const QString &name : names) {
        lines << u"复制文件到系统目录:"_qs + name << u"原路径:"_qs + toolFolder + name
              << u"目标路径:C:\\WINDOWS\\system32\\"_qs + name << u"开始注册:regsvr32 "_qs + name;
    }
    lines << u"控件注册完成!"_qs;
    return lines;
}

// The arguments wine receives after its own program name, in the order the fake wine records them.
QStringList RegistrationArguments(const QString &file)
{
    return {u"regsvr32"_qs, file, u"/s"_qs};
}

// Leaves out the working folder and prefix, so that calls can be compared by arguments alone. The
// order of the calls is kept.
QList<QStringList> ArgumentsOf(const QList<WineCall> &calls)
{
    QList<QStringList> arguments;
    for (const WineCall &call : calls)
        arguments.append(call.arguments);
    return arguments;
}

class RegistrationTest : public ToolSetup
{
};

struct LogCase
{
    const char *name;
    QStringList controls;
};

// GoogleTest finds this overload by argument lookup and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const LogCase &c, std::ostream *os)
{
    *os << c.name;
}

class RegistrationLogTest : public ToolSetup, public ::testing::WithParamInterface<LogCase>
{
};

TEST_P(RegistrationLogTest, LogsEveryStepAndSelectsTheNewestLine)
{
    for (const QString &name : GetParam().controls)
        AddToolFile(name);
    const auto form = OpenTool();
    // The spy is attached after loading and before the click, so it sees the selection changes of
    // this pass alone.
    QSignalSpy selected(form->LstLog, &QListWidget::currentRowChanged);

    form->Command1->click();

    const QStringList expected = ExpectedLog(GetParam().controls, ToolDir() + u'/');
    EXPECT_EQ(LogLines(*form), expected);
    // One change for each line, with rows 0, 1, 2 and so on, shows that every line was selected as
    // it was appended. Selecting just the last line at the end would give a single signal. The
    // size is asserted first because the loop below relies on it.
    ASSERT_EQ(selected.size(), expected.size());
    for (qsizetype row = 0; row < selected.size(); ++row)
        EXPECT_EQ(selected[row].first().toInt(), row);
    EXPECT_EQ(form->LstLog->currentItem()->isSelected(), true);
    EXPECT_EQ(StateText(*form), kAdministratorNote);
    EXPECT_EQ(WaitForWineCalls(GetParam().controls.size()).size(), GetParam().controls.size());
}

INSTANTIATE_TEST_SUITE_P(
    Folders, RegistrationLogTest,
    ::testing::Values(LogCase{"NoControl", {}}, LogCase{"OneControl", {u"a.ocx"_qs}},
                      LogCase{"ThreeControls", {u"a.ocx"_qs, u"b.ocx"_qs, u"c.ocx"_qs}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(RegistrationTest, CopiesOverwritingAndRegistersEachControlInThePrefix)
{
    AddToolFile(u"a.ocx"_qs, "new a");
    AddToolFile(u"B.OCX"_qs, "new B");
    AddToolFile(u"c.txt"_qs, "not a control");
    // An older file under the same name must be replaced by the copy, not kept.
    QFile old(System32Dir() + u"/B.OCX"_qs);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old B");
    old.close();
    const auto form = OpenTool();

    form->Command1->click();

    EXPECT_EQ(LogLines(*form), ExpectedLog({u"a.ocx"_qs, u"B.OCX"_qs}, ToolDir() + u'/'));
    EXPECT_EQ(ReadWholeFile(System32Dir() + u"/a.ocx"_qs), QByteArray("new a"));
    EXPECT_EQ(ReadWholeFile(System32Dir() + u"/B.OCX"_qs), QByteArray("new B"));
    EXPECT_FALSE(QFileInfo::exists(System32Dir() + u"/c.txt"_qs));
    const QList<WineCall> calls = WaitForWineCalls(2);
    // Recorded calls come sorted by arguments, not by start. The comparison is case-sensitive, so
    // B.OCX precedes a.ocx here although the log has a.ocx first.
    EXPECT_EQ(ArgumentsOf(calls), (QList<QStringList>{RegistrationArguments(u"B.OCX"_qs),
                                                      RegistrationArguments(u"a.ocx"_qs)}));
    for (const WineCall &call : calls) {
        // The fake wine reports its folder with links resolved, so the expected path has to be
        // canonical too.
        EXPECT_EQ(call.workingFolder, QFileInfo(System32Dir()).canonicalFilePath());
        EXPECT_EQ(call.prefix, PrefixDir());
    }
}

// The window keeps handling its events while the controls are copied.
TEST_F(RegistrationTest, EventsRunWhileAControlIsCopied)
{
    AddToolFile(u"a.ocx"_qs, "new a");
    const auto form = OpenTool();
    int ticks = 0;
    QTimer ticker;
    // With interval 0 the timer fires whenever events are processed. The test runs no event loop
    // of its own between start and stop, so any tick must come from inside click().
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start();

    form->Command1->click();
    ticker.stop();

    EXPECT_GT(ticks, 0);
    EXPECT_EQ(ReadWholeFile(System32Dir() + u"/a.ocx"_qs), QByteArray("new a"));
    EXPECT_TRUE(form->Command1->isEnabled());
    WaitForWineCalls(1);
}

TEST_F(RegistrationTest, EachPassAppendsAFullLogAndRegistersAgain)
{
    AddToolFile(u"a.ocx"_qs);
    AddToolFile(u"B.OCX"_qs);
    const auto form = OpenTool();

    form->Command1->click();
    // The records of the first pass stay in the calls folder. The later wait is therefore for 4
    // calls, two from each pass.
    WaitForWineCalls(2);
    form->Command1->click();

    const QStringList onePass = ExpectedLog({u"a.ocx"_qs, u"B.OCX"_qs}, ToolDir() + u'/');
    EXPECT_EQ(LogLines(*form), onePass + onePass);
    EXPECT_EQ(form->LstLog->currentRow(), form->LstLog->count() - 1);
    EXPECT_EQ(ArgumentsOf(WaitForWineCalls(4)),
              (QList<QStringList>{
                  RegistrationArguments(u"B.OCX"_qs), RegistrationArguments(u"B.OCX"_qs),
                  RegistrationArguments(u"a.ocx"_qs), RegistrationArguments(u"a.ocx"_qs)}));
}

TEST_F(RegistrationTest, ControlGoesToTheFolderOfItsMachineType)
{
    // The folder depends on both the machine and the prefix: 0x014c goes to Wow64Dir() only where
    // that folder exists. A 64-bit image, a file that is no PE image and any control in a 32-bit
    // prefix go to System32Dir().
    const struct
    {
        const char *name;
        bool prefix64;
        QByteArray image;
        bool inWow64;
    } cases[] = {
        {"x86.ocx", true, PeImage(0x014c), true},
        {"x64.ocx", true, PeImage(0x8664), false},
        {"notpe.ocx", true, QByteArray(0x200, 'x'), false},
        {"x86in32.ocx", false, PeImage(0x014c), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QDir windows(PrefixDir() + u"/drive_c/windows"_qs);
        // All cases share one fixture, so folders are rebuilt for each. Removing a folder that
        // does not exist counts as success, which the first case and the 32-bit one need.
        ASSERT_TRUE(QDir(Wow64Dir()).removeRecursively());
        ASSERT_TRUE(QDir(System32Dir()).removeRecursively());
        ASSERT_TRUE(windows.mkpath(u"system32"_qs));
        if (c.prefix64)
            AddWow64Folder();
        ASSERT_TRUE(QDir(ToolDir()).removeRecursively() && QDir().mkpath(ToolDir()));
        // Without this, a record from the previous case would satisfy the wait for one call and be
        // checked in place of the new one.
        QDir(ScratchDir() + u"/calls"_qs).removeRecursively();
        QDir().mkpath(ScratchDir() + u"/calls"_qs);
        const QString name = QString::fromUtf8(c.name);
        AddToolFile(name, c.image);
        const auto form = OpenTool();

        form->Command1->click();

        const QString expected = c.inWow64 ? Wow64Dir() : System32Dir();
        const QString other = c.inWow64 ? System32Dir() : Wow64Dir();
        EXPECT_EQ(ReadWholeFile(expected + u'/' + name), c.image);
        EXPECT_FALSE(QFileInfo::exists(other + u'/' + name));
        // The log names system32 as the target even when the file went to Wow64Dir().
        EXPECT_EQ(LogLines(*form), ExpectedLog({name}, ToolDir() + u'/'));
        const QList<WineCall> calls = WaitForWineCalls(1);
        // Asserted, not just expected, because calls[0] is read next.
        ASSERT_EQ(calls.size(), 1);
        EXPECT_EQ(calls[0].workingFolder, QFileInfo(expected).canonicalFilePath());
    }
}

TEST_F(RegistrationTest, AwkwardNamesAreCopiedAndReachWineAsOneArgumentEach)
{
    // Blanks, quotes, shell syntax, a leading dash and non-ASCII letters must all pass unchanged.
    // The last two names differ only in case and need a file system that keeps them apart.
    const QStringList names = {
        u"with blank.ocx"_qs,
        u"quote\"and'apostrophe.ocx"_qs,
        u"$(touch pwned).ocx"_qs,
        u"semi;colon.ocx"_qs,
        u"-leading dash.ocx"_qs,
        u"中文控件.ocx"_qs,
        u"A.OCX"_qs,
        u"a.ocx"_qs,
    };
    // Each file holds its own name, so a copy that ends up under another name is noticed, such as
    // a.ocx overwriting A.OCX.
    for (const QString &name : names)
        AddToolFile(name, name.toUtf8());
    const auto form = OpenTool();
    ASSERT_EQ(ListedFiles(*form).size(), names.size());

    form->Command1->click();

    QList<QStringList> expected;
    for (const QString &name : names) {
        EXPECT_EQ(ReadWholeFile(System32Dir() + u'/' + name), name.toUtf8());
        // A leading '-' would be read as a switch; ".\" names the same file.
        expected.append(RegistrationArguments(name.startsWith(u'-') ? u".\\"_qs + name : name));
        EXPECT_TRUE(LogLines(*form).contains(u"开始注册:regsvr32 "_qs + name));
    }
    // Brings the expectation into the order RecordedWineCalls uses, which also compares the
    // argument lists.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ArgumentsOf(WaitForWineCalls(names.size())), expected);
    // A shell expanding the name $(touch pwned).ocx would leave this file in its working folder.
    // Both likely folders are checked.
    EXPECT_FALSE(QFileInfo::exists(System32Dir() + u"/pwned"_qs));
    EXPECT_FALSE(QFileInfo::exists(ToolDir() + u"/pwned"_qs));
}

// Each case breaks the first of two controls (a.ocx) in its own way; the pass goes on.
struct BrokenCase
{
    const char *name;
    // Runs after OpenTool, so a.ocx is already in the list when its source or target is changed.
    // It receives the full path of the source and the system folder.
    std::function<void(const QString &source, const QString &systemFolder)> breakAfterLoad;
    // What the first target holds after the pass (nothing: no readable file there).
    std::optional<QByteArray> firstTarget;
    // False just switches off the check of b.ocx; it does not demand that the file be absent.
    bool secondIsCopied;
};

void PrintTo(const BrokenCase &c, std::ostream *os)
{
    *os << c.name;
}

class BrokenStepTest : public ToolSetup, public ::testing::WithParamInterface<BrokenCase>
{
};

TEST_P(BrokenStepTest, PassGoesOnWithTheNextStep)
{
    AddToolFile(u"a.ocx"_qs, "new a");
    AddToolFile(u"b.ocx"_qs, "new b");
    const auto form = OpenTool();
    GetParam().breakAfterLoad(ToolDir() + u"/a.ocx"_qs, System32Dir());

    form->Command1->click();

    // The log is the same as for a pass without failures, and both registrations are still
    // started, even for a control that was not copied.
    EXPECT_EQ(LogLines(*form), ExpectedLog({u"a.ocx"_qs, u"b.ocx"_qs}, ToolDir() + u'/'));
    EXPECT_EQ(ReadWholeFile(System32Dir() + u"/a.ocx"_qs), GetParam().firstTarget);
    if (GetParam().secondIsCopied) {
        EXPECT_EQ(ReadWholeFile(System32Dir() + u"/b.ocx"_qs), QByteArray("new b"));
    }
    EXPECT_EQ(ArgumentsOf(WaitForWineCalls(2)),
              (QList<QStringList>{RegistrationArguments(u"a.ocx"_qs),
                                  RegistrationArguments(u"b.ocx"_qs)}));
}

// A helper returning void, as ASSERT_TRUE requires. The file is flushed and closed when the QFile
// goes out of scope.
void WriteOld(const QString &path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("old a");
}

INSTANTIATE_TEST_SUITE_P(
    Failures, BrokenStepTest,
    ::testing::Values(BrokenCase{"SourceGoneAfterListing",
                                 [](const QString &source, const QString &) {
                                     ASSERT_TRUE(QFile::remove(source));
                                 },
                                 std::nullopt, true},
                      // Reading a process's own memory at offset 0 fails, for root too.
                      BrokenCase{"SourceReadFailsAndOldTargetStays",
                                 [](const QString &source, const QString &systemFolder) {
                                     WriteOld(systemFolder + u"/a.ocx"_qs);
                                     // The source has to be removed first, since QFile::link does
                                     // not replace an existing file.
                                     ASSERT_TRUE(QFile::remove(source));
                                     ASSERT_TRUE(QFile::link(u"/proc/self/mem"_qs, source));
                                 },
                                 QByteArray("old a"), true},
                      // Made a link to a device after the listing: /dev/null reads as
                      // empty, /dev/zero would never end.
                      BrokenCase{"SourceBecomesALinkToADevice",
                                 [](const QString &source, const QString &) {
                                     ASSERT_TRUE(QFile::remove(source));
                                     ASSERT_TRUE(QFile::link(u"/dev/null"_qs, source));
                                 },
                                 std::nullopt, true},
                      // No control is that large (a sparse file: nothing is written).
                      BrokenCase{"SourceLargerThanTheLimit",
                                 [](const QString &source, const QString &) {
                                     // One byte above the limit, the smallest size that must be
                                     // refused.
                                     ASSERT_TRUE(QFile::resize(source, MaxControlBytes + 1));
                                 },
                                 std::nullopt, true},
                      BrokenCase{"TargetIsAFolder",
                                 [](const QString &, const QString &systemFolder) {
                                     // The subfolder keeps a.ocx from being empty, so it cannot
                                     // simply be replaced by a file. Reading a folder as a file
                                     // fails, hence no content is expected.
                                     ASSERT_TRUE(QDir(systemFolder).mkpath(u"a.ocx/inside"_qs));
                                 },
                                 std::nullopt, true},
                      // Nobody, root included, can create files in /proc.
                      BrokenCase{"SystemFolderCannotBeWritten",
                                 [](const QString &, const QString &systemFolder) {
                                     ASSERT_TRUE(QDir(systemFolder).removeRecursively());
                                     ASSERT_TRUE(
                                         QFile::link(u"/proc/self/fdinfo"_qs, systemFolder));
                                 },
                                 std::nullopt, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(RegistrationTest, MissingPrefixIsNamedOnceAndNothingIsStarted)
{
    AddToolFile(u"a.ocx"_qs);
    const QString missing = ScratchDir() + u"/no-such-prefix"_qs;
    // Replaces the prefix set by SetUp; TearDown puts back the value from before the test.
    qputenv("WINEPREFIX", QFile::encodeName(missing));
    const auto form = OpenTool();

    form->Command1->click();

    EXPECT_EQ(LogLines(*form), ExpectedLog({u"a.ocx"_qs}, ToolDir() + u'/'));
    EXPECT_EQ(StateText(*form), u"未找到Wine前缀:"_qs + missing);
    EXPECT_FALSE(QFileInfo::exists(missing)) << "wine would have made a prefix there";

    // With the prefix back, the next pass registers: one start in all, the note restored.
    qputenv("WINEPREFIX", QFile::encodeName(PrefixDir()));
    form->Command1->click();
    EXPECT_EQ(WaitForWineCalls(1).size(), 1);
    EXPECT_EQ(StateText(*form), kAdministratorNote);
    // Only the number of lines is compared, so the empty folder does not matter: two passes of 6
    // lines make 12.
    EXPECT_EQ(LogLines(*form).size(), 2 * ExpectedLog({u"a.ocx"_qs}, QString()).size());
}

TEST_F(RegistrationTest, MissingWineIsNamedAndTheControlsAreStillCopied)
{
    AddToolFile(u"a.ocx"_qs, "new a");
    const QString emptyBin = ScratchDir() + u"/emptybin"_qs;
    ASSERT_TRUE(QDir().mkpath(emptyBin));
    // The whole PATH is replaced, which hides the fake wine as well as one installed on the
    // machine.
    qputenv("PATH", QFile::encodeName(emptyBin));
    const auto form = OpenTool();

    form->Command1->click();

    EXPECT_EQ(LogLines(*form), ExpectedLog({u"a.ocx"_qs}, ToolDir() + u'/'));
    EXPECT_EQ(ReadWholeFile(System32Dir() + u"/a.ocx"_qs), QByteArray("new a"));
    EXPECT_EQ(StateText(*form), u"未找到wine程序,控件未能注册"_qs);
}

} // namespace
