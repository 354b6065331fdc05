/*
 * Checks how a request text is turned into what is sent: either the whole text, or separate byte
 * strings, one for each usable code after an "ASC:" or "HEX:" marker. The decimal form is tested
 * first, then the function that accepts both markers, and last that the two forms agree on large
 * codes.
 */
#include "engine/requestencoding.h"

#include <gtest/gtest.h>

namespace {

struct EncodingCase
{
    const char *name;
    QString request;
    bool whole;
    QList<QByteArray> bytes;
};

void PrintTo(const EncodingCase &c, std::ostream *os)
{
    *os << c.name;
}

class RequestEncodingTest : public ::testing::TestWithParam<EncodingCase>
{
};

TEST_P(RequestEncodingTest, SplitsIntoTheRightSends)
{
    const EncodingCase &c = GetParam();
    const RequestSends sends = EncodeRequest(c.request);
    EXPECT_EQ(sends.whole, c.whole);
    // Only the member that belongs to the chosen form is compared.
    if (c.whole)
        EXPECT_EQ(sends.text, c.request);
    else
        EXPECT_EQ(sends.bytes, c.bytes);
}

// Fractions round to the nearest code and halves to the even one: 72.6 gives 73 "I", 72.5 gives 72
// "H", 73.5 gives 74 "J" and 64.4 gives 64 "@". The last piece, 1e2, sends nothing, so five pieces
// make four sends.
INSTANTIATE_TEST_SUITE_P(
    Requests, RequestEncodingTest,
    ::testing::Values(
        EncodingCase{"ShortTextWhole", QStringLiteral("asc:"), true, {}},
        EncodingCase{"FourCharsNeverCodes", QStringLiteral("ASC1"), true, {}},
        EncodingCase{"PrefixNotAtStart", QStringLiteral("x ASC:72"), true, {}},
        EncodingCase{"OneSendPerCode", QStringLiteral("ASC:72:73"), false, {"H", "I"}},
        EncodingCase{"BlanksAroundCodes", QStringLiteral("ASC: 72 :73"), false, {"H", "I"}},
        EncodingCase{"NegativeSkipped", QStringLiteral("ASC:-1:65"), false, {"A"}},
        EncodingCase{"FractionsRoundHalvesToEven",
                     QStringLiteral("ASC:72.6:72.5:73.5:64.4:1e2"),
                     false,
                     {"I", "H", "J", "@"}},
        EncodingCase{"HugeCodeSkipped", QStringLiteral("ASC:99999999999:66"), false, {"B"}}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace

namespace {

// The detail dialog's second form: pieces read as hexadecimal digits from their start.
TEST(RequestEncodingWithHex, SendsOneBytePerHexPiece)
{
    struct Case
    {
        const char *name;
        QString request;
        bool whole;
        QList<QByteArray> bytes;
    };
    // Removing each marker turns "HEX:41:HEX:42" into "41:42". A piece without a leading hex digit
    // sends a zero byte, while an empty piece is skipped. That zero byte is built with a length
    // because a plain literal would end at it.
    const Case cases[] = {
        {"LowerCaseMarkerAndDigits", QStringLiteral("hex:48:4a"), false, {"H", "J"}},
        {"NoDigitIsZero", QStringLiteral("HEX:41:ZZ"), false, {"A", QByteArray(1, '\0')}},
        {"DigitsUpToTheFirstOther", QStringLiteral("HEX:41G7"), false, {"A"}},
        {"EmptyPieceSendsNothing", QStringLiteral("HEX:41::42"), false, {"A", "B"}},
        {"BlanksAround", QStringLiteral("HEX: 41 "), false, {"A"}},
        {"EveryMarkerRemoved", QStringLiteral("HEX:41:HEX:42"), false, {"A", "B"}},
        {"HugeValueSendsNothing", QStringLiteral("HEX:FFFFFFFFFFFFFFFFFFFFFFFF:43"), false, {"C"}},
        {"ExactlyFourIsText", QStringLiteral("HEX:"), true, {}},
        {"AscStillWorks", QStringLiteral("ASC:65::66"), false, {"A", "B"}},
        {"OtherTextWhole", QStringLiteral("GET /\r\n"), true, {}},
    };
    for (const Case &c : cases) {
        const RequestSends sends = EncodeRequestWithHex(c.request);
        EXPECT_EQ(sends.whole, c.whole) << c.name;
        if (c.whole)
            EXPECT_EQ(sends.text, c.request) << c.name;
        else
            EXPECT_EQ(sends.bytes, c.bytes) << c.name;
    }
}

// Codes above 255 go out as the "ASC:" form sends them.
TEST(RequestEncodingWithHex, LargeCodesAsInTheAscForm)
{
    // 0x4E2D is 20013 and 0x100 is 256; the test fixes that both forms agree, not which bytes
    // result.
    EXPECT_EQ(EncodeRequestWithHex(QStringLiteral("HEX:4E2D")).bytes,
              EncodeRequest(QStringLiteral("ASC:20013")).bytes);
    EXPECT_EQ(EncodeRequestWithHex(QStringLiteral("HEX:100")).bytes,
              EncodeRequest(QStringLiteral("ASC:256")).bytes);
}

} // namespace
