#include "table/celltexts.h"

#include <QCoreApplication>
#include <QTranslator>
#include <gtest/gtest.h>

namespace {

struct CellTextCase
{
    const char *name;
    QString stored;  // as the engine stores it
    QString chinese; // the same text as it was written before it was translatable
    QString english; // as an English program shows it
};

const CellTextCase Cases[] = {
    {"Sent", StoredCellText(CellText::RequestSent), QStringLiteral("已发送数据包,等待回应..."),
     QStringLiteral("Request sent, waiting for the reply...")},
    {"SocketError", StoredCellText(CellText::SocketError, QStringLiteral("Connection refused")),
     QStringLiteral("SOCKET错误:Connection refused"),
     QStringLiteral("SOCKET error: Connection refused")},
    {"Timeout", StoredCellText(CellText::SocketTimeout, QStringLiteral("3000")),
     QStringLiteral("SOCKET超时:3000ms"), QStringLiteral("SOCKET timeout: 3000ms")},
    // A reply is the server's text: its own placeholders, colons and lines stay as sent.
    {"WrongReply", StoredCellText(CellText::WrongReply, QStringLiteral("%2 bad:\r\nHTTP %1")),
     QStringLiteral("应答包错误：%2 bad:\r\nHTTP %1"),
     QStringLiteral("Wrong reply: %2 bad:\r\nHTTP %1")},
    {"EmptyReply", StoredCellText(CellText::WrongReply, QString()), QStringLiteral("应答包错误："),
     QStringLiteral("Wrong reply: ")},
    {"PingTip",
     StoredCellText(CellText::PingSummary, QStringLiteral("12"), QStringLiteral("50"))
         + QStringLiteral("(1/2)"),
     QStringLiteral("平均延时:12ms  丢包率:50%(1/2)"),
     QStringLiteral("Mean delay: 12ms  Loss: 50%(1/2)")},
    // Texts the engine did not make are shown as they are.
    {"Stamp", QStringLiteral("12:01:02.345"), QStringLiteral("12:01:02.345"),
     QStringLiteral("12:01:02.345")},
    {"ServerText", QStringLiteral("SOCKET错误"), QStringLiteral("SOCKET错误"),
     QStringLiteral("SOCKET错误")},
};

TEST(CellTextsTest, StoredInChineseShownInTheProgramsLanguage)
{
    for (const CellTextCase &c : Cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.stored, c.chinese);
        EXPECT_EQ(ShownCellText(c.stored), c.chinese);
    }
    QTranslator english;
    ASSERT_TRUE(english.load(QStringLiteral(":/i18n/qorvinmon_en.qm")));
    QCoreApplication::installTranslator(&english);
    for (const CellTextCase &c : Cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.stored, c.chinese) << "what is stored does not follow the language";
        EXPECT_EQ(ShownCellText(c.stored), c.english);
    }
    QCoreApplication::removeTranslator(&english);
}

} // namespace
