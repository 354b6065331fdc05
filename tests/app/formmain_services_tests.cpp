// The desktop program serves metrics and refuses a bad endpoint with a message box, as
// the settings file says.

#include "httpget.h"
#include "messageboxanswerer.h"
#include "serverlistcommands.h"

#include <QTcpServer>
#include <QTest>

namespace {

class FormMainServicesTest : public ServerListCommandsTest
{
protected:
    void SetUp() override { makeDatabase(); }
    void writeIni(const QByteArray &text)
    {
        QFile file(folder.Path(QStringLiteral("VivUrireConfig.ini")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
};

TEST_F(FormMainServicesTest, ServesMetricsWhenTheSettingsAskForThem)
{
    // Binding port 0 finds a free port. The probe lets go of it before the window loads, because
    // the window has to listen there itself.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    writeIni("[METRICS]\r\nLISTEN=127.0.0.1:" + QByteArray::number(port) + "\r\n");
    // Made before the window, so that a box opened during loading is caught too.
    BoxAnswerer answerer;
    auto window = loadedWindow();
    const HttpAnswer answer = HttpGet(port, "/metrics");
    EXPECT_EQ(answer.status, 200);
    EXPECT_TRUE(answer.body.contains("qorvinmon_servers 0\n")) << answer.body.toStdString();
    // Gives a box that was only queued the chance to appear before none is expected.
    QCoreApplication::processEvents();
    EXPECT_TRUE(answerer.boxes.empty());
}

TEST_F(FormMainServicesTest, ARefusedEndpointAndWebhookAreShownInAMessageBox)
{
    writeIni("[METRICS]\r\nLISTEN=0.0.0.0:9\r\n[ALARM]\r\nWEBHOOK=ftp://127.0.0.1/\r\n");
    BoxAnswerer answerer;
    auto window = loadedWindow();
    // The box may open after loading has returned. Both refusals are looked for in the first box,
    // so they have to share it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !answerer.boxes.empty(); }, 5000));
    EXPECT_TRUE(answerer.boxes[0].text.contains(QStringLiteral("ALLOW_REMOTE=1")));
    EXPECT_TRUE(answerer.boxes[0].text.contains(QStringLiteral("WEBHOOK=ftp://127.0.0.1")));
    EXPECT_EQ(answerer.boxes[0].icon, QMessageBox::Warning);
}

} // namespace
