/*
 * Pins down what the settings module returns for a given file and what reading does to that file.
 * Tables of cases put a file into the temporary folder, read one key and compare both the result
 * and the bytes left behind. Strings and integers differ in an important way: a string without a
 * usable value has its default written back, while an integer read leaves the file alone. The last
 * test goes below the module to the profile reader and its capacity argument.
 */
#include "config/profilefile.h"
#include "inifolder.h"

using namespace Qt::StringLiterals;

namespace {

const QString SetupSection = QStringLiteral("SETUP");
const QString SettingSection = QStringLiteral("SETTING");
const QString Skin = QStringLiteral("SKIN");
const QString DefaultSkin = QStringLiteral("skinh.she");

TEST_F(IniFolder, PathIsBuiltAnewOnEveryCall)
{
    EXPECT_EQ(GetIniPath(), GetAppPath() + QStringLiteral("VivUrireConfig.ini"));
    EXPECT_EQ(GetIniPath(), iniPath());

    SetIniBaseName(QStringLiteral("Other"));
    EXPECT_EQ(GetIniPath(), GetAppPath() + QStringLiteral("Other.ini"));
    // The base name is put back first, so that the next check sees just the change of folder.
    SetIniBaseName(QStringLiteral("VivUrireConfig"));

    const QString sub = m_dir.filePath(QStringLiteral("sub"));
    // The folder is never created: building the path does not depend on its existence, and the
    // missing slash is added.
    SetAppFolderForTesting(sub);
    EXPECT_EQ(GetIniPath(), sub + QStringLiteral("/VivUrireConfig.ini"));
}

// ---- Values that are found: returned as read, the file untouched ---------------------------

struct FoundCase
{
    const char *name;
    QByteArray file;
    QString section;
    QString key;
    // The value after trimming, removal of quotes and cutting, not the text as it stands in the
    // file.
    QString expected;
};

void PrintTo(const FoundCase &c, std::ostream *os)
{
    *os << c.name;
}

class ReadFoundTest : public IniFolder, public ::testing::WithParamInterface<FoundCase>
{
};

// The default differs from each expected value, so a key that is missed cannot pass unnoticed.
// Comparing the bytes shows that a value which was found is not stored again.
TEST_P(ReadFoundTest, ReturnsTheValueAndLeavesTheFile)
{
    const FoundCase &c = GetParam();
    putIni(c.file);
    EXPECT_EQ(ReadIniString(c.section, c.key, DefaultSkin), c.expected);
    EXPECT_EQ(iniBytes(), c.file);
}

const QByteArray x200(200, 'x');
// A value keeps at most 143 bytes, so this is what remains of the 200 above.
const QString x143(143, u'x');

// Names match without regard to case or surrounding blanks, in the file as well as in the
// question. One matching pair of quotes is removed, and before the cut: the quoted 200 characters
// still give 143, not a quote and 142. The cut counts bytes but keeps characters whole. In UTF-8 中
// takes three bytes, so 140 + 3 = 143 just fits, while 142 + 3 = 145 does not and the character is
// dropped. The explicit length 19 carries the zero byte into the file.
INSTANTIATE_TEST_SUITE_P(
    IniFound, ReadFoundTest,
    ::testing::Values(
        FoundCase{"ExactNames", "[SETUP]\nSKIN=a.she\n", SetupSection, Skin, "a.she"},
        FoundCase{"LowerCaseInFile", "[setup]\nskin=a.she\n", SetupSection, Skin, "a.she"},
        FoundCase{"MixedCaseAsked", "[SETUP]\nSKIN=a.she\n", "Setup", "sKiN", "a.she"},
        FoundCase{"BlanksAroundNames", "  [ SETUP ]\t\n\t SKIN \t=a.she\n", " SETUP ", "SKIN ",
                  "a.she"},
        FoundCase{"BlanksAndTabsAroundValue", "[SETUP]\nSKIN= \t a b.she \t \n", SetupSection, Skin,
                  "a b.she"},
        FoundCase{"DoubleQuotesRemoved", "[SETUP]\nSKIN=\" a.she \"\n", SetupSection, Skin,
                  " a.she "},
        FoundCase{"SingleQuotesRemoved", "[SETUP]\nSKIN='a.she'\n", SetupSection, Skin, "a.she"},
        FoundCase{"OnlyOnePairRemoved", "[SETUP]\nSKIN=\"\"a.she\"\"\n", SetupSection, Skin,
                  "\"a.she\""},
        FoundCase{"UnmatchedQuotesKept", "[SETUP]\nSKIN=\"a.she'\n", SetupSection, Skin,
                  "\"a.she'"},
        FoundCase{"LoneQuoteKept", "[SETUP]\nSKIN=\"\n", SetupSection, Skin, "\""},
        FoundCase{"InnerQuotesKept", "[SETUP]\nSKIN=a\"b\"\n", SetupSection, Skin, "a\"b\""},
        FoundCase{"EqualsInValue", "[SETUP]\nSKIN=a=b\n", SetupSection, Skin, "a=b"},
        FoundCase{"CrLfLines", "[SETUP]\r\nSKIN=a.she\r\n", SetupSection, Skin, "a.she"},
        FoundCase{"LastLineWithoutEnding", "[SETUP]\nSKIN=a.she", SetupSection, Skin, "a.she"},
        FoundCase{"Utf8ByteOrderMark", "\xEF\xBB\xBF[SETUP]\nSKIN=a.she\n", SetupSection, Skin,
                  "a.she"},
        FoundCase{"FirstKeyWins", "[SETUP]\nSKIN=first\nskin=second\n", SetupSection, Skin,
                  "first"},
        FoundCase{"CommentsAndForeignLinesSkipped",
                  "; settings\n[SETUP]\n;SKIN=commented\nno equals here\nOTHER=1\nSKIN=a.she\n",
                  SetupSection, Skin, "a.she"},
        FoundCase{"TextAfterBracketIgnored", "[SETUP] ; options\nSKIN=a.she\n", SetupSection, Skin,
                  "a.she"},
        FoundCase{"SectionEndsAtNextHeader", "[SETTING]\nSKIN=wrong\n[SETUP]\nSKIN=a.she\n",
                  SetupSection, Skin, "a.she"},
        FoundCase{"ChineseValue", SystemBytes(u"[SETUP]\nSKIN=皮肤.she\n"_s), SetupSection, Skin,
                  u"皮肤.she"_s},
        FoundCase{"InvalidBytesReplaced",
                  "[SETUP]\nSKIN=a\xFF"
                  "b\n",
                  SetupSection, Skin, u"a\uFFFDb"_s},
        FoundCase{"ReadStopsAtNul", QByteArray("[SETUP]\nSKIN=ab\0cd\n", 19), SetupSection, Skin,
                  "ab"},
        FoundCase{"LongValueCutTo143Bytes", "[SETUP]\nSKIN=" + x200 + "\n", SetupSection, Skin,
                  x143},
        FoundCase{"QuotedLongValueCut", "[SETUP]\nSKIN=\"" + x200 + "\"\n", SetupSection, Skin,
                  x143},
        FoundCase{"CharacterEndingAtByte143Kept",
                  SystemBytes("[SETUP]\nSKIN=" + QString(140, u'x') + u"中中\n"_s), SetupSection,
                  Skin, QString(140, u'x') + u"中"_s},
        FoundCase{"CharacterCrossingByte143Dropped",
                  SystemBytes("[SETUP]\nSKIN=" + QString(142, u'x') + u"中\n"_s), SetupSection,
                  Skin, QString(142, u'x')}),
    CaseName());

// ---- Values that yield nothing: the default is returned and written back ----------------------

struct MissingCase
{
    const char *name;
    // Without a value the folder starts with no settings file, which is different from an empty
    // one.
    std::optional<QByteArray> before;
    QByteArray after;
};

void PrintTo(const MissingCase &c, std::ostream *os)
{
    *os << c.name;
}

class ReadMissingTest : public IniFolder, public ::testing::WithParamInterface<MissingCase>
{
};

// A read is a write here: after it, the file must hold the default exactly where a normal write
// would put it, with the rest unchanged.
TEST_P(ReadMissingTest, WritesTheDefaultBack)
{
    const MissingCase &c = GetParam();
    putIni(c.before);
    EXPECT_EQ(ReadIniString(SetupSection, Skin, DefaultSkin), DefaultSkin);
    EXPECT_EQ(iniBytes(), c.after);
}

// An empty, blank or merely quoted empty value counts as missing, and its line is replaced where
// it stands. A missing key goes after the section's last key, ahead of the blank line that
// follows; in a section without keys it goes directly below the header, so it lands above a
// commented line. Only the first section of a name is searched, so a key in a second [setup] is
// not found. New lines take the line ending the file already uses.
INSTANTIATE_TEST_SUITE_P(
    IniMissing, ReadMissingTest,
    ::testing::Values(
        MissingCase{"NoFile", std::nullopt, "[SETUP]\nSKIN=skinh.she\n"},
        MissingCase{"EmptyFile", "", "[SETUP]\nSKIN=skinh.she\n"},
        MissingCase{"SectionMissing", "[SETTING]\r\nITIMERN= 30\r\n",
                    "[SETTING]\r\nITIMERN= 30\r\n[SETUP]\r\nSKIN=skinh.she\r\n"},
        MissingCase{"KeyMissing", "[SETUP]\nPLAYSND=1\n\n[SETTING]\nITIMERN=5\n",
                    "[SETUP]\nPLAYSND=1\nSKIN=skinh.she\n\n[SETTING]\nITIMERN=5\n"},
        MissingCase{"EmptyValue", "[SETUP]\nSKIN=\n", "[SETUP]\nSKIN=skinh.she\n"},
        MissingCase{"BlankValue", "[SETUP]\nSKIN= \t\n", "[SETUP]\nSKIN=skinh.she\n"},
        MissingCase{"EmptyQuotes", "[SETUP]\nSKIN=\"\"\n", "[SETUP]\nSKIN=skinh.she\n"},
        MissingCase{"KeyBeforeAnySection", "SKIN=a.she\n[SETUP]\n",
                    "SKIN=a.she\n[SETUP]\nSKIN=skinh.she\n"},
        MissingCase{"OnlyInSecondSectionOfThatName", "[SETUP]\nPLAYSND=1\n[setup]\nSKIN=a.she\n",
                    "[SETUP]\nPLAYSND=1\nSKIN=skinh.she\n[setup]\nSKIN=a.she\n"},
        MissingCase{"CommentedOut", "[SETUP]\n;SKIN=a.she\n",
                    "[SETUP]\nSKIN=skinh.she\n;SKIN=a.she\n"},
        MissingCase{"LineWithoutEquals", "[SETUP]\nSKIN\n", "[SETUP]\nSKIN=skinh.she\nSKIN\n"},
        MissingCase{"HeaderWithoutBracket", "[SETUP\nSKIN=a.she\n",
                    "[SETUP\nSKIN=a.she\n[SETUP]\nSKIN=skinh.she\n"}),
    CaseName());

// ---- Integers: the number at the start of the value, narrowed to 16 bits, never written -------

struct IntCase
{
    const char *name;
    std::optional<QByteArray> file;
    // Wider than the result, so that a default which does not fit 16 bits can be passed as well.
    qint32 defaultValue;
    // nullopt stands for a number that does not fit, which is not the same as a missing key: that
    // gives the default.
    std::optional<qint16> expected;
};

void PrintTo(const IntCase &c, std::ostream *os)
{
    *os << c.name;
}

class ReadIntTest : public IniFolder, public ::testing::WithParamInterface<IntCase>
{
};

// The bytes are compared in the cases that yield the default too, since that is where a string
// read would write. With no file to begin with, there must be none afterwards.
TEST_P(ReadIntTest, ReadsTheLeadingNumberAndNeverWrites)
{
    const IntCase &c = GetParam();
    putIni(c.file);
    EXPECT_EQ(ReadIniInt(SettingSection, QStringLiteral("ITIMERN"), c.defaultValue), c.expected);
    EXPECT_EQ(iniBytes(), c.file);
}

// The value is placed directly after the equals sign, so the blanks and quotes under test come
// from the caller.
QByteArray timer(const char *value)
{
    return QByteArray("[SETTING]\nITIMERN=") + value + '\n';
}

// The usual default 7 differs from the numbers in the files, which tells a value that was read
// from a fallback. Text without leading digits gives 0, but an empty value gives the default.
// Numbers outside -32768 to 32767 give nullopt instead of wrapping: 4294967326 is 2^32 + 30 and
// would look like a valid 30 if it were cut to 32 bits. The same range applies to the default, so
// 70000 gives nullopt even without a file.
INSTANTIATE_TEST_SUITE_P(
    IniInt, ReadIntTest,
    ::testing::Values(
        IntCase{"AsWrittenWithLeadingBlank", timer(" 30"), 7, 30},
        IntCase{"Plain", timer("30"), 7, 30}, IntCase{"Negative", timer("-5"), 7, -5},
        IntCase{"PlusSign", timer("+12"), 7, 12}, IntCase{"TrailingText", timer("30ms"), 7, 30},
        IntCase{"FractionDropped", timer("3.9"), 7, 3}, IntCase{"Quoted", timer("\" 42\""), 7, 42},
        IntCase{"LowerCaseNamesAndTabs", "[setting]\n\titimern\t=\t8\n", 7, 8},
        IntCase{"NonNumericIsZero", timer("abc"), 7, 0},
        IntCase{"SignWithoutDigitsIsZero", timer("- 5"), 7, 0},
        IntCase{"EmptyValueGivesDefault", timer(""), 7, 7},
        IntCase{"MissingKeyGivesDefault", "[SETTING]\nIREPLYLIM=5\n", 7, 7},
        IntCase{"MissingSectionGivesDefault", "[SETUP]\nITIMERN=5\n", 7, 7},
        IntCase{"NoFileGivesDefault", std::nullopt, 30, 30},
        IntCase{"LargestInt16", timer("32767"), 7, 32767},
        IntCase{"SmallestInt16", timer("-32768"), 7, -32768},
        IntCase{"JustAboveInt16", timer("32768"), 7, std::nullopt},
        IntCase{"JustBelowInt16", timer("-32769"), 7, std::nullopt},
        IntCase{"PingLimitTooLarge", timer("40000"), 5, std::nullopt},
        IntCase{"WouldWrapTo30In32Bits", timer("4294967326"), 7, std::nullopt},
        IntCase{"ManyDigits", timer("123456789012345678901234567890"), 7, std::nullopt},
        IntCase{"ManyDigitsNegative", timer("-123456789012345678901234567890"), 7, std::nullopt},
        IntCase{"DefaultOutsideInt16", std::nullopt, 70000, std::nullopt}),
    CaseName());

// ---- The profile reader's own buffer: the default is cut like a value -------------------------

TEST_F(IniFolder, CapacityCutsValuesAndDefaults)
{
    putIni("[SETUP]\nSKIN=abcdef\n");
    const ProfileFile file(iniPath());
    EXPECT_EQ(file.readString(SetupSection, Skin, QString(), 4), "abc");
    EXPECT_EQ(file.readString(SetupSection, QStringLiteral("NONE"), QStringLiteral("xyz1"), 4),
              "xyz");
    EXPECT_EQ(file.readString(SetupSection, Skin, QString(), 1), QString());
    EXPECT_EQ(file.readString(SetupSection, Skin, QString(), 0), QString());
}

} // namespace
