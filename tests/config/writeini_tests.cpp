/*
 * Checks what writing one setting does to the file: which bytes change, how the file is replaced,
 * who owns it afterwards and which input is refused. The first table compares whole files before
 * and after a write. The later tests use file system facts such as inode, owner and mode to tell a
 * replaced file from one updated in place, which is the fallback when the folder accepts no new
 * files. Several of them need root or a file system with the immutable flag and skip themselves
 * elsewhere.
 */
#include "config/profilefile.h"
#include "inifolder.h"
#include "readonlyfile.h"

#include <fcntl.h>
#include <functional>
#include <linux/fs.h>
#include <sys/fsuid.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

const QString SetupSection = QStringLiteral("SETUP");
const QString SettingSection = QStringLiteral("SETTING");

// ---- Writes: the key's line changes or is added, every other byte stays ---------------------

struct WriteCase
{
    const char *name;
    std::optional<QByteArray> before;
    // Runs after the file has been put in place, so the write meets the prepared contents.
    std::function<void()> write;
    QByteArray after;
};

void PrintTo(const WriteCase &c, std::ostream *os)
{
    *os << c.name;
}

class WriteTest : public IniFolder, public ::testing::WithParamInterface<WriteCase>
{
};

// The comparison covers the whole file, so a lost comment, a changed line ending or an altered
// foreign byte fails the test.
TEST_P(WriteTest, ChangesOnlyTheKeysLine)
{
    const WriteCase &c = GetParam();
    putIni(c.before);
    c.write();
    EXPECT_EQ(iniBytes(), c.after);
}

// The stored text is a blank and 30: a number that is not negative gets a blank where the minus
// sign would stand.
void timer30()
{
    WriteIniInt(SettingSection, QStringLiteral("ITIMERN"), 30);
}

void skinB()
{
    WriteIniString(SetupSection, QStringLiteral("SKIN"), QStringLiteral("b.she"));
}

