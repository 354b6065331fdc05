// A real Prometheus scraping the real program without a display: after two scrapes its
// query API knows the answering server as up and the refusing one as down. Over HTTPS with
// basic authentication it scrapes with the right password only, and every query of the
// shipped dashboard and rules returns data.

#include "headlessfolder.h"
#include "httpget.h"
#include "metricscertificates.h"
#include "scriptedserver.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QUrl>
#include <crypt.h>
#include <gtest/gtest.h>

namespace {

// The longest that each single wait for Prometheus may last, in milliseconds. Waits end as soon as
// their condition holds.
constexpr int WaitMs = 60000;

// The result vector of an instant query, empty when Prometheus does not answer (yet).
QJsonArray query(quint16 port, const QString &expression)
{
    // PromQL is full of braces, quotes and brackets, which must be percent-encoded inside a URL.
    const QByteArray path = "/api/v1/query?query=" + QUrl::toPercentEncoding(expression);
    // Without "close" the API keeps the connection open and each query waits for its end.
    const HttpAnswer answer = HttpGet(port, path, "Connection: close\r\n");
    // Covers the time while Prometheus is still starting, so callers can poll this function
    // without a separate check that it is up.
    if (answer.status != 200)
        return {};
    // The API answers in chunks when it likes; a body that is not one JSON document
    // counts as no answer and the query is asked again.
    const QJsonObject reply = QJsonDocument::fromJson(answer.body).object();
    return reply.value(QStringLiteral("data")).toObject().value(QStringLiteral("result")).toArray();
}

// name label -> value of each series of the result.
std::map<QString, QString> valuesByName(const QJsonArray &result)
{
    // Keyed by name alone, so a later series with the same name replaces an earlier one.
    std::map<QString, QString> values;
    for (const QJsonValue &series : result) {
        const QJsonObject object = series.toObject();
        const QString name = object.value(QStringLiteral("metric"))
                                 .toObject()
                                 .value(QStringLiteral("name"))
                                 .toString();
        // The API gives a sample as a pair of timestamp and value, with the value as a string.
        // That is why the tests compare with "1" and "0" and not with numbers.
        values[name] = object.value(QStringLiteral("value")).toArray().at(1).toString();
    }
    return values;
}

// Starts the monitor over one answering and one refusing server, then a Prometheus that scrapes
// it, and reads the result back through the query API. Both are child processes on loopback ports,
// with their files in the temporary program folder.
TEST(PrometheusTest, ScrapesTheHeadlessMonitor)
{
    const QString prometheus = QStandardPaths::findExecutable(QStringLiteral("prometheus"));
    if (prometheus.isEmpty())
        GTEST_SKIP() << "prometheus is not installed (scripts/install-deps.sh --tests)";
    ScriptedServer answering(ScriptedServer::Behaviour::Answer, "+PONG\r\n");
    const quint16 refusedPort = RefusedPort();
    // Chosen beforehand because the same number goes into the monitor's settings and into the
    // scrape target.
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
    ChildProgram monitor;
    ASSERT_TRUE(monitor.Start(folder.Executable(), {QStringLiteral("--headless")}));

    const quint16 prometheusPort = FreeLoopbackPort();
    QFile config(folder.Path("prometheus.yml"));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    // Prometheus does not accept a scrape timeout longer than the interval, so both are one
    // second. The short interval keeps the test's waits short.
    config.write(QStringLiteral("global:\n  scrape_interval: 1s\n  scrape_timeout: 1s\n"
                                "scrape_configs:\n  - job_name: qorvinmon\n"
                                "    static_configs:\n      - targets: ['127.0.0.1:%1']\n")
                     .arg(metricsPort)
                     .toUtf8());
    config.close();
    ChildProgram scraper;
    // The data directory lies in the test's folder, so samples of another run cannot answer these
    // queries.
    ASSERT_TRUE(scraper.Start(
        prometheus, {QStringLiteral("--config.file=") + folder.Path("prometheus.yml"),
                     QStringLiteral("--storage.tsdb.path=") + folder.Path("prometheus-data"),
                     QStringLiteral("--web.listen-address=127.0.0.1:%1").arg(prometheusPort),
                     QStringLiteral("--log.level=warn")}));

    const bool scrapedTwice = QTest::qWaitFor(
        [&] {
            // The comparison filters, so the result stays empty until two samples exist.
            // Prometheus also records up, as 0, for a failed scrape; this therefore proves two
            // attempts, and the values are checked below.
            const QJsonArray scrapes = query(
                prometheusPort, QStringLiteral("count_over_time(up{job=\"qorvinmon\"}[5m]) >= 2"));
            return !scrapes.isEmpty();
        },
        WaitMs);
    ASSERT_TRUE(scrapedTwice) << scraper.standardError.toStdString();

    const std::map<QString, QString> expected{{QStringLiteral("answering"), QStringLiteral("1")},
                                              {QStringLiteral("refusing"), QStringLiteral("0")}};
    std::map<QString, QString> seen;
    // Asked repeatedly because a scrape can come before the monitor has probed both servers. The
    // maps must be equal, so a missing or an extra server fails too, and seen keeps the last
    // answer for the failure message.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            seen = valuesByName(query(prometheusPort, QStringLiteral("qorvinmon_socket_up")));
            return seen == expected;
        },
        WaitMs))
        << "answering=" << seen[QStringLiteral("answering")].toStdString()
        << " refusing=" << seen[QStringLiteral("refusing")].toStdString() << '\n'
        << monitor.standardError.toStdString();
    // One series means that exactly one target was scraped under this job.
    EXPECT_EQ(valuesByName(query(prometheusPort, QStringLiteral("up{job=\"qorvinmon\"}"))).size(),
              1u);
}

