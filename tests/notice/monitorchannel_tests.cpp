#include "monitorchannel.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryFile>
#include <QTest>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Both ends of a real pipe; the read end is the channel's input.
class Pipe
{
public:
    Pipe() { EXPECT_EQ(::pipe2(m_ends, O_CLOEXEC), 0); }
    ~Pipe()
    {
        CloseWriteEnd();
        ::close(m_ends[0]);
    }
    Pipe(const Pipe &) = delete;
    Pipe &operator=(const Pipe &) = delete;

    int ReadEnd() const { return m_ends[0]; }
    void Write(const char *text) const
    {
        const auto size = ssize_t(std::strlen(text));
        EXPECT_EQ(::write(m_ends[1], text, size_t(size)), size);
    }
    void CloseWriteEnd()
    {
        if (m_ends[1] >= 0)
            ::close(m_ends[1]);
        m_ends[1] = -1;
    }

private:
    int m_ends[2] = {-1, -1};
};

// Lines come whole, in pieces or several at once; only "raise" lines raise.
TEST(MonitorChannelTest, EachRaiseLineRaisesAndTheEndOfInputEnds)
{
    Pipe pipe;
    MonitorChannel channel(pipe.ReadEnd());
    ASSERT_TRUE(channel.IsListening());
    QSignalSpy raised(&channel, &MonitorChannel::RaiseRequested);
    QSignalSpy ended(&channel, &MonitorChannel::Ended);

    pipe.Write("raise\n");
    ASSERT_TRUE(raised.wait(5000));
    pipe.Write("rai");
    pipe.Write("se\nclose\n\nraise\r\nraise");
    EXPECT_TRUE(QTest::qWaitFor([&] { return raised.count() >= 3; }, 5000));
    EXPECT_EQ(raised.count(), 3) << "the last line has not ended yet";
    pipe.Write("\n");
    EXPECT_TRUE(QTest::qWaitFor([&] { return raised.count() >= 4; }, 5000));
    // A line longer than any command is dropped whole; the next line counts again.
    pipe.Write(QByteArray(300, 'x').constData());
    pipe.Write("raise\nraise\n");
    EXPECT_TRUE(QTest::qWaitFor([&] { return raised.count() >= 5; }, 5000));
    EXPECT_EQ(ended.count(), 0);

    pipe.CloseWriteEnd();
    ASSERT_TRUE(ended.wait(5000));
    EXPECT_FALSE(channel.IsListening());
    EXPECT_EQ(raised.count(), 5);
}

TEST(MonitorChannelTest, ASocketIsReadToo)
{
    int ends[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    MonitorChannel channel(ends[0]);
    ASSERT_TRUE(channel.IsListening());
    QSignalSpy raised(&channel, &MonitorChannel::RaiseRequested);
    QSignalSpy ended(&channel, &MonitorChannel::Ended);
    ASSERT_EQ(::write(ends[1], "raise\n", 6), 6);
    EXPECT_TRUE(raised.wait(5000));
    ::close(ends[1]);
    EXPECT_TRUE(ended.wait(5000));
    ::close(ends[0]);
}

// Started by hand, the program's input is a terminal, /dev/null or a file: its end says
// nothing about a monitor, so the window stays for its countdown.
TEST(MonitorChannelTest, AnInputThatIsNoPipeIsNotRead)
{
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    for (const QByteArray &path : {QByteArray("/dev/null"), QFile::encodeName(file.fileName())}) {
        SCOPED_TRACE(path.toStdString());
        const int descriptor = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(descriptor, 0);
        MonitorChannel channel(descriptor);
        EXPECT_FALSE(channel.IsListening());
        ::close(descriptor);
    }
    MonitorChannel closed(-1);
    EXPECT_FALSE(closed.IsListening());
}

} // namespace
