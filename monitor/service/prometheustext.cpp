/*
 * Appends metric families and samples to one byte buffer in the order of the calls, so the caller
 * must write a family's header before its samples and finish one family before starting the next.
 */
#include "service/prometheustext.h"

#include <charconv>
#include <cmath>

void PrometheusText::Family(const char *name, const char *type, const char *help)
{
    m_text += QByteArray("# HELP ") + name + ' ' + help + '\n';
    m_text += QByteArray("# TYPE ") + name + ' ' + type + '\n';
}

void PrometheusText::Sample(const char *name, const Labels &labels, double value)
{
    m_text += name;
    if (!labels.empty()) {
        m_text += '{';
        bool first = true;
        for (const auto &[label, text] : labels) {
            if (!first)
                m_text += ',';
            first = false;
            m_text += QByteArray(label) + "=\"" + EscapeLabelValue(text) + '"';
        }
        m_text += '}';
    }
    m_text += ' ' + ValueText(value) + '\n';
}

QByteArray PrometheusText::EscapeLabelValue(const QString &value)
{
    const QByteArray utf8 = value.toUtf8();
    QByteArray escaped;
    escaped.reserve(utf8.size());
    // Going byte by byte is enough: in UTF-8 the bytes of a multi-byte character are all 0x80 or
    // above, so none can be taken for a quote, a backslash or a line feed.
    for (const char c : utf8) {
        switch (c) {
        case '\\':
            escaped += "\\\\";
            break;
        case '"':
            escaped += "\\\"";
            break;
        case '\n':
            escaped += "\\n";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

QByteArray PrometheusText::ValueText(double value)
{
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0 ? "+Inf" : "-Inf";
    // The shortest text that reads back as the same double, as Go writes floats.
    char buffer[32];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    // to_chars writes no terminating zero, so the length comes from the end pointer. It ignores
    // the locale, so 0.25 keeps its point.
    return error == std::errc() ? QByteArray(buffer, end - buffer) : QByteArray("NaN");
}