// Makes the password hash for the web configuration, or an empty array when no salt can be made.
// Cost 4 is the lowest that bcrypt allows, which keeps each password check quick; with a null
// source of random bytes, the library draws its own.
QByteArray bcryptHash(const QByteArray &password)
{
    char salt[CRYPT_GENSALT_OUTPUT_SIZE];
    // Must be zeroed before its first use. The hash that crypt_r returns points into this
    // structure, so it is copied into the array before the structure goes out of scope.
    crypt_data data{};
    if (!crypt_gensalt_rn("$2b$", 4, nullptr, 0, salt, sizeof salt))
        return {};
    return QByteArray(crypt_r(password.constData(), salt, &data));
}

// Every PromQL expression of the shipped dashboard, its variables given values that a
// Grafana showing the last minutes of every monitor would give them.
QStringList dashboardExpressions()
{
    QFile file(
        QStringLiteral(QORVINMON_SOURCE_DIR "/packaging/monitoring/qorvinmon-dashboard.json"));
    // An unreadable dashboard gives an empty list, which the caller's minimum count turns into a
    // failure.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList expressions;
    const QJsonArray panels =
        QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("panels")).toArray();
    for (const QJsonValue &panel : panels) {
        // A panel can hold several queries, and one without targets adds none. The variables
        // become plain PromQL: [$__rate_interval] turns into [15s], about fifteen samples at one
        // scrape a second, and ".+" as a regular expression matches every non-empty instance.
        for (const QJsonValue &target : panel.toObject().value(QStringLiteral("targets")).toArray())
            expressions << target.toObject()
                               .value(QStringLiteral("expr"))
                               .toString()
                               .replace(QStringLiteral("$instance"), QStringLiteral(".+"))
                               .replace(QStringLiteral("$__range"), QStringLiteral("1m"))
                               .replace(QStringLiteral("$__rate_interval"), QStringLiteral("15s"));
    }
    return expressions;
}

// The last error of each scrape target, by job.
std::map<QString, QString> targetErrors(quint16 port)
{
    std::map<QString, QString> errors;
    // The status is not checked: without a usable answer the map stays empty, and the caller's
    // at() then throws and fails the test.
    const HttpAnswer answer = HttpGet(port, "/api/v1/targets", "Connection: close\r\n");
    const QJsonArray targets = QJsonDocument::fromJson(answer.body)
                                   .object()
                                   .value(QStringLiteral("data"))
                                   .toObject()
                                   .value(QStringLiteral("activeTargets"))
                                   .toArray();
    for (const QJsonValue &target : targets) {
        const QJsonObject object = target.toObject();
        errors[object.value(QStringLiteral("labels"))
                   .toObject()
                   .value(QStringLiteral("job"))
                   .toString()] = object.value(QStringLiteral("lastError")).toString();
    }
    return errors;
}

