#include "ui/tray/traydata.h"

#include <gtest/gtest.h>
#include <ostream>

using namespace Qt::StringLiterals;

namespace {

// The system code page is UTF-8 here: each of these Chinese characters is three bytes.
const QString Han = QStringLiteral("监");

QString repeated(const QString &piece, int times)
{
    QString text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

struct FieldCase
{
    const char *name;
    QString text;
    qsizetype field;
    QString kept;
};

// Test names show the case's name instead of its bytes.
void PrintTo(const FieldCase &c, std::ostream *os)
{
    *os << c.name;
}

class FitTrayFieldTest : public ::testing::TestWithParam<FieldCase>
{
};

TEST_P(FitTrayFieldTest, KeepsWholeCharactersThatFitBesideTheZero)
{
    const FieldCase &c = GetParam();
    const QByteArray bytes = FitTrayField(c.text, c.field);
    EXPECT_LE(bytes.size(), c.field - 1);
    EXPECT_EQ(bytes, c.kept.toUtf8());
    EXPECT_EQ(TrayFieldText(bytes), c.kept);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, FitTrayFieldTest,
    ::testing::Values(
        FieldCase{"EmptyText", QString(), TrayTipField, QString()},
        FieldCase{"AsciiTipExactlyFits", repeated(u"a"_s, 127), TrayTipField,
                  repeated(u"a"_s, 127)},
        FieldCase{"AsciiTipOneTooLong", repeated(u"a"_s, 128), TrayTipField, repeated(u"a"_s, 127)},
        FieldCase{"AsciiInfoCutAt255", repeated(u"b"_s, 300), TrayInfoField, repeated(u"b"_s, 255)},
        FieldCase{"AsciiTitleCutAt63", repeated(u"c"_s, 64), TrayInfoTitleField,
                  repeated(u"c"_s, 63)},
        // 1 + 42 * 3 = 127 bytes: the last character ends on the limit.
        FieldCase{"ChineseEndsOnTheLimit", u"a"_s + repeated(Han, 42), TrayTipField,
                  u"a"_s + repeated(Han, 42)},
        // 2 + 42 * 3 = 128: the last character would cross the limit and goes whole.
        FieldCase{"ChineseAcrossTheLimitDropped", u"ab"_s + repeated(Han, 42), TrayTipField,
                  u"ab"_s + repeated(Han, 41)},
        FieldCase{"ChineseTitle", repeated(Han, 22), TrayInfoTitleField, repeated(Han, 21)},
        // A four-byte character (a surrogate pair in the text) is never split either.
        FieldCase{"SurrogatePairAtTheLimit", repeated(u"x"_s, 60) + QString::fromUcs4(U"😀"),
                  TrayInfoTitleField, repeated(u"x"_s, 60)},
        FieldCase{"CrLfCountsTwoBytes", u"服务器监控系统\r\n版本:1.0.0"_s, TrayTipField,
                  u"服务器监控系统\r\n版本:1.0.0"_s},
        FieldCase{"EmbeddedZeroEndsTheText", u"ab"_s + QChar(u'\0') + u"cd"_s, TrayTipField,
                  u"ab"_s}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
