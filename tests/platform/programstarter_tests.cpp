/*
 * Checks how telnet and ping consoles and a system information program are launched, and that
 * launching passes arguments on unparsed. Most tests hand the launching functions a
 * RecordingStarter, which is told what is on the search path and keeps each program and argument
 * list it is asked to start, so no terminal opens. The console functions return an empty string on
 * success and otherwise the reason to show. The last test runs a real script through
 * ProgramStarter and reads back the arguments it received.
 */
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
    // Has to be filled in for each case that starts nothing: contains() is true for an empty
    // string, so a blank here would check nothing.
    QString reason;        // a part of the reason given when nothing is started
};

// googletest finds this overload by argument type and shows the case's name in its messages
// instead of the raw bytes of the struct.
void PrintTo(const ConsoleCase &c, std::ostream *os)
{
    *os << c.name;
}

// Has to stay above ConsoleCases, which copies it during start-up; objects in one source file are
// initialised in the order they are defined.
const QStringList allTools{QStringLiteral("x-terminal-emulator"), QStringLiteral("telnet"),
                           QStringLiteral("ping")};

// Shell characters pass through untouched as one argument, while a leading "-" is refused because
// the tool would read it as an option. Brackets around an IPv6 address are taken off, so "[::1]"
// reaches telnet as "::1", and a zone such as "%eth0" is kept.
const ConsoleCase ConsoleCases[] = {
    {"Telnet", true, "192.0.2.7", "23", allTools, {"-e", "telnet", "192.0.2.7", "23"}, {}},
    {"Ping", false, "192.0.2.7", {}, allTools, {"-e", "ping", "192.0.2.7"}, {}},
    {"ShellTextIsOneArgument",
     true,
     "a&b;$(id)",
     "23",
     allTools,
     {"-e", "telnet", "a&b;$(id)", "23"},
     {}},
    {"PingShellText", false, "a&b;$(id)", {}, allTools, {"-e", "ping", "a&b;$(id)"}, {}},
    {"HostName", true, "db.example", "5432", allTools, {"-e", "telnet", "db.example", "5432"}, {}},
    {"AddressLikeAnOption", true, "-oFoo", "23", allTools, {}, "“-”"},
    {"PingAddressLikeAnOption", false, "-oFoo", {}, allTools, {}, "“-”"},
    {"PortLikeAnOption", true, "192.0.2.7", "-23", allTools, {}, "“-”"},
    {"EmptyAddress", false, {}, {}, allTools, {}, "为空"},
    {"EmptyPort", true, "192.0.2.7", {}, allTools, {}, "为空"},
    {"Ipv6Literal", false, "2001:db8::7", {}, allTools, {"-e", "ping", "2001:db8::7"}, {}},
    {"BracketedIpv6Unwrapped", true, "[::1]", "23", allTools, {"-e", "telnet", "::1", "23"}, {}},
    {"BracketedIpv6WithZone",
     false,
     "[fe80::1%eth0]",
     {},
     allTools,
     {"-e", "ping", "fe80::1%eth0"},
     {}},
    {"NoTerminalEmulator", true, "192.0.2.7", "23", {"telnet", "ping"}, {}, "找不到终端程序"},
    {"NoTelnet", true, "192.0.2.7", "23", {"x-terminal-emulator", "ping"}, {}, "找不到 telnet"},
    {"NoPing", false, "192.0.2.7", {}, {"x-terminal-emulator", "telnet"}, {}, "找不到 ping"},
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
    const QString reason = c.telnet ? StartTelnetConsole(starter, c.address, c.port)
                                    : StartPingConsole(starter, c.address);
    // No expected arguments marks a refusal: a reason with the common opening must come back, and
    // nothing may have been started before the refusal.
    if (c.arguments.isEmpty()) {
        EXPECT_TRUE(reason.contains(c.reason)) << reason.toStdString();
        EXPECT_TRUE(reason.startsWith(QStringLiteral("无法打开控制台"))) << reason.toStdString();
        EXPECT_TRUE(starter.started.empty());
        return;
    }
    EXPECT_EQ(reason, QString());
    // An assertion that ends the test, since the lines below index the first entry and would read
    // past an empty list.
    ASSERT_EQ(starter.started.size(), 1u);
    EXPECT_EQ(starter.started[0].first, starter.Find(QStringLiteral("x-terminal-emulator")));
    EXPECT_EQ(starter.started[0].second, c.arguments);
}

// The case names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cells, ConsoleTest, ::testing::ValuesIn(ConsoleCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Each terminal emulator alone on the search path, with the way it takes a command as an
// argument list (an option that takes one string would run "telnet 192.0.2.7 23" as
// one program name, or through a shell).
struct TerminalCase
{
    const char *terminal;
    QStringList arguments;
};

