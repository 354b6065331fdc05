#include "app/formmain.h"
#include "config/settings.h"
#include "store/statements.h"
#include "ui/dialogs/formfind.h"
#include "ui/dialogs/forminfo.h"
#include "ui/dialogs/formserver.h"
#include "ui/dialogs/formserverconnection.h"
#include "ui/dialogs/formserveredit.h"
#include "ui/dialogs/formsetup.h"
#include "ui/dialogs/frmabout.h"
#include "ui/skin/defaultskin.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTranslator>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <tuple>

#include "clippedtexts.h"
#include "programfolder.h"

// Every window of the program shows each of its texts whole, with the fonts installed
// here, in each look the program ships and without one, in Chinese and in English. The test runs
// once at scale 1 and once at QT_SCALE_FACTOR=2 (its registration sets it).

namespace {

struct Look
{
    const char *name;
    std::function<QString()> styleSheet;
};

void PrintTo(const Look &look, std::ostream *os)
{
    *os << look.name;
}

QString shippedSkin(const char *fileName)
{
    QFile file(QDir(QStringLiteral(QORVINMON_SKIN_DIR)).filePath(QString::fromLatin1(fileName)));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

const Look looks[] = {
    {"Plain", [] { return QString(); }},
    {"BuiltIn", [] { return DefaultSkinStyleSheet(); }},
    {"Contrast", [] { return shippedSkin("contrast.she"); }},
    {"Dark", [] { return shippedSkin("dark.she"); }},
};

// The widest texts the boxes are made for: a port, a 16-bit setting.
const QString widestPort = QStringLiteral("65535");
const QString widestSetting = QStringLiteral("32767");

// The program's two languages: the Chinese source texts and the English translation.
enum class Language { Chinese, English };

class WholeTextsTest : public ::testing::TestWithParam<std::tuple<Look, Language>>
{
protected:
    void SetUp() override
    {
        if (std::get<1>(GetParam()) == Language::English) {
            ASSERT_TRUE(m_english.load(QStringLiteral(":/i18n/qorvinmon_en.qm")));
            QCoreApplication::installTranslator(&m_english);
        }
        ASSERT_TRUE(folder.IsValid());
        for (const char *skin : {"skinh.she", "contrast.she", "dark.she"})
            ASSERT_TRUE(folder.Write(QStringLiteral("Skin/") + QString::fromLatin1(skin),
                                     shippedSkin(skin).toUtf8()));
        const Look &look = std::get<0>(GetParam());
        const QString sheet = look.styleSheet();
        ASSERT_TRUE(std::string(look.name) == "Plain" || !sheet.isEmpty());
        qApp->setStyleSheet(sheet);
    }
    void TearDown() override
    {
        qApp->setStyleSheet(QString());
        QCoreApplication::removeTranslator(&m_english);
    }

    // Shows the window as the user gets it, lets its layouts settle and measures it.
    static QStringList clippedIn(QWidget &window)
    {
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        QCoreApplication::processEvents();
        return ClippedTexts::Find(&window);
    }

    ProgramFolder folder;

private:
    QTranslator m_english;
};

TEST(WholeTextsFonts, TheInstalledChineseFontIsThere)
{
    // The package the install script brings; without it Chinese is drawn as boxes and
    // nothing here measures what a user sees.
    EXPECT_TRUE(QFontDatabase::families().contains(QStringLiteral("WenQuanYi Micro Hei")))
        << "fonts-wqy-microhei is not installed (scripts/install-deps.sh installs it)";
}

TEST_P(WholeTextsTest, MainWindowButtonsPanelsAndColumnHeaders)
{
    // The skin comes after the window is made, as at start-up.
    const QString sheet = qApp->styleSheet();
    qApp->setStyleSheet(QString());
    FormMain window;
    window.SetProcessEnderForTesting([] {});
    qApp->setStyleSheet(sheet);
    EXPECT_EQ(clippedIn(window), QStringList());

    // And again when it is chosen from the theme menu while the window shows.
    qApp->setStyleSheet(QString());
    qApp->setStyleSheet(sheet);
    QCoreApplication::processEvents();
    EXPECT_EQ(ClippedTexts::Find(&window), QStringList());
    // While monitoring runs, the start button offers to stop.
    window.SetStartCaption(QCoreApplication::translate("MonitorEngine", "停止监控"));
    EXPECT_EQ(ClippedTexts::Find(&window), QStringList());
}

TEST_P(WholeTextsTest, ColumnsAnEarlierVersionStoredAtTheDesignWidth)
{
    // Every exit so far wrote the design width of each column the user left alone.
    ASSERT_TRUE(folder.Write(QStringLiteral("VivUrireConfig.ini"),
                             "[SETTING]\r\nLSTRESULT2=1000\r\nLSTRESULT7=1000\r\n"));
    FormMain window;
    window.SetProcessEnderForTesting([] {});
    window.Form_Load();
    EXPECT_EQ(clippedIn(window), QStringList());
    window.CmdExit_Click();
    const QByteArray ini = folder.IniBytes();
    EXPECT_TRUE(ini.contains("LSTRESULT2= 1000\r\n")) << ini.toStdString();
    EXPECT_TRUE(ini.contains("LSTRESULT7= 1000\r\n")) << ini.toStdString();
}

TEST_P(WholeTextsTest, AddAndEditDialogsWithTheWidestPort)
{
    FormServer add(ServerListLoader{});
    add.findChild<QLineEdit *>(QStringLiteral("TextPort"))->setText(widestPort);
    EXPECT_EQ(clippedIn(add), QStringList());

    FormServerEdit edit(ServerListLoader{});
    edit.setServer(QStringLiteral("7"), {QStringLiteral("服务器"), QStringLiteral("10.0.0.1"),
                                         widestPort, QString(), QString(), true});
    EXPECT_EQ(clippedIn(edit), QStringList());
}

TEST_P(WholeTextsTest, DetailDialogWithTheWidestPortAndStateLine)
{
    FormInfo info;
    info.setServer({QStringLiteral("服务器"), QStringLiteral("255.255.255.255"), widestPort,
                    QString(), QString(), true});
    info.show();
    QCoreApplication::processEvents();
    // The state line's timer has had its turn; the widest line stands until the next.
    // The state line with the longest address and each state name it can show.
    for (const QString &state : FillWskStateNames()) {
        info.findChild<QLabel *>(QStringLiteral("lb_WskState"))
            ->setText(ServerConnectionTest::StateText(QStringLiteral("255.255.255.255"),
                                                      QStringLiteral("65535"), state));
        EXPECT_EQ(ClippedTexts::Find(&info), QStringList());
    }
}

TEST_P(WholeTextsTest, SearchDialog)
{
    FormFind find(ServerListLoader{});
    EXPECT_EQ(clippedIn(find), QStringList());
}

TEST_P(WholeTextsTest, SettingsDialogWithTheWidestValuesAndEverySkinName)
{
    MonitorSettings running;
    FormSetup setup(running);
    for (const char *name : {"TextTimerN", "TextReplyLim", "TextPingLim", "TextTimeOut"})
        setup.findChild<QLineEdit *>(QString::fromLatin1(name))->setText(widestSetting);
    EXPECT_EQ(clippedIn(setup), QStringList());
}

TEST_P(WholeTextsTest, AboutBox)
{
    frmAbout about;
    EXPECT_EQ(clippedIn(about), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Looks, WholeTextsTest,
                         ::testing::Combine(::testing::ValuesIn(looks),
                                            ::testing::Values(Language::Chinese,
                                                              Language::English)),
                         [](const ::testing::TestParamInfo<std::tuple<Look, Language>> &info) {
                             return std::string(std::get<0>(info.param).name)
                                    + (std::get<1>(info.param) == Language::English ? "English"
                                                                                    : "Chinese");
                         });

} // namespace