// One monitor is scraped by three jobs that differ in password or scheme, so each refusal has a
// single cause. The queries of the dashboard and the rules are then run against the data of the
// job that works.
TEST(PrometheusTest, ScrapesOverHttpsWithBasicAuthAndEveryDashboardQueryAnswers)
{
    const QString prometheus = QStandardPaths::findExecutable(QStringLiteral("prometheus"));
    if (prometheus.isEmpty())
        GTEST_SKIP() << "prometheus is not installed (scripts/install-deps.sh --tests)";
    MetricsCertificates certs;
    const QString made = certs.make();
    ASSERT_TRUE(made.isEmpty()) << made.toStdString();
    ScriptedServer answering(ScriptedServer::Behaviour::Answer, "+PONG\r\n");
    const quint16 metricsPort = FreeLoopbackPort();
    HeadlessFolder folder;
    QFile web(folder.Path("web.yml"));
    ASSERT_TRUE(web.open(QIODevice::WriteOnly));
    // The server side holds only the bcrypt hash; the plain password appears in the scrape
    // configuration alone.
    web.write("tls_server_config:\n  cert_file: " + certs.path("server.crt").toUtf8()
              + "\n  key_file: " + certs.path("server.key").toUtf8()
              + "\nbasic_auth_users:\n  prometheus: " + bcryptHash("s3cret") + "\n");
    web.close();
    // Names the web configuration without a path; the file was written into the program folder
    // above.
    const QByteArray ini = QStringLiteral("[SETTING]\r\nITIMERN=1\r\n[SETUP]\r\nITIMEOUT=2000\r\n"
                                          "PLAYSND=0\r\n[METRICS]\r\nLISTEN=127.0.0.1:%1\r\n"
                                          "WEBCONFIG=web.yml\r\n")
                               .arg(metricsPort)
                               .toUtf8();
    ASSERT_EQ(folder.Make({{QStringLiteral("answering"), QStringLiteral("127.0.0.1"),
                            answering.port(), QStringLiteral("PING"), QStringLiteral("+PONG")},
                           {QStringLiteral("refusing"), QStringLiteral("127.0.0.1"), RefusedPort(),
                            QStringLiteral("PING"), QStringLiteral("+PONG")}},
                          ini),
              QString());
    ChildProgram monitor;
    ASSERT_TRUE(monitor.Start(folder.Executable(), {QStringLiteral("--headless")}));

    // One job as a user sets it up, one with a wrong password, one speaking plain HTTP.
    const QString job =
        QStringLiteral("  - job_name: %1\n    scheme: %2\n%3    tls_config:\n      ca_file: %4\n"
                       "    static_configs:\n      - targets: ['127.0.0.1:%5']\n        labels:\n"
                       "          site: lab\n");
    // Builds the block for the template's third place. It is indented to sit inside a job and ends
    // with a newline, because tls_config follows it directly.
    const auto basicAuth = [](const char *password) {
        return QStringLiteral("    basic_auth:\n      username: prometheus\n      password: %1\n")
            .arg(QLatin1String(password));
    };
    const QString ca = certs.path("ca.crt");
    const quint16 prometheusPort = FreeLoopbackPort();
    QFile config(folder.Path("prometheus.yml"));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    // The first arg call fills places 1 to 4 together, and the second puts the port into the one
    // left, 5. The plain HTTP job keeps the right password and the CA, so only its scheme can make
    // it fail. The rules are evaluated every second, so their series appear soon after the first
    // samples.
    config.write(
        (QStringLiteral("global:\n  scrape_interval: 1s\n  scrape_timeout: 1s\n"
                        "  evaluation_interval: 1s\nrule_files:\n  - " QORVINMON_SOURCE_DIR
                        "/packaging/monitoring/qorvinmon-rules.yml\nscrape_configs:\n")
         + job.arg(QStringLiteral("qorvinmon"), QStringLiteral("https"), basicAuth("s3cret"), ca)
               .arg(metricsPort)
         + job.arg(QStringLiteral("wrong-password"), QStringLiteral("https"), basicAuth("guess"),
                   ca)
               .arg(metricsPort)
         + job.arg(QStringLiteral("plain-http"), QStringLiteral("http"), basicAuth("s3cret"), ca)
               .arg(metricsPort))
            .toUtf8());
    config.close();
    ChildProgram scraper;
    ASSERT_TRUE(scraper.Start(
        prometheus, {QStringLiteral("--config.file=") + folder.Path("prometheus.yml"),
                     QStringLiteral("--storage.tsdb.path=") + folder.Path("prometheus-data"),
                     QStringLiteral("--web.listen-address=127.0.0.1:%1").arg(prometheusPort),
                     QStringLiteral("--log.level=warn")}));

    // Enough scrapes for rates over 15 s and increases over a minute.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // A rate needs at least two samples in its window, so six scrapes leave some margin.
            // As failed scrapes count as well, the job's success is checked separately below.
            return !query(prometheusPort,
                          QStringLiteral("count_over_time(up{job=\"qorvinmon\"}[1m]) >= 6"))
                        .isEmpty();
        },
        WaitMs))
        << scraper.standardError.toStdString();
    // Gives the job's latest up value as text, or an empty string when there is no series, which
    // equals neither "1" nor "0".
    const auto upOf = [&](const char *jobName) {
        const QJsonArray result =
            query(prometheusPort, QStringLiteral("up{job=\"%1\"}").arg(QLatin1String(jobName)));
        return result.isEmpty()
                   ? QString()
                   : result[0].toObject().value(QStringLiteral("value")).toArray().at(1).toString();
    };
    EXPECT_EQ(upOf("qorvinmon"), QStringLiteral("1")) << monitor.standardError.toStdString();
    EXPECT_EQ(upOf("wrong-password"), QStringLiteral("0"));
    EXPECT_EQ(upOf("plain-http"), QStringLiteral("0"));
    const std::map<QString, QString> errors = targetErrors(prometheusPort);
    // 401 is the HTTP status for missing or wrong credentials, so this scrape got through TLS and
    // failed on the password.
    EXPECT_TRUE(errors.at(QStringLiteral("wrong-password")).contains(QStringLiteral("401")))
        << errors.at(QStringLiteral("wrong-password")).toStdString();
    // Only the presence of an error is checked, so the test does not depend on its wording.
    EXPECT_FALSE(errors.at(QStringLiteral("plain-http")).isEmpty());
    // An empty error is the expected state here, while a job missing from the map makes at()
    // throw.
    EXPECT_TRUE(errors.at(QStringLiteral("qorvinmon")).isEmpty())
        << errors.at(QStringLiteral("qorvinmon")).toStdString();

    // Both servers must have an "ok" counter, the refusing one too, although its probes do not
    // succeed. The two failing jobs deliver no samples, so they cannot add to the count.
    EXPECT_EQ(query(prometheusPort,
                    QStringLiteral(
                        "increase(qorvinmon_probes_total{probe=\"socket\",result=\"ok\"}[5m])"))
                  .size(),
              2)
        << "a counter per server";
    // Adds four queries to the dashboard's: two series recorded by the rules, one that carries the
    // site label from the scrape configuration, and a round-trip range. PromQL filters from left
    // to right, so a round trip of 0.00005 s passes both comparisons, while 0 and 0.001 are
    // dropped.
    const QStringList expressions =
        dashboardExpressions()
        << QStringLiteral("qorvinmon:socket_availability:ratio_rate5m")
        << QStringLiteral("qorvinmon:ping_loss:ratio_rate5m")
        << QStringLiteral("qorvinmon_build_info{site=\"lab\"}")
        // A loopback echo takes microseconds: neither 0 nor a whole millisecond.
        << QStringLiteral("qorvinmon_ping_rtt_seconds{name=\"answering\"} > 0 < 0.001");
    // Four of these were added by hand, so at least six must come from the dashboard; a file that
    // could not be read or parsed fails here.
    ASSERT_GE(expressions.size(), 10);
    // Each query gets up to ten seconds of its own, since a series can appear later than the
    // scrapes waited for above.
    for (const QString &expression : expressions)
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return !query(prometheusPort, expression).isEmpty(); }, 10000))
            << expression.toStdString();
}

} // namespace
