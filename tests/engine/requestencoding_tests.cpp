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
    if (c.whole)
        EXPECT_EQ(sends.text, c.request);
    else
        EXPECT_EQ(sends.bytes, c.bytes);
}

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
