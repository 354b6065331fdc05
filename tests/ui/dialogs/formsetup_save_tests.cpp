/*
 * Drives the settings dialog through its save button and checks how far a save gets before bad
 * input stops it. Each case types four numbers, clears the sound box and names another skin, then
 * compares three results with what it expects: the bytes of the settings file, the running
 * settings and the error box. The expectations show a save in two stages: the lines are written
 * first, and the running values are set afterwards, one by one. A failure can therefore leave a
 * changed file beside running settings that are untouched or partly updated.
 */
#include "config/settings.h"
#include "ui/dialogs/formsetup.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <ostream>

#include "namedchild.h"
#include "programfolder.h"

namespace {

// The settings file the dialog starts from; every value differs from what the cases type.
const QByteArray startFile = "[SETTING]\n"
                             "ITIMERN= 30\n"
                             "IREPLYLIM= 5\n"
                             "IPINGLIM= 5\n"
                             "[SETUP]\n"
                             "PLAYSND=1\n"
                             "SKIN=skinh.she\n"
                             "ITIMEOUT=10000\n";

// The values typed in every case but those a case sets itself: the sound box is cleared
// and another skin named, so that each written key shows in the file.
struct SaveCase
{
    const char *name;
    const char *timerN;
    const char *replyLim;
    const char *pingLim;
    const char *timeOut;
    // Empty: the save goes through. Otherwise the start of the error box's text.
    const char *failure;
    // The lines of the file that change, key → new line.
    std::map<std::string, std::string> written;
    // What the settings object must hold after the click, in the order interval, reply limit, ping
    // limit, sound, time-out. The test compares these five and leaves the last member, given as {}
    // in the cases, unchecked.
    MonitorSettings running;
};

// GoogleTest finds this overload by the argument's type and uses it wherever it prints the
// parameter.
void PrintTo(const SaveCase &c, std::ostream *os)
{
    *os << c.name;
}

// Mirrors the numbers in startFile, so file and running settings agree before the save. It also
// serves as the expected result of the cases that fail before a running value is set.
const MonitorSettings startValues{30, 5, 5, 1, 10000, {}};

// Builds the map for a save that writes every key. The arguments are whole lines rather than bare
// values, because the number format is part of what is checked: "ITIMERN= 12" has a blank where
// "IREPLYLIM=-3" has its sign. The sound and skin lines are fixed, since the test body sets those
// two controls alike for every case.
const std::map<std::string, std::string> allSix(const char *timerN, const char *replyLim,
                                                const char *pingLim, const char *timeOut)
{
    return {{"ITIMERN", timerN},      {"IREPLYLIM", replyLim}, {"IPINGLIM", pingLim},
            {"PLAYSND", "PLAYSND=0"}, {"SKIN", "SKIN=b.she"},  {"ITIMEOUT", timeOut}};
}

// The file after the save: the start file with the written keys' lines replaced.
QByteArray expectedFile(const std::map<std::string, std::string> &written)
{
    // Splitting keeps the empty piece after the last newline, so joining the lines again restores
    // the file's final line break.
    QByteArrayList lines = startFile.split('\n');
    for (QByteArray &line : lines) {
        // Section headers and the empty last piece contain no '=' and match no key in the map, so
        // they pass through unchanged. For "SKIN=skinh.she" the key is "SKIN", and the whole line
        // is swapped for "SKIN=b.she".
        const QByteArray key = line.left(line.indexOf('='));
        if (const auto found = written.find(key.toStdString()); found != written.end())
            line = QByteArray::fromStdString(found->second);
    }
    return lines.join('\n');
}

class FormSetupSaveTest : public ::testing::TestWithParam<SaveCase>
{
protected:
    void SetUp() override
    {
        // The file has to be in place before the dialog is built and shown. If writing fails, the
        // assertion leaves SetUp early, GoogleTest skips the test body, and TearDown still runs
        // with an empty optional, for which reset() does nothing.
        ASSERT_TRUE(folder.Write(QStringLiteral("VivUrireConfig.ini"), startFile));
        dialog.emplace(running);
        dialog->showModal();
    }

    void TearDown() override
    {
        dialog.reset();
        // The application object outlives each case, so a style sheet left on it would carry over
        // into the next one.
        qApp->setStyleSheet(QString());
    }

    void type(const char *field, const char *text)
    {
        Named<QLineEdit>(*dialog, field)->setText(QString::fromUtf8(text));
    }

