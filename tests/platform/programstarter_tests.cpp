#include "platform/consoletools.h"
#include "platform/programstarter.h"
#include "platform/systeminfo.h"
#include "recordingstarter.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// --- Console tests ---

struct ConsoleCase
{
    const char *name;
    bool telnet;
    QString address;
    QString port;
    QStringList tools;     // what is on the search path
    QStringList arguments; // of the terminal emulator; empty: nothing is started
};

void PrintTo(const ConsoleCase &c, std::ostream *os)
{
    *os << c.name;
}

const QStringList allTools{QStringLiteral("x-terminal-emulator"), QStringLiteral("telnet"),
                           QStringLiteral("ping")};

const ConsoleCase ConsoleCases[] = {
    {"Telnet", true, "192.0.2.7", "23", allTools, {"-e", "telnet", "192.0.2.7", "23"}},
    {"Ping", false, "192.0.2.7", {}, allTools, {"-e", "ping", "192.0.2.7"}},
    {"ShellTextIsOneArgument",
     true,
     "a&b;$(id)",
     "23",
     allTools,
     {"-e", "telnet", "a&b;$(id)", "23"}},
    {"PingShellText", false, "a&b;$(id)", {}, allTools, {"-e", "ping", "a&b;$(id)"}},
    {"HostName", true, "db.example", "5432", allTools, {"-e", "telnet", "db.example", "5432"}},
    {"AddressLikeAnOption", true, "-oFoo", "23", allTools, {}},
    {"PingAddressLikeAnOption", false, "-oFoo", {}, allTools, {}},
    {"PortLikeAnOption", true, "192.0.2.7", "-23", allTools, {}},
    {"EmptyAddress", false, {}, {}, allTools, {}},
    {"EmptyPort", true, "192.0.2.7", {}, allTools, {}},
    {"Ipv6Literal", false, "2001:db8::7", {}, allTools, {"-e", "ping", "2001:db8::7"}},
    {"BracketedIpv6Unwrapped", true, "[::1]", "23", allTools, {"-e", "telnet", "::1", "23"}},
    {"BracketedIpv6WithZone",
     false,
     "[fe80::1%eth0]",
     {},
     allTools,
     {"-e", "ping", "fe80::1%eth0"}},
    {"NoTerminalEmulator", true, "192.0.2.7", "23", {"telnet", "ping"}, {}},
    {"NoTelnet", true, "192.0.2.7", "23", {"x-terminal-emulator", "ping"}, {}},
    {"NoPing", false, "192.0.2.7", {}, {"x-terminal-emulator", "telnet"}, {}},
};

class ConsoleTest : public ::testing::TestWithParam<ConsoleCase>
{
};

TEST_P(ConsoleTest, StartsTheToolInTheTerminalWithOneArgumentPerCell)
{
    const ConsoleCase &c = GetParam();
    RecordingStarter starter;
    for (const QString &tool : c.tools)
        starter.Provide(tool);
    const bool started = c.telnet ? StartTelnetConsole(starter, c.address, c.port)
                                  : StartPingConsole(starter, c.address);
    if (c.arguments.isEmpty()) {
        EXPECT_FALSE(started);
        EXPECT_TRUE(starter.started.empty());
        return;
    }
    EXPECT_TRUE(started);
    ASSERT_EQ(starter.started.size(), 1u);
    EXPECT_EQ(starter.started[0].first, starter.Find(QStringLiteral("x-terminal-emulator")));
    EXPECT_EQ(QFileInfo(starter.started[0].first).fileName(),
              QStringLiteral("x-terminal-emulator"));
    EXPECT_EQ(starter.started[0].second, c.arguments);
}

INSTANTIATE_TEST_SUITE_P(Cells, ConsoleTest, ::testing::ValuesIn(ConsoleCases),
                         [](const auto &info) { return std::string(info.param.name); });

// --- System information ---

TEST(SystemInfoTest, StartsTheFirstProgramOfTheListThatIsFound)
{
    RecordingStarter starter;
    EXPECT_FALSE(StartSystemInfoProgram(starter)) << "none on the search path";
    EXPECT_TRUE(starter.started.empty());

    starter.Provide(QStringLiteral("lshw-gtk"));
    starter.Provide(QStringLiteral("hardinfo"));
    EXPECT_TRUE(StartSystemInfoProgram(starter));
    ASSERT_EQ(starter.started.size(), 1u);
    EXPECT_EQ(starter.started[0].first, starter.Find(QStringLiteral("hardinfo")));
    EXPECT_TRUE(starter.started[0].second.isEmpty());

    starter.startResult = false; // found, but it would not start
    EXPECT_FALSE(StartSystemInfoProgram(starter));
}

// --- The real starter ---

TEST(ProgramStarterTest, StartsAProgramDetachedWithItsArgumentsUnparsed)
{
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("recordargs"));
    const QString out = dir.filePath(QStringLiteral("args.txt"));
    {
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.tmp\"\n"
                   "mv \"$0.tmp\" \""
                   + out.toUtf8() + "\"\n");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    ProgramStarter starter;
    starter.SetSearchPaths({dir.path()});
    const QString found = starter.Find(QStringLiteral("recordargs"));
    ASSERT_EQ(found, script);
    EXPECT_TRUE(starter.Find(QStringLiteral("no-such-program-here")).isEmpty());

    ASSERT_TRUE(starter.Start(found, {QStringLiteral("a&b;$(id)"), QStringLiteral("two words")}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(out); }, 10000));
    QFile result(out);
    ASSERT_TRUE(result.open(QIODevice::ReadOnly));
    EXPECT_EQ(result.readAll(), QByteArray("a&b;$(id)\ntwo words\n"));

    EXPECT_FALSE(starter.Start(dir.filePath(QStringLiteral("missing")), {}));
}

} // namespace
