/*
 * Checks the writer of the Prometheus text format against exact bytes, from the escaping of single
 * label values and the spelling of numbers up to a whole family with its samples.
 */
#include "service/prometheustext.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

TEST(PrometheusTextTest, EscapesLabelValues)
{
    struct Case
    {
        QString value;
        QByteArray escaped;
    };
    // Backslash, quote and line feed are escaped; a carriage return and UTF-8 text pass unchanged.
    const Case cases[] = {
        {QStringLiteral("plain"), "plain"},
        {QStringLiteral(R"(a"b\c)"), R"(a\"b\\c)"},
        {QStringLiteral("two\nlines"), R"(two\nlines)"},
        {QStringLiteral("\\n"), R"(\\n)"},
        {QStringLiteral("本机打印服务"), QStringLiteral("本机打印服务").toUtf8()},
        {QStringLiteral("cr\r"), "cr\r"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PrometheusText::EscapeLabelValue(c.value), c.escaped) << c.value.toStdString();
}

TEST(PrometheusTextTest, WritesFamiliesAndSamples)
{
    PrometheusText text;
    text.Family("m_total", "counter", "Things");
    text.Sample("m_total", 3);
    text.Sample("m_total", {{"a", QStringLiteral("x")}, {"b", QStringLiteral("\"")}}, 0.25);
    EXPECT_EQ(text.Bytes(), "# HELP m_total Things\n# TYPE m_total counter\nm_total 3\n"
                            "m_total{a=\"x\",b=\"\\\"\"} 0.25\n");
}

TEST(PrometheusTextTest, WritesValuesAsTheFormatReadsThem)
{
    EXPECT_EQ(PrometheusText::ValueText(0), "0");
    EXPECT_EQ(PrometheusText::ValueText(1e-3), "0.001");
    // This sum needs 17 significant digits to read back as the same double, while 1e-3 above stays
    // short.
    EXPECT_EQ(PrometheusText::ValueText(0.1 + 0.2), "0.30000000000000004");
    // The format's own spelling, where C++ streams would typically write nan.
    EXPECT_EQ(PrometheusText::ValueText(std::numeric_limits<double>::quiet_NaN()), "NaN");
    EXPECT_EQ(PrometheusText::ValueText(-std::numeric_limits<double>::infinity()), "-Inf");
}

} // namespace