    ProgramFolder folder;
    // Handed to the dialog in SetUp and read again after the click, which is how the test sees
    // what the save applied. It is declared before the dialog and so outlives it.
    MonitorSettings running = startValues;
    std::optional<FormSetup> dialog;
};

TEST_P(FormSetupSaveTest, WritesAndAppliesUpToTheFirstFailure)
{
    const SaveCase &c = GetParam();
    type("TextTimerN", c.timerN);
    type("TextReplyLim", c.replyLim);
    type("TextPingLim", c.pingLim);
    type("TextTimeOut", c.timeOut);
    Named<QCheckBox>(*dialog, "CheckSnd")->setChecked(false);
    Named<QComboBox>(*dialog, "ComboSkin")->setEditText(QStringLiteral("b.she"));

    // The click runs the save before it returns, and an error box does not hold it up: the box is
    // still open when the checks below look for it among the dialog's children.
    Named<QPushButton>(*dialog, "CmdSave")->click();

    // Compares the whole file, so a change to a line outside the expected keys fails as well.
    EXPECT_EQ(folder.IniBytes(), expectedFile(c.written));
    EXPECT_EQ(running.iTimerN, c.running.iTimerN);
    EXPECT_EQ(running.iReplyLim, c.running.iReplyLim);
    EXPECT_EQ(running.iPingLim, c.running.iPingLim);
    EXPECT_EQ(running.bPlaySnd, c.running.bPlaySnd);
    EXPECT_EQ(running.iTimeOut, c.running.iTimeOut);

    auto *box = dialog->findChild<QMessageBox *>();
    if (*c.failure == '\0') {
        EXPECT_EQ(box, nullptr);
        EXPECT_FALSE(dialog->isVisible()) << "a save that goes through hides the dialog";
        return;
    }
    // A fatal check, because the lines below dereference the pointer.
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->windowTitle(), QStringLiteral("保存配置文件失败！"));
    EXPECT_EQ(box->icon(), QMessageBox::Critical);
    EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
    // Only the start of the text is fixed by the case; the rest may vary, so the full text is
    // printed on a mismatch.
    EXPECT_TRUE(box->text().startsWith(QString::fromUtf8(c.failure))) << box->text().toStdString();
    EXPECT_TRUE(dialog->isVisible()) << "the dialog stays open with what was typed";
    EXPECT_EQ(Named<QLineEdit>(*dialog, "TextPingLim")->text(), QString::fromUtf8(c.pingLim));
}

// The failing cases trace the order of the save. A bad interval leaves the file as it was; a bad
// reply limit comes after ITIMERN has been written; a bad ping limit after IREPLYLIM too. Numbers
// too large for 16 bits still reach the file and fail only when applied: with 40000 as ping limit
// all six lines are written, interval and reply limit become 12 and 7, and ping limit, sound and
// time-out keep 5, 1 and 10000.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormSetupSaveTest,
    ::testing::Values(
        SaveCase{"AllValid",
                 "12",
                 "7",
                 "8",
                 "2500",
                 "",
                 allSix("ITIMERN= 12", "IREPLYLIM= 7", "IPINGLIM= 8", "ITIMEOUT=2500"),
                 {12, 7, 8, 0, 2500, {}}},
        // The file gets the whole number, the running interval keeps its fraction.
        SaveCase{"FractionsRoundHalvesToEven",
                 "2.5",
                 "3.5",
                 "4.5",
                 "6.5",
                 "",
                 allSix("ITIMERN= 2", "IREPLYLIM= 4", "IPINGLIM= 4", "ITIMEOUT=6.5"),
                 {2.5, 3.5, 4, 0, 6, {}}},
        SaveCase{"BlanksAroundNumbersAndNegatives",
                 " 9 ",
                 "-3",
                 "0",
                 "-1",
                 "",
                 allSix("ITIMERN= 9", "IREPLYLIM=-3", "IPINGLIM= 0", "ITIMEOUT=-1"),
                 {9, -3, 0, 0, -1, {}}},
        // The time-out is stored as typed; its running value is the leading number.
        SaveCase{"TimeOutLettersStoredAsTyped",
                 "30",
                 "5",
                 "5",
                 "abc",
                 "",
                 allSix("ITIMERN= 30", "IREPLYLIM= 5", "IPINGLIM= 5", "ITIMEOUT=abc"),
                 {30, 5, 5, 0, 0, {}}},
        SaveCase{"TimeOutLeadingNumber",
                 "30",
                 "5",
                 "5",
                 "800ms",
                 "",
                 allSix("ITIMERN= 30", "IREPLYLIM= 5", "IPINGLIM= 5", "ITIMEOUT=800ms"),
                 {30, 5, 5, 0, 800, {}}},
        SaveCase{"TimerNNotANumber", "2,5", "7", "8", "2500", "类型不匹配", {}, startValues},
        SaveCase{"TimerNEmpty", "", "7", "8", "2500", "类型不匹配", {}, startValues},
        SaveCase{"TimerNBeyond32Bits", "2147483648", "7", "8", "2500", "溢出", {}, startValues},
        SaveCase{"ReplyLimNotANumber",
                 "12",
                 "x",
                 "8",
                 "2500",
                 "类型不匹配",
                 {{"ITIMERN", "ITIMERN= 12"}},
                 startValues},
        SaveCase{"PingLimNotANumber",
                 "12",
                 "7",
                 "12ab",
                 "2500",
                 "类型不匹配",
                 {{"ITIMERN", "ITIMERN= 12"}, {"IREPLYLIM", "IREPLYLIM= 7"}},
                 startValues},
        SaveCase{"PingLimBeyond16Bits",
                 "12",
                 "7",
                 "40000",
                 "2500",
                 "溢出",
                 allSix("ITIMERN= 12", "IREPLYLIM= 7", "IPINGLIM= 40000", "ITIMEOUT=2500"),
                 {12, 7, 5, 1, 10000, {}}},
        SaveCase{"TimeOutBeyond16Bits",
                 "12",
                 "7",
                 "8",
                 "99999",
                 "溢出",
                 allSix("ITIMERN= 12", "IREPLYLIM= 7", "IPINGLIM= 8", "ITIMEOUT=99999"),
                 {12, 7, 8, 0, 10000, {}}}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
