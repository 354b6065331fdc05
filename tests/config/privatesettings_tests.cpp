/*
 * Checks that a settings file holding a token or a webhook address ends up readable by its owner
 * alone, and that a file without such a secret keeps its mode. The tests write a file, give it a
 * mode, pass the settings read from it to KeepSettingsFilePrivate, and then look at the mode, the
 * returned log line and the failure flag.
 */
#include "config/privatesettingsfile.h"
#include "config/profilefile.h"
#include "config/servicesettings.h"
#include "inifolder.h"
#include "readonlyfile.h"

#include <sys/stat.h>

namespace {

mode_t ModeOf(const QString &path)
{
    struct stat info
    {
    };
    // The mask drops the file type, so a regular file's 0100644 is returned as 0644. A failed stat
    // gives 0, which matches none of the modes expected here.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode & 07777;
}

bool SetMode(const QString &path, mode_t mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

struct PrivacyCase
{
    const char *name;
    QByteArray ini;
    mode_t before;
    mode_t after;
    bool said; // a line for the log
};

void PrintTo(const PrivacyCase &c, std::ostream *os)
{
    *os << c.name;
}

class PrivacyTest : public IniFolder, public ::testing::WithParamInterface<PrivacyCase>
{
};

TEST_P(PrivacyTest, SecretsLeaveTheFileToItsOwner)
{
    const PrivacyCase &c = GetParam();
    putIni(c.ini);
    ASSERT_TRUE(SetMode(iniPath(), c.before));
    // Starts with the opposite of the expected result, so the check also proves that the call sets
    // it.
    bool failed = true;
    const QString line = KeepSettingsFilePrivate(iniPath(), ReadServiceSettings(), failed);
    EXPECT_FALSE(failed);
    EXPECT_EQ(!line.isEmpty(), c.said) << line.toStdString();
    EXPECT_EQ(ModeOf(iniPath()), c.after);
    EXPECT_EQ(iniBytes(), c.ini) << "the contents stay as they were";
}

INSTANTIATE_TEST_SUITE_P(
    Files, PrivacyTest,
    ::testing::Values(
        PrivacyCase{"TokenInAReadableFile", "[METRICS]\r\nLISTEN=0.0.0.0:9100\r\nTOKEN=s3cret\r\n",
                    0644, 0600, true},
        PrivacyCase{"WebhookInAGroupFile", "[ALARM]\r\nWEBHOOK=https://chat.example/hook/k3y\r\n",
                    0660, 0600, true},
        PrivacyCase{"TokenInAPrivateFile", "[METRICS]\r\nTOKEN=s3cret\r\n", 0600, 0600, false},
        PrivacyCase{"EmptyTokenIsNoSecret", "[METRICS]\r\nTOKEN=\r\nLISTEN=127.0.0.1:9100\r\n",
                    0644, 0644, false},
        PrivacyCase{"NoSecretAtAll", "[SETUP]\r\nTIMEOUT=3000\r\n", 0644, 0644, false}),
    CaseName());

// Writing a key normally puts a new file in place of the old one, so the tightened mode has to be
// carried over to it.
TEST_F(PrivacyTest, ProgramRewritesKeepThePrivateMode)
{
    putIni(QByteArray("[METRICS]\r\nTOKEN=s3cret\r\n"));
    ASSERT_TRUE(SetMode(iniPath(), 0644));
    bool failed = true;
    KeepSettingsFilePrivate(iniPath(), ReadServiceSettings(), failed);
    ASSERT_EQ(ModeOf(iniPath()), mode_t(0600));
    ASSERT_TRUE(ProfileFile(iniPath()).writeString(u"SETUP", u"TIMEOUT", u"5000"));
    EXPECT_EQ(ModeOf(iniPath()), mode_t(0600));
    EXPECT_TRUE(iniBytes()->contains("TIMEOUT=5000"));
}

TEST_F(PrivacyTest, FileThatCannotBeChangedIsReportedAsFailed)
{
    putIni(QByteArray("[METRICS]\r\nTOKEN=s3cret\r\n"));
    ASSERT_TRUE(SetMode(iniPath(), 0644));
    // The flag makes chmod fail even for root, which ordinary permissions would not do.
    if (!SetImmutableFlag(iniPath(), true))
        GTEST_SKIP() << "the immutable flag cannot be set here";
    bool failed = false;
    const QString line = KeepSettingsFilePrivate(iniPath(), ReadServiceSettings(), failed);
    // Cleared before the checks, because the temporary folder cannot be removed while the file is
    // immutable.
    SetImmutableFlag(iniPath(), false);
    EXPECT_TRUE(failed);
    EXPECT_TRUE(line.contains(QStringLiteral("chmod 600"))) << line.toStdString();
    EXPECT_EQ(ModeOf(iniPath()), mode_t(0644));
}

} // namespace
