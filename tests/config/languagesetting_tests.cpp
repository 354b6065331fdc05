/*
 * Checks ChooseLanguage against a table in which each row gives a setting, three locale values and
 * the language they must lead to. One test walks the table and passes the locale values as plain
 * arguments, so it never has to change the process's environment.
 */
#include "config/languagesetting.h"

#include <gtest/gtest.h>

namespace {

struct LanguageCase
{
    // The locale fields stand in order of precedence: with lcAll "C" and lang "en_US.UTF-8" the
    // answer is Chinese, because lcAll decides first.
    const char *setting, *lcAll, *lcMessages, *lang;
    ProgramLanguage expected;
};

constexpr auto En = ProgramLanguage::English;
constexpr auto Zh = ProgramLanguage::Chinese;

// English needs the language code to be exactly "en": "en@quot" counts, but "eng_XX" falls to
// Chinese.
const LanguageCase Cases[] = {
    // auto (or nothing) follows the first locale variable that is set.
    {"auto", "", "", "en_US.UTF-8", En},
    {"", "", "", "en_GB.UTF-8", En},
    {"auto", "", "", "en", En},
    {"auto", "", "", "en@quot", En},
    {"auto", "", "", "zh_CN.UTF-8", Zh},
    {"auto", "", "", "C.UTF-8", Zh},
    {"auto", "", "", "C", Zh},
    {"auto", "", "", "POSIX", Zh},
    {"auto", "", "", "de_DE.UTF-8", Zh},
    {"auto", "", "", "", Zh},
    {"auto", "C", "", "en_US.UTF-8", Zh},
    {"auto", "", "en_US.UTF-8", "zh_CN.UTF-8", En},
    {"auto", "zh_CN.UTF-8", "en_US.UTF-8", "en_US.UTF-8", Zh},
    {"auto", "", "", "eng_XX", Zh},
    // An explicit choice holds under any locale.
    {"en", "", "", "zh_CN.UTF-8", En},
    {" EN ", "C", "", "", En},
    {"zh_CN", "", "", "en_US.UTF-8", Zh},
    {"zh_cn", "en_US.UTF-8", "", "", Zh},
    // An unknown value reads as auto.
    {"fr", "", "", "en_US.UTF-8", En},
    {"fr", "", "", "C.UTF-8", Zh},
};

TEST(LanguageSettingTest, ChoosesFromTheSettingThenTheLocale)
{
    for (const LanguageCase &c : Cases) {
        SCOPED_TRACE(std::string(c.setting) + " / " + c.lcAll + " / " + c.lcMessages + " / "
                     + c.lang);
        EXPECT_EQ(ChooseLanguage(QString::fromLatin1(c.setting), QString::fromLatin1(c.lcAll),
                                 QString::fromLatin1(c.lcMessages), QString::fromLatin1(c.lang)),
                  c.expected);
    }
}

} // namespace
