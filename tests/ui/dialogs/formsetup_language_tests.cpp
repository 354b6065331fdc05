/*
 * Checks how the setup dialog shows the LANGUAGE line of the settings file and when it rewrites
 * it. Each case writes a file, opens the dialog, picks an entry, saves and compares the line found
 * afterwards; opening alone must leave the file byte for byte as it was.
 */
#include "config/languagesetting.h"
#include "config/settings.h"
#include "ui/dialogs/formsetup.h"

#include <QComboBox>
#include <QPushButton>
#include <gtest/gtest.h>

#include "namedchild.h"
#include "programfolder.h"

namespace {

// Ends inside [SETUP], so a LANGUAGE line appended by a case belongs to that section.
const QByteArray startFile = "[SETUP]\n"
                             "SKIN=skinh.she\n";

struct LanguageCase
{
    const char *stored;  // the [SETUP] section's LANGUAGE line, or empty for none
    int shownIndex;      // the entry the dialog shows: 0 auto, 1 中文, 2 English
    int chosenIndex;     // the entry chosen before the save
    const char *written; // the LANGUAGE line after the save, or empty for none
};

class FormSetupLanguageTest : public ::testing::TestWithParam<LanguageCase>
{
protected:
    ProgramFolder folder;
    MonitorSettings running{30, 5, 5, 1, 10000, {}};
};

TEST_P(FormSetupLanguageTest, ShowsTheStoredChoiceAndWritesOnlyAChange)
{
    const LanguageCase &c = GetParam();
    QByteArray file = startFile;
    if (*c.stored)
        file += QByteArray(c.stored) + '\n';
    ASSERT_TRUE(folder.Write(QStringLiteral("VivUrireConfig.ini"), file));
    FormSetup dialog(running);
    auto *combo = Named<QComboBox>(dialog, "ComboLanguage");
    EXPECT_EQ(combo->currentIndex(), c.shownIndex);
    // Opening the dialog writes nothing.
    EXPECT_EQ(folder.IniBytes(), file);

    combo->setCurrentIndex(c.chosenIndex);
    Named<QPushButton>(dialog, "CmdSave")->click();
    const QByteArray saved = folder.IniBytes();
    const qsizetype at = saved.indexOf("LANGUAGE=");
    // Cuts out the line without its line break. No match gives an empty array, which equals a
    // case's empty `written`.
    const QByteArray line = at < 0 ? QByteArray() : saved.mid(at, saved.indexOf('\n', at) - at);
    EXPECT_EQ(line, QByteArray(c.written));
    // Guards against a second LANGUAGE line being added beside the old one.
    EXPECT_EQ(saved.count("LANGUAGE="), *c.written ? 1 : 0);
}

// The pairs cover no change and change. "EN" is shown as English, so case does not matter in
// reading, and choosing entry 1 then replaces it with "zh_CN". With no line stored and auto kept,
// none is written.
INSTANTIATE_TEST_SUITE_P(Cases, FormSetupLanguageTest,
                         ::testing::Values(LanguageCase{"", 0, 0, ""},
                                           LanguageCase{"", 0, 2, "LANGUAGE=en"},
                                           LanguageCase{"LANGUAGE=en", 2, 2, "LANGUAGE=en"},
                                           LanguageCase{"LANGUAGE=EN", 2, 1, "LANGUAGE=zh_CN"},
                                           LanguageCase{"LANGUAGE=zh_CN", 1, 0, "LANGUAGE=auto"},
                                           // An unknown value reads as auto and stays.
                                           LanguageCase{"LANGUAGE=fr", 0, 0, "LANGUAGE=fr"}));

TEST(FormSetupLanguageTooltip, SaysTheChoiceAppliesAtTheNextStart)
{
    ProgramFolder folder;
    // Default settings are enough here, since the tooltip does not depend on them.
    MonitorSettings running;
    FormSetup dialog(running);
    EXPECT_TRUE(Named<QComboBox>(dialog, "ComboLanguage")
                    ->toolTip()
                    .startsWith(QStringLiteral("下次启动时生效")));
}

} // namespace