// The key's line is rewritten as a whole, so its indentation, the file's spelling of the name and
// a trailing remark are lost, while the other lines keep their bytes. Of duplicate keys or
// sections the first is used, as in reading. A last line without an ending is completed before
// anything is added, in the file's own style. An empty string leaves the key with nothing after
// the equals sign. In the binary case 12 bytes grow by 1 + 8 + 11 to 32.
INSTANTIATE_TEST_SUITE_P(
    IniWrite, WriteTest,
    ::testing::Values(
        WriteCase{"CreatesTheFile", std::nullopt, timer30, "[SETTING]\nITIMERN= 30\n"},
        WriteCase{"ZeroHasLeadingBlank", std::nullopt,
                  [] { WriteIniInt(SettingSection, QStringLiteral("IPINGLIM"), 0); },
                  "[SETTING]\nIPINGLIM= 0\n"},
        WriteCase{"NegativeHasSignInItsPlace", std::nullopt,
                  [] { WriteIniInt(SettingSection, QStringLiteral("LSTRESULT1"), -5); },
                  "[SETTING]\nLSTRESULT1=-5\n"},
        WriteCase{"StringStoredUnchanged", std::nullopt,
                  [] { WriteIniString(SettingSection, QStringLiteral("MAINHEIGHT"), u" 9000 "_s); },
                  "[SETTING]\nMAINHEIGHT= 9000 \n"},
        WriteCase{"EmptyString", "[SETUP]\nSKIN=a.she\n",
                  [] { WriteIniString(SetupSection, QStringLiteral("SKIN"), QString()); },
                  "[SETUP]\nSKIN=\n"},
        WriteCase{"ReplacesInPlaceKeepingForeignLines",
                  "; qorvinmon\r\n[setting]\r\n  itimern = 10 ; old\r\nFOREIGN=keep me\r\n\r\n"
                  "[Other]\r\nX=\x80\xFF odd\r\n",
                  timer30,
                  "; qorvinmon\r\n[setting]\r\nITIMERN= 30\r\nFOREIGN=keep me\r\n\r\n"
                  "[Other]\r\nX=\x80\xFF odd\r\n"},
        WriteCase{"ReplacesFirstOfDuplicateKeys", "[SETTING]\nITIMERN=1\nITIMERN=2\n", timer30,
                  "[SETTING]\nITIMERN= 30\nITIMERN=2\n"},
        WriteCase{"ReplacesInFirstOfDuplicateSections", "[SETTING]\nA=1\n[SETTING]\nITIMERN=2\n",
                  timer30, "[SETTING]\nA=1\nITIMERN= 30\n[SETTING]\nITIMERN=2\n"},
        WriteCase{"NewKeyAfterTheSectionsLastKey",
                  "[SETTING]\nITIMERN= 30\nIREPLYLIM= 5\n\n; sound\n[SETUP]\nSKIN=a.she\n",
                  [] { WriteIniInt(SettingSection, QStringLiteral("IPINGLIM"), 7); },
                  "[SETTING]\nITIMERN= 30\nIREPLYLIM= 5\nIPINGLIM= 7\n\n; sound\n[SETUP]\n"
                  "SKIN=a.she\n"},
        WriteCase{"NewKeyInSectionWithoutKeys", "[SETTING]\n\n[SETUP]\nSKIN=a.she\n", timer30,
                  "[SETTING]\nITIMERN= 30\n\n[SETUP]\nSKIN=a.she\n"},
        WriteCase{
            "NewKeyAfterLastLineWithoutEnding", "[SETUP]\r\nSKIN=a.she",
            [] { WriteIniString(SetupSection, QStringLiteral("PLAYSND"), QStringLiteral("1")); },
            "[SETUP]\r\nSKIN=a.she\r\nPLAYSND=1\r\n"},
        WriteCase{"NewSectionAtTheEnd", "[SETTING]\nITIMERN= 30\n\n", skinB,
                  "[SETTING]\nITIMERN= 30\n\n[SETUP]\nSKIN=b.she\n"},
        WriteCase{"NewSectionAfterLastLineWithoutEnding", "[SETTING]\r\nITIMERN= 30", skinB,
                  "[SETTING]\r\nITIMERN= 30\r\n[SETUP]\r\nSKIN=b.she\r\n"},
        WriteCase{"ByteOrderMarkKept", "\xEF\xBB\xBF[SETUP]\nSKIN=a.she\n", skinB,
                  "\xEF\xBB\xBF[SETUP]\nSKIN=b.she\n"},
        WriteCase{"ChineseInSystemCodePage", "[SETUP]\nSKIN=a.she\n",
                  [] { WriteIniString(SetupSection, QStringLiteral("SKIN"), u"皮肤.she"_s); },
                  SystemBytes(u"[SETUP]\nSKIN=皮肤.she\n"_s)},
        WriteCase{"BinaryBytesBeforeKept", QByteArray("\0\x01\x80\xFFgarbage[", 12), skinB,
                  QByteArray("\0\x01\x80\xFFgarbage[\n[SETUP]\nSKIN=b.she\n", 32)}),
    CaseName());

TEST_F(IniFolder, WrittenValuesReadBack)
{
    WriteIniInt(SettingSection, QStringLiteral("LSTRESULT13"), -1200);
    WriteIniInt(SettingSection, QStringLiteral("ITIMERN"), 30);
    // The leading blank is written but trimmed when read, so the value comes back without it; the
    // blank inside stays.
    WriteIniString(SetupSection, QStringLiteral("SKIN"), u" 蓝色 .she"_s);
    EXPECT_EQ(ReadIniInt(SettingSection, QStringLiteral("LSTRESULT13"), 1000), qint16(-1200));
    EXPECT_EQ(ReadIniInt(SettingSection, QStringLiteral("ITIMERN"), 1), qint16(30));
    EXPECT_EQ(ReadIniString(SetupSection, QStringLiteral("SKIN"), QStringLiteral("skinh.she")),
              u"蓝色 .she"_s);
}