// The command always ends the list, one word per argument; what differs is the option before it:
// "-e", "-x", "--" or, for xdg-terminal-exec, kitty and foot, none.
const TerminalCase TerminalCases[] = {
    {"xdg-terminal-exec", {"telnet", "192.0.2.7", "23"}},
    {"x-terminal-emulator", {"-e", "telnet", "192.0.2.7", "23"}},
    {"gnome-terminal", {"--", "telnet", "192.0.2.7", "23"}},
    {"konsole", {"-e", "telnet", "192.0.2.7", "23"}},
    {"xfce4-terminal", {"-x", "telnet", "192.0.2.7", "23"}},
    {"mate-terminal", {"-x", "telnet", "192.0.2.7", "23"}},
    {"lxterminal", {"-e", "telnet", "192.0.2.7", "23"}},
    {"qterminal", {"-e", "telnet", "192.0.2.7", "23"}},
    {"alacritty", {"-e", "telnet", "192.0.2.7", "23"}},
    {"kitty", {"telnet", "192.0.2.7", "23"}},
    {"foot", {"telnet", "192.0.2.7", "23"}},
    {"xterm", {"-e", "telnet", "192.0.2.7", "23"}},
};

TEST(ConsoleTerminalTest, EachTerminalAloneGetsTheCommandAsSeparateArguments)
{
    for (const TerminalCase &c : TerminalCases) {
        SCOPED_TRACE(c.terminal);
        RecordingStarter starter;
        starter.Provide(QStringLiteral("telnet"));
        starter.Provide(QString::fromLatin1(c.terminal));
        EXPECT_EQ(StartTelnetConsole(starter, QStringLiteral("192.0.2.7"), QStringLiteral("23")),
                  QString());
        ASSERT_EQ(starter.started.size(), 1u);
        EXPECT_EQ(starter.started[0].first, starter.Find(QString::fromLatin1(c.terminal)));
        EXPECT_EQ(starter.started[0].second, c.arguments);
    }
}

TEST(ConsoleTerminalTest, TheDesktopsChoiceComesFirstAndXtermLast)
{
    const struct
    {
        // The expected terminal stands last and xterm first in each list, so a choice that
        // followed the order of installation would fail. With xterm, foot and alacritty present,
        // alacritty must win.
        QStringList installed;
        QString chosen;
    } cases[] = {
        {{"xterm", "konsole", "x-terminal-emulator", "xdg-terminal-exec"}, "xdg-terminal-exec"},
        {{"xterm", "gnome-terminal", "x-terminal-emulator"}, "x-terminal-emulator"},
        {{"xterm", "foot", "kitty", "konsole", "gnome-terminal"}, "gnome-terminal"},
        {{"xterm", "foot", "alacritty"}, "alacritty"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.chosen.toStdString());
        RecordingStarter starter;
        starter.Provide(QStringLiteral("ping"));
        for (const QString &terminal : c.installed)
            starter.Provide(terminal);
        EXPECT_EQ(StartPingConsole(starter, QStringLiteral("192.0.2.7")), QString());
        ASSERT_EQ(starter.started.size(), 1u);
        EXPECT_EQ(starter.started[0].first, starter.Find(c.chosen));
    }
}

TEST(ConsoleTerminalTest, ATerminalThatWillNotStartIsNamed)
{
    RecordingStarter starter;
    starter.Provide(QStringLiteral("telnet"));
    starter.Provide(QStringLiteral("xterm"));
    // The terminal is still found but starting it fails, so the reason has to come from the start
    // and not from the search.
    starter.startResult = false;
    const QString reason =
        StartTelnetConsole(starter, QStringLiteral("192.0.2.7"), QStringLiteral("23"));
    EXPECT_TRUE(reason.contains(starter.Find(QStringLiteral("xterm")))) << reason.toStdString();
}

// --- System information ---

TEST(SystemInfoTest, StartsTheFirstProgramOfTheListThatIsFound)
{
    RecordingStarter starter;
    EXPECT_FALSE(StartSystemInfoProgram(starter)) << "none on the search path";
    EXPECT_TRUE(starter.started.empty());

    starter.Provide(QStringLiteral("lshw-gtk"));
    // Provided after lshw-gtk yet expected to be the one started: the preference lies in the
    // function's own list, not in the order of installation.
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
        // The script prints each argument on a line of its own into a temporary file, then renames
        // it. The output file therefore appears only once complete, and the wait below can go by
        // its existence alone.
        file.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.tmp\"\n"
                   "mv \"$0.tmp\" \""
                   + out.toUtf8() + "\"\n");
        // Writes out the buffered text and gives up the write handle before the script runs; Linux
        // can refuse to execute a file that is still open for writing.
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    ProgramStarter starter;
    // Limits the search to the temporary folder, so the script is found there and installed
    // programs play no part.
    starter.SetSearchPaths({dir.path()});
    const QString found = starter.Find(QStringLiteral("recordargs"));
    ASSERT_EQ(found, script);
    EXPECT_TRUE(starter.Find(QStringLiteral("no-such-program-here")).isEmpty());

    ASSERT_TRUE(starter.Start(found, {QStringLiteral("a&b;$(id)"), QStringLiteral("two words")}));
    // The script runs detached, so Start can return before it has written anything.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(out); }, 10000));
    QFile result(out);
    ASSERT_TRUE(result.open(QIODevice::ReadOnly));
    // Two lines for two arguments: splitting at the space would give three, and a shell would have
    // acted on "&", ";" and "$(id)".
    EXPECT_EQ(result.readAll(), QByteArray("a&b;$(id)\ntwo words\n"));

    // A program that does not exist is reported by the return value at once, with no waiting.
    EXPECT_FALSE(starter.Start(dir.filePath(QStringLiteral("missing")), {}));
}

} // namespace
