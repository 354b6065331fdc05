#include "table/numerictext.h"

#include <gtest/gtest.h>

#include "namedcases.h"

#include <cmath>
#include <limits>
#include <ostream>

namespace {

using namedcases::PrintTo;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Builds texts too long to write as literals. Their lengths are chosen around the largest double,
// about 1.8e308: 300 digits still fit, while a whole number of 400 digits does not.
QString digits(int count, char digit)
{
    return QString(count, QLatin1Char(digit));
}

// --- NumericValue: the leading-number reading used for cell and box texts ---

struct LeadingCase
{
    // Becomes part of the test's name, so it has to be unique within its suite and may hold only
    // letters, digits and underscores.
    const char *name;
    QString text;
    double value;
};

using NumericValueTest = ::testing::TestWithParam<LeadingCase>;

TEST_P(NumericValueTest, ReadsTheLongestLeadingNumber)
{
    const LeadingCase &c = GetParam();
    // The comparison allows a few units in the last place. That lets 300 nines match 1e300 and
    // leaves room for rounding while a long digit string is read.
    EXPECT_DOUBLE_EQ(NumericValue(c.text), c.value) << c.text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Texts, NumericValueTest,
    ::testing::Values(
        LeadingCase{"Empty", QString(), 0}, LeadingCase{"OnlyBlanks", QStringLiteral("   "), 0},
        LeadingCase{"Letters", QStringLiteral("abc"), 0},
        LeadingCase{"LettersBeforeDigits", QStringLiteral("x12"), 0},
        LeadingCase{"Plain", QStringLiteral("7"), 7},
        LeadingCase{"UnitAfterNumber", QStringLiteral("12ms"), 12},
        LeadingCase{"UnitAfterBlank", QStringLiteral("12 ms"), 12},
        LeadingCase{"FractionThenLetter", QStringLiteral("3.5x"), 3.5},
        LeadingCase{"LeadingBlanks", QStringLiteral("   42"), 42},
        LeadingCase{"LeadingTab", QStringLiteral("\t8"), 8},
        LeadingCase{"Negative", QStringLiteral("-2"), -2},
        LeadingCase{"BlanksThenNegative", QStringLiteral("  -2.25"), -2.25},
        LeadingCase{"ExplicitPlus", QStringLiteral("+5"), 5},
        LeadingCase{"SignAlone", QStringLiteral("-"), 0},
        LeadingCase{"SignThenLetters", QStringLiteral("-x"), 0},
        LeadingCase{"DotAlone", QStringLiteral("."), 0},
        LeadingCase{"NoIntegerPart", QStringLiteral(".5"), 0.5},
        LeadingCase{"NegativeNoIntegerPart", QStringLiteral("-.5"), -0.5},
        LeadingCase{"TrailingDot", QStringLiteral("5."), 5},
        LeadingCase{"SecondDotEnds", QStringLiteral("1.2.3"), 1.2},
        LeadingCase{"BlankEndsNumber", QStringLiteral("1 2"), 1},
        LeadingCase{"CommaEndsNumber", QStringLiteral("12,5"), 12},
        LeadingCase{"ReplyTimeText", QStringLiteral("118ms"), 118},
        LeadingCase{"TimeOutText", QStringLiteral("超过1000ms"), 0},
        LeadingCase{"StampReadsHour", QStringLiteral("9:5:3.007"), 9},
        LeadingCase{"FullWidthDigits", QStringLiteral("１２"), 0},
        LeadingCase{"LongLeadingZeros", digits(1000, '0') + QStringLiteral("7"), 7},
        LeadingCase{"LongFraction", QStringLiteral("5.") + digits(1000, '5'), 5.5555555555555555},
        LeadingCase{"ThreeHundredDigits", digits(300, '9') + QStringLiteral("abc"), 1e300}),
    namedcases::CaseName());

// The first two texts are too large for a double, one of them negative and followed by a unit. The
// third, with 400 zeros after the dot, is smaller than the smallest positive double. Only
// finiteness is required here, not a particular value.
TEST(NumericValueOverflow, DigitStringBeyondDoubleStaysFinite)
{
    // Callers convert the value to ports and counters; an infinity would poison them.
    for (const QString &text : {QStringLiteral("1") + digits(400, '0'),
                                QStringLiteral("-") + digits(400, '9') + QStringLiteral("ms"),
                                QStringLiteral("0.") + digits(400, '0') + QStringLiteral("1")}) {
        // The message gives the length, because the texts themselves run to hundreds of
        // characters.
        EXPECT_TRUE(std::isfinite(NumericValue(text))) << text.size();
    }
}

// --- StrictNumber: the whole text must be a number ---

struct StrictCase
{
    const char *name;
    QString text;
    // An empty optional means that the text has to be refused, which keeps a refusal apart from
    // the valid number 0.
    std::optional<double> value;
};

using StrictNumberTest = ::testing::TestWithParam<StrictCase>;

TEST_P(StrictNumberTest, AcceptsOnlyAWholeNumber)
{
    const StrictCase &c = GetParam();
    const std::optional<double> got = StrictNumber(c.text);
    // This has to be an ASSERT: below, the expected value is dereferenced whenever a number came
    // back, which is valid only if both sides agree on having one.
    ASSERT_EQ(got.has_value(), c.value.has_value()) << c.text.toStdString();
    if (got) {
        EXPECT_DOUBLE_EQ(*got, *c.value);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, StrictNumberTest,
    ::testing::Values(StrictCase{"Integer", QStringLiteral("12"), 12},
                      StrictCase{"BlanksAround", QStringLiteral("  12 "), 12},
                      StrictCase{"TabsAround", QStringLiteral("\t-3\t"), -3},
                      StrictCase{"Fraction", QStringLiteral("1.5"), 1.5},
                      StrictCase{"NoIntegerPart", QStringLiteral(".5"), 0.5},
                      StrictCase{"TrailingDot", QStringLiteral("5."), 5},
                      StrictCase{"ExplicitPlus", QStringLiteral("+4"), 4},
                      StrictCase{"Zero", QStringLiteral("0"), 0},
                      StrictCase{"ThreeHundredDigits", digits(300, '9'), 1e300},
                      StrictCase{"Empty", QString(), std::nullopt},
                      StrictCase{"OnlyBlanks", QStringLiteral("   "), std::nullopt},
                      StrictCase{"UnitAfterNumber", QStringLiteral("12ms"), std::nullopt},
                      StrictCase{"LetterFirst", QStringLiteral("a12"), std::nullopt},
                      StrictCase{"TwoDots", QStringLiteral("1.2.3"), std::nullopt},
                      StrictCase{"BlankInside", QStringLiteral("1 2"), std::nullopt},
                      StrictCase{"SignAlone", QStringLiteral("-"), std::nullopt},
                      StrictCase{"DotAlone", QStringLiteral("."), std::nullopt},
                      StrictCase{"Hexadecimal", QStringLiteral("0x10"), std::nullopt},
                      StrictCase{"Overflow", QStringLiteral("1") + digits(400, '0'), std::nullopt}),
    namedcases::CaseName());

// --- RoundToInt16: nearest 16-bit integer, halves to even ---

struct RoundCase
{
    const char *name;
    double value;
    // Empty when the rounded value does not fit into 16 bits or the input is not finite.
    std::optional<qint16> rounded;
};

using RoundToInt16Test = ::testing::TestWithParam<RoundCase>;

TEST_P(RoundToInt16Test, RoundsHalvesToEvenWithinRange)
{
    const RoundCase &c = GetParam();
    // Comparing the optionals themselves covers both outcomes: two empty ones are equal, and an
    // empty one never equals a number, not even 0.
    EXPECT_EQ(RoundToInt16(c.value), c.rounded);
}

INSTANTIATE_TEST_SUITE_P(
    Values, RoundToInt16Test,
    ::testing::Values(
        RoundCase{"HalfDownToEven", 882.5, qint16(882)},
        RoundCase{"HalfUpToEven", 883.5, qint16(884)},
        RoundCase{"NegativeHalfToEven", -882.5, qint16(-882)},
        RoundCase{"NegativeHalfAwayToEven", -883.5, qint16(-884)},
        RoundCase{"PlusHalfToZero", 0.5, qint16(0)}, RoundCase{"MinusHalfToZero", -0.5, qint16(0)},
        RoundCase{"OneAndHalf", 1.5, qint16(2)}, RoundCase{"JustBelowHalf", 2.4999, qint16(2)},
        RoundCase{"JustAboveHalf", 2.5001, qint16(3)},
        RoundCase{"NegativeJustAboveHalf", -2.5001, qint16(-3)},
        RoundCase{"Max", 32767, qint16(32767)}, RoundCase{"MaxRoundsDown", 32767.49, qint16(32767)},
        RoundCase{"MaxHalfRoundsOut", 32767.5, std::nullopt},
        RoundCase{"JustBeyondMax", 32768, std::nullopt}, RoundCase{"Min", -32768, qint16(-32768)},
        RoundCase{"MinHalfRoundsToEvenMin", -32768.5, qint16(-32768)},
        RoundCase{"BeyondMinHalf", -32768.51, std::nullopt},
        RoundCase{"JustBeyondMin", -32769, std::nullopt}, RoundCase{"Huge", 1e300, std::nullopt},
        RoundCase{"NaN", kNaN, std::nullopt}, RoundCase{"PlusInfinity", kInf, std::nullopt},
        RoundCase{"MinusInfinity", -kInf, std::nullopt}),
    namedcases::CaseName());

// --- AddToInt16: a 16-bit counter skips the step that would leave its range ---

TEST(AddToInt16, StepsInsideTheRangeAndSkipsAtTheLimits)
{
    struct Case
    {
        qint16 start;
        // Wider than the counter on purpose, so that steps beyond 16 bits can be tried.
        int delta;
        // The expected return value. In the rows where it is false, the counter has to keep its
        // start value; it is not clamped to the limit.
        bool added;
        qint16 after;
    };
    // The sum decides, not the size of the step: -32768 + 65535 is exactly 32767 and is accepted,
    // while 65536 would give 32768 and is skipped.
    const Case cases[] = {
        {0, 1, true, 1},
        {32766, 1, true, 32767},
        {32767, 1, false, 32767},
        {-32767, -1, true, -32768},
        {-32768, -1, false, -32768},
        {100, -200, true, -100},
        {32767, 0, true, 32767},
        {0, 40000, false, 0},
        {-32768, 65535, true, 32767},
        {-32768, 65536, false, -32768},
        // A delta whose sum with the counter is outside the int range.
        {1, std::numeric_limits<int>::max(), false, 1},
        {-1, std::numeric_limits<int>::min(), false, -1},
    };
    for (const Case &c : cases) {
        // A fresh copy for each row, because the call changes the counter it is given.
        qint16 counter = c.start;
        EXPECT_EQ(AddToInt16(counter, c.delta), c.added) << c.start << " + " << c.delta;
        EXPECT_EQ(counter, c.after) << c.start << " + " << c.delta;
    }
}

TEST(AddToInt16, DefaultStepIsOne)
{
    qint16 counter = 41;
    EXPECT_TRUE(AddToInt16(counter));
    EXPECT_EQ(counter, 42);
}

// --- ShortestDecimal ---

struct DecimalCase
{
    const char *name;
    double value;
    // Plain ASCII, so the Latin-1 conversion in the test gives the same characters.
    const char *text;
};

using ShortestDecimalTest = ::testing::TestWithParam<DecimalCase>;

TEST_P(ShortestDecimalTest, WritesNoSuperfluousDigits)
{
    const DecimalCase &c = GetParam();
    EXPECT_EQ(ShortestDecimal(c.value), QString::fromLatin1(c.text));
}

INSTANTIATE_TEST_SUITE_P(Values, ShortestDecimalTest,
                         ::testing::Values(DecimalCase{"WholeHasNoFraction", 3.0, "3"},
                                           DecimalCase{"Half", 2.5, "2.5"},
                                           DecimalCase{"Zero", 0.0, "0"},
                                           DecimalCase{"NegativeZero", -0.0, "0"},
                                           DecimalCase{"NegativeWhole", -2.0, "-2"},
                                           DecimalCase{"NegativeFraction", -7.25, "-7.25"},
                                           DecimalCase{"BinaryNoiseHidden", 0.1 + 0.2, "0.3"},
                                           DecimalCase{"CountAfterFraction", 0.1 + 1, "1.1"},
                                           DecimalCase{"SmallFraction", 0.001, "0.001"},
                                           DecimalCase{"Beyond16Bit", 32768.0, "32768"},
                                           DecimalCase{"LargeWhole", 1e14, "100000000000000"}),
                         namedcases::CaseName());

} // namespace