// A reader that still holds the old file sees it whole: the write puts a new file in its place
// instead of rewriting the old one.
TEST_F(IniFolder, WriteReplacesTheFileInsteadOfRewritingIt)
{
    const QByteArray before = "[SETTING]\nITIMERN= 10\n";
    putIni(before);
    const QString earlier = m_dir.filePath(QStringLiteral("earlier.ini"));
    // A second hard link keeps the old file reachable under another name. A write that changed the
    // old file itself would show up through this link too.
    ASSERT_EQ(
        ::link(QFile::encodeName(iniPath()).constData(), QFile::encodeName(earlier).constData()),
        0);
    timer30();
    EXPECT_EQ(iniBytes(), "[SETTING]\nITIMERN= 30\n");
    QFile old(earlier);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), before);
}

// ---- Folders that refuse new files, and files of another user -------------------------------

constexpr uid_t NobodyId = 65534;

// A failed stat is reported without ending the test and returns zeros, because the fatal
// assertions cannot be used in a function that returns a value.
struct stat statOf(const QString &path)
{
    struct stat st = {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    return st;
}

// How a folder refuses new files while its file stays writable.
enum class FolderLock {
    NoWriteRight, // the user may not write the folder (EACCES)
    Immutable,    // the folder carries the immutable flag (EPERM, even for root)
};

// While it lives, the folder refuses new files as asked. Without write right, this
// thread meets file permissions as the user "nobody" (root's file rights are dropped
// with it); a run that is not root makes the folder read-only instead. Ready() is false
// where the lock cannot be set here.
class LockedFolder
{
public:
    // For root, mode 0755 is needed because the temporary folder is closed to others: the user
    // nobody must be able to enter it and reach the file, but not create one. setfsuid changes
    // just the identity used for file access, so geteuid() still returns 0 and the destructor
    // takes the matching branch.
    LockedFolder(const QString &folder, FolderLock lock)
        : m_folder(QFile::encodeName(folder))
        , m_lock(lock)
    {
        if (m_lock == FolderLock::Immutable) {
            m_ready = setImmutable(true);
        } else if (::geteuid() == 0) {
            ::chmod(m_folder.constData(), 0755);
            ::setfsuid(NobodyId);
        } else {
            ::chmod(m_folder.constData(), 0555);
        }
    }
    ~LockedFolder()
    {
        if (m_lock == FolderLock::Immutable) {
            // If the flag was never set, there is nothing to take back.
            if (m_ready)
                setImmutable(false);
            return;
        }
        // Root's identity has to return before the chmod, since nobody does not own the folder.
        // The folder must be writable again for the temporary files to be removed.
        if (::geteuid() == 0)
            ::setfsuid(0);
        ::chmod(m_folder.constData(), 0700);
    }
    // A copy would undo the lock a second time, while the original may still rely on it.
    LockedFolder(const LockedFolder &) = delete;
    LockedFolder &operator=(const LockedFolder &) = delete;

    bool Ready() const { return m_ready; }

private:
    bool setImmutable(bool on) { return SetImmutableFlag(QFile::decodeName(m_folder), on); }

    QByteArray m_folder;
    FolderLock m_lock;
    // Stays true for NoWriteRight; setting the immutable flag is what can turn it false.
    bool m_ready = true;
};

struct LockCase
{
    const char *name;
    FolderLock lock;
};

void PrintTo(const LockCase &c, std::ostream *os)
{
    *os << c.name;
}

class LockedFolderTest : public IniFolder, public ::testing::WithParamInterface<LockCase>
{
};

// When no new file can be created next to the old one, the write has to fall back to changing the
// existing file. The unchanged inode proves that this happened, the reverse of what the hard link
// shows for an ordinary folder.
TEST_P(LockedFolderTest, FileIsStillUpdatedInPlace)
{
    putIni("[SETTING]\nITIMERN= 10\n");
    const QByteArray file = QFile::encodeName(iniPath());
    // Root's case: a file the folder's owner let everyone write; a user's case: the user's
    // own file.
    ASSERT_EQ(::chmod(file.constData(), ::geteuid() == 0 ? 0666 : 0640), 0);
    const struct stat before = statOf(iniPath());
    {
        // The inner block ends the lock before the checks, and a skip leaves through the
        // destructor too, so the folder is unlocked on either path.
        LockedFolder locked(m_dir.path(), GetParam().lock);
        if (!locked.Ready())
            GTEST_SKIP() << "the folder's immutable flag cannot be set here (needs root and a "
                            "file system that keeps the flag)";
        timer30();
    }
    EXPECT_EQ(iniBytes(), "[SETTING]\nITIMERN= 30\n");
    const struct stat after = statOf(iniPath());
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    // No temporary file may remain from the attempt to create a new one.
    EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("VivUrireConfig.ini")});
}

