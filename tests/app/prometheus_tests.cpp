// A real Prometheus scraping the real program without a display: after two scrapes its
// query API knows the answering server as up and the refusing one as down.

#include "headlessfolder.h"
#include "httpget.h"
#include "scriptedserver.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// The limit of each of the two waits below, which follow one another, so together they can take
// two minutes. A wait ends as soon as its condition holds.
constexpr int WaitMs = 60000;

// The result vector of an instant query, empty when Prometheus does not answer (yet).
QJsonArray query(quint16 port, const QString &expression)
{
    // The expressions hold braces, quotes and spaces that may not stand raw in a URL:
    // up{job="qorvinmon"} is sent as up%7Bjob%3D%22qorvinmon%22%7D.
    const QByteArray path = "/api/v1/query?query=" + QUrl::toPercentEncoding(expression);
    const HttpAnswer answer = HttpGet(port, path);
    if (answer.status != 200)
        return {};
    // The API answers in chunks when it likes; a body that is not one JSON document
    // counts as no answer and the query is asked again.
    const QJsonObject reply = QJsonDocument::fromJson(answer.body).object();
    // A missing key, or a body that did not parse, turns into an empty object at each step, so bad
    // replies end as an empty array without a check of their own.
    return reply.value(QStringLiteral("data")).toObject().value(QStringLiteral("result")).toArray();
}

// name label -> value of each series of the result.
std::map<QString, QString> valuesByName(const QJsonArray &result)
{
    // A series without a name label is stored under the empty string, and of two series with the
    // same name the later one wins.
    std::map<QString, QString> values;
    for (const QJsonValue &series : result) {
        const QJsonObject object = series.toObject();
        const QString name = object.value(QStringLiteral("metric"))
                                 .toObject()
                                 .value(QStringLiteral("name"))
                                 .toString();
        // A sample is a pair of time and value, with the value sent as a string, so element 1 is
        // read with toString() and compared as text such as "1".
        values[name] = object.value(QStringLiteral("value")).toArray().at(1).toString();
    }
    return values;
}

TEST(PrometheusTest, ScrapesTheHeadlessMonitor)
{
    const QString prometheus = QStandardPaths::findExecutable(QStringLiteral("prometheus"));
    if (prometheus.isEmpty())
        GTEST_SKIP() << "prometheus is not installed (scripts/install-deps.sh --tests)";
    ScriptedServer answering(ScriptedServer::Behaviour::Answer, "+PONG\r\n");
    const quint16 refusedPort = RefusedPort();
    // Chosen before either program starts, because the monitor's LISTEN setting and the scrape
    // target must carry the same port.
    const quint16 metricsPort = FreeLoopbackPort();
    HeadlessFolder folder;
    const QByteArray ini = QStringLiteral("[SETTING]\r\nITIMERN=1\r\n[SETUP]\r\nITIMEOUT=2000\r\n"
                                          "PLAYSND=0\r\n[METRICS]\r\nLISTEN=127.0.0.1:%1\r\n")
                               .arg(metricsPort)
                               .toUtf8();
    ASSERT_EQ(folder.Make({{QStringLiteral("answering"), QStringLiteral("127.0.0.1"),
                            answering.port(), QStringLiteral("PING"), QStringLiteral("+PONG")},
                           {QStringLiteral("refusing"), QStringLiteral("127.0.0.1"), refusedPort,
                            QStringLiteral("PING"), QStringLiteral("+PONG")}},
                          ini),
              QString());
    // Declared after the folder, as is the scraper, so both are destroyed before the folder whose
    // files they were started with.
    ChildProgram monitor;
    ASSERT_TRUE(monitor.Start(folder.Executable(), {QStringLiteral("--headless")}));

    const quint16 prometheusPort = FreeLoopbackPort();
    QFile config(folder.Path("prometheus.yml"));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write(QStringLiteral("global:\n  scrape_interval: 1s\n  scrape_timeout: 1s\n"
                                "scrape_configs:\n  - job_name: qorvinmon\n"
                                "    static_configs:\n      - targets: ['127.0.0.1:%1']\n")
                     .arg(metricsPort)
                     .toUtf8());
    // Closing flushes the buffered text; the scraper started next could otherwise read an
    // incomplete configuration.
    config.close();
    ChildProgram scraper;
    ASSERT_TRUE(scraper.Start(
        prometheus, {QStringLiteral("--config.file=") + folder.Path("prometheus.yml"),
                     QStringLiteral("--storage.tsdb.path=") + folder.Path("prometheus-data"),
                     QStringLiteral("--web.listen-address=127.0.0.1:%1").arg(prometheusPort),
                     QStringLiteral("--log.level=warn")}));

    // A PromQL comparison drops the series that fail it, so the result stays empty while only one
    // scrape is stored and gains an element with the second. At one scrape per second that takes a
    // few seconds.
    const bool scrapedTwice = QTest::qWaitFor(
        [&] {
            const QJsonArray scrapes = query(
                prometheusPort, QStringLiteral("count_over_time(up{job=\"qorvinmon\"}[5m]) >= 2"));
            return !scrapes.isEmpty();
        },
        WaitMs);
    ASSERT_TRUE(scrapedTwice) << scraper.standardError.toStdString();

    const std::map<QString, QString> expected{{QStringLiteral("answering"), QStringLiteral("1")},
                                              {QStringLiteral("refusing"), QStringLiteral("0")}};
    // Kept outside the lambda so that a failure prints the last values read. The whole map is
    // compared, so a missing or an extra server keeps the wait going as much as a wrong value
    // does.
    std::map<QString, QString> seen;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            seen = valuesByName(query(prometheusPort, QStringLiteral("qorvinmon_socket_up")));
            return seen == expected;
        },
        WaitMs))
        << "answering=" << seen[QStringLiteral("answering")].toStdString()
        << " refusing=" << seen[QStringLiteral("refusing")].toStdString() << '\n'
        << monitor.standardError.toStdString();
    // Prometheus itself records up for the target, with no name label, so the result has the empty
    // string as its one key. The refusing server does not affect it: the scrape of the monitor
    // still succeeds.
    EXPECT_EQ(valuesByName(query(prometheusPort, QStringLiteral("up{job=\"qorvinmon\"}"))).size(),
              1u);
}

} // namespace
