#pragma once

#include <QByteArray>
#include <QString>
#include <utility>
#include <vector>

// Writes the Prometheus text exposition format, version 0.0.4: each metric family's HELP
// and TYPE lines, then its samples, label values escaped so that any text (quotes,
// backslashes, line breaks) stays inside its label.
class PrometheusText final
{
public:
    using Labels = std::vector<std::pair<const char *, QString>>;

    // The media type a scraper expects for this format.
    static constexpr char ContentType[] = "text/plain; version=0.0.4; charset=utf-8";

    // Starts a family; type is "gauge" or "counter".
    void Family(const char *name, const char *type, const char *help);
    void Sample(const char *name, const Labels &labels, double value);
    void Sample(const char *name, double value) { Sample(name, {}, value); }

    const QByteArray &Bytes() const { return m_text; }

    // A label value with \ " and line feed written as \\ \" \n.
    static QByteArray EscapeLabelValue(const QString &value);
    // A sample value as the format writes floats: shortest round-trip decimal, NaN, +Inf.
    static QByteArray ValueText(double value);

private:
    QByteArray m_text;
};