INSTANTIATE_TEST_SUITE_P(FolderRefusesNewFiles, LockedFolderTest,
                         ::testing::Values(LockCase{"WithoutWriteRight", FolderLock::NoWriteRight},
                                           LockCase{"Immutable", FolderLock::Immutable}),
                         CaseName());

// A replacement file created by root would belong to root, and with mode 0640 the user could then
// no longer use the settings. Owner, group and mode must therefore survive the write.
TEST_F(IniFolder, RootWritingAUsersFileKeepsItsOwnerAndMode)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can write another user's file";
    putIni("[SETTING]\nITIMERN= 10\n");
    const QByteArray file = QFile::encodeName(iniPath());
    ASSERT_EQ(::chown(file.constData(), NobodyId, NobodyId), 0);
    ASSERT_EQ(::chmod(file.constData(), 0640), 0);
    // Runs as root, unlike the locked folder test, where file access is switched to nobody.
    timer30();
    EXPECT_EQ(iniBytes(), "[SETTING]\nITIMERN= 30\n");
    const struct stat after = statOf(iniPath());
    EXPECT_EQ(after.st_uid, NobodyId);
    EXPECT_EQ(after.st_gid, gid_t(NobodyId));
    EXPECT_EQ(after.st_mode & 07777, 0640u);
}

// ---- Names and values that a line cannot hold are refused, the file untouched ----------------

struct RefusedCase
{
    const char *name;
    QString section;
    QString key;
    QString value;
};

void PrintTo(const RefusedCase &c, std::ostream *os)
{
    *os << c.name;
}

class RefusedWriteTest : public IniFolder, public ::testing::WithParamInterface<RefusedCase>
{
};

// Goes to ProfileFile directly, because its result tells a refusal from a write that happened to
// change nothing.
TEST_P(RefusedWriteTest, ReportsFalseAndKeepsTheFile)
{
    const RefusedCase &c = GetParam();
    const QByteArray before = "[SETUP]\nSKIN=a.she\n";
    putIni(before);
    EXPECT_FALSE(ProfileFile(iniPath()).writeString(c.section, c.key, c.value));
    EXPECT_EQ(iniBytes(), before);
}

// Each of these would be read back as something else or could not be stored. A value with a line
// break would continue as a line of its own, SK=IN with x would read as key SK with value IN=x,
// and a key starting with a bracket or semicolon would become a header or a comment. Reading stops
// at a zero byte, and a lone surrogate has no valid encoding.
INSTANTIATE_TEST_SUITE_P(
    IniRefused, RefusedWriteTest,
    ::testing::Values(RefusedCase{"LineBreakInValue", "SETUP", "SKIN", "a\nb"},
                      RefusedCase{"CarriageReturnInValue", "SETUP", "SKIN", "a\rb"},
                      RefusedCase{"NulInValue", "SETUP", "SKIN", QString(QChar(u'\0'))},
                      RefusedCase{"EqualsInKey", "SETUP", "SK=IN", "x"},
                      RefusedCase{"BlankKey", "SETUP", "  ", "x"},
                      RefusedCase{"KeyLikeSection", "SETUP", "[SKIN]", "x"},
                      RefusedCase{"KeyLikeComment", "SETUP", ";SKIN", "x"},
                      RefusedCase{"BlankSection", " ", "SKIN", "x"},
                      RefusedCase{"LineBreakInSection", "SET\nUP", "SKIN", "x"},
                      RefusedCase{"LoneSurrogate", "SETUP", "SKIN", QString(QChar(0xD800))}),
    CaseName());

} // namespace
