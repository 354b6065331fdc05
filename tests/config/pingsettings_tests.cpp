// The [PING] keys: how many echoes a run sends each server and how far apart, read from
// a real settings file in a temporary program folder.

#include "config/pingsettings.h"
#include "config/settings.h"
#include "inifolder.h"

namespace {

struct PingKeysCase
{
    const char *name;
    // Also the state expected after reading: nullopt means that no file is written beforehand and
    // that none may exist afterwards.
    std::optional<QByteArray> ini;
    int count;
    int spacingMs;
};

// GoogleTest finds this overload by argument type and prints the case's name in its messages.
void PrintTo(const PingKeysCase &c, std::ostream *os)
{
    *os << c.name;
}

// IniFolder derives from the plain Test class, so GetParam has to come from the added interface.
class PingKeysTest : public IniFolder, public ::testing::WithParamInterface<PingKeysCase>
{
};

TEST_P(PingKeysTest, CountAndSpacingAreReadWithinTheirBounds)
{
    const PingKeysCase &c = GetParam();
    putIni(c.ini);
    const PingSettings read = ReadPingSettings();
    EXPECT_EQ(read.count, c.count);
    EXPECT_EQ(read.spacingMs, c.spacingMs);
    // The monitor's options carry them, and reading writes nothing back.
    MonitorSettings settings;
    ReadMonitorSettings(settings);
    EXPECT_EQ(settings.ping.count, c.count);
    EXPECT_EQ(settings.ping.spacingMs, c.spacingMs);
    // In the NoFile case both sides are nullopt, so a read that created the file with defaults
    // would fail here.
    EXPECT_EQ(iniBytes(), c.ini);
}

// The cases fix count to 1..100 and spacing to 1..1000 ms, with 1 and 20 as defaults. An empty
// value gives the default, while text reads as 0 and is then raised to 1. 99999999999 does not fit
// a 32-bit int, yet must end at 100.
INSTANTIATE_TEST_SUITE_P(
    Files, PingKeysTest,
    ::testing::Values(
        PingKeysCase{"NoFile", std::nullopt, 1, 20},
        PingKeysCase{"NoSection", QByteArray("[SETTING]\r\nITIMERN= 30\r\n"), 1, 20},
        PingKeysCase{"Both", QByteArray("[PING]\r\nCOUNT=5\r\nSPACING=50\r\n"), 5, 50},
        PingKeysCase{"AnyLetterCaseAndBlanks", QByteArray("[ping]\r\ncount = 3\r\n"), 3, 20},
        PingKeysCase{"CountZeroIsOne", QByteArray("[PING]\r\nCOUNT=0\r\n"), 1, 20},
        PingKeysCase{"NegativeCountIsOne", QByteArray("[PING]\r\nCOUNT=-4\r\n"), 1, 20},
        PingKeysCase{"TextIsZeroSoOne", QByteArray("[PING]\r\nCOUNT=many\r\n"), 1, 20},
        PingKeysCase{"EmptyIsTheDefault", QByteArray("[PING]\r\nCOUNT=\r\nSPACING=\r\n"), 1, 20},
        PingKeysCase{"HugeCountIsTheMost", QByteArray("[PING]\r\nCOUNT=99999999999\r\n"), 100, 20},
        PingKeysCase{"SpacingZeroIsOne", QByteArray("[PING]\r\nCOUNT=2\r\nSPACING=0\r\n"), 2, 1},
        PingKeysCase{"LongSpacingIsASecond", QByteArray("[PING]\r\nSPACING=60000\r\n"), 1, 1000}),
    [](const ::testing::TestParamInfo<PingKeysCase> &info) { return info.param.name; });

} // namespace
