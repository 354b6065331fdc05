// The server menu's CSV commands on the loaded main window: the preview lists every
// line's verdict, "导入" writes the good lines and reloads the list, "取消" writes nothing.

#include "messageboxwatcher.h"
#include "serverlistcommands.h"
#include "ui/dialogs/formimportpreview.h"
#include "ui/dialogs/statusconfirmation.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <functional>

namespace {

// Runs `act` on the import preview as soon as it shows, and records its lines first.
class PreviewDriver final : public QObject
{
public:
    // Build the driver before the call that opens the preview. That call returns only once the
    // modal dialog is closed, so the timer must already be running and does its work inside the
    // dialog's event loop.
    explicit PreviewDriver(std::function<void(FormImportPreview &)> act)
        : m_act(std::move(act))
    {
        m_timer.setInterval(5);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            // With no modal window, or one of another type, the cast gives null and the next
            // timeout, 5 ms later, tries again.
            auto *preview = qobject_cast<FormImportPreview *>(QApplication::activeModalWidget());
            if (!preview || !preview->isVisible())
                return;
            // Stopped before m_act runs: if the action lets events through, another timeout would
            // record the lines twice and run the action again.
            m_timer.stop();
            auto *lines = preview->findChild<QTableWidget *>(QStringLiteral("LstLines"));
            // Joins the first two columns, file line number and verdict, as in "2 导入". Without the
            // table `shown` stays empty.
            for (int row = 0; lines && row < lines->rowCount(); ++row)
                shown << lines->item(row, 0)->text() + u' ' + lines->item(row, 1)->text();
            m_act(*preview);
        });
        m_timer.start();
    }
    // Holds the lines as they stood before the action, so nothing the action changes in the
    // preview appears here.
    QStringList shown;

private:
    QTimer m_timer;
    std::function<void(FormImportPreview &)> m_act;
};

// QAbstractButton::click() does nothing on a disabled button, so the dialog would then stay open
// and the import call would not return.
void click(FormImportPreview &preview, const char *button)
{
    preview.findChild<QPushButton *>(QString::fromLatin1(button))->click();
}

class ServerListCsvCommandsTest : public ServerListCommandsTest
{
protected:
    // A fatal failure in here makes gtest skip the test body, so no test runs on a half-made list.
    void SetUp() override { makeDatabase(); }

    QString writeFile(const QByteArray &bytes)
    {
        const QString path = folder.Path(QStringLiteral("import.csv"));
        QFile file(path);
        // ASSERT_TRUE returns without a value and so cannot stand in a function that returns the
        // path.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        // The local QFile closes as it goes out of scope, which flushes the bytes before the
        // caller hands the path to the window.
        return path;
    }
};

TEST_F(ServerListCsvCommandsTest, ThePreviewShowsEachVerdictAndImportWritesTheGoodLines)
{
    auto window = loadedWindow();
    const QString path = writeFile("name,address,port,request,reply,enabled\r\n"
                                   "new,127.0.0.9,8080,GET,200,1\r\n"
                                   "bad,127.0.0.9,0,GET,200,1\r\n");
    PreviewDriver driver([](FormImportPreview &preview) { click(preview, "CmdImport"); });
    // True although one line was skipped: a single good line is enough.
    EXPECT_TRUE(window->ImportServersFrom(path));
    EXPECT_EQ(driver.shown,
              QStringList({QStringLiteral("2 导入"), QStringLiteral("3 端口不在 1..65535：0")}));
    // The list is loaded again with the new server in it.
    EXPECT_TRUE(names(*window).contains(QStringLiteral("new")));
    // The two monitored servers and "new", which is enabled; "spare" is switched off and "bad" was
    // never written.
    EXPECT_EQ(names(*window).size(), 3);
    // The status bar says what came of it.
    EXPECT_EQ(StatusConfirmationText(window.get()),
              QStringLiteral("已从 %1 导入 1 台服务器，跳过 1 行").arg(path));
}

TEST_F(ServerListCsvCommandsTest, AFileInNoEncodingItReadsIsRefusedWhole)
{
    auto window = loadedWindow();
    // UTF-8 with one Latin-1 byte on line 3.
    const QString path = writeFile("name,address,port,request,reply,enabled\r\n"
                                   "本机,127.0.0.9,8080,GET,200,1\r\n"
                                   "Caf\xE9,127.0.0.9,8081,GET,200,1\r\n");
    QString summary;
    bool importEnabled = true;
    // The label and the button are read while the dialog is open; by the time ImportServersFrom()
    // returns it has closed.
    PreviewDriver driver([&](FormImportPreview &preview) {
        summary = preview.findChild<QLabel *>(QStringLiteral("LabSummary"))->text();
        importEnabled = preview.findChild<QPushButton *>(QStringLiteral("CmdImport"))->isEnabled();
        click(preview, "CmdCancel");
    });
    EXPECT_FALSE(window->ImportServersFrom(path));
    EXPECT_TRUE(driver.shown.isEmpty()) << driver.shown.join(u'\n').toStdString();
    EXPECT_TRUE(summary.contains(QStringLiteral("第3行"))) << summary.toStdString();
    EXPECT_FALSE(importEnabled);
    // Lists the servers that are not monitored as well, so a line written with any InUse value
    // would be found.
    window->Menu_All_Click();
    EXPECT_FALSE(names(*window).contains(QStringLiteral("本机")));
}

TEST_F(ServerListCsvCommandsTest, CancelWritesNothing)
{
    auto window = loadedWindow();
    const QString path = writeFile("name,address,port,request,reply,enabled\r\n"
                                   "new,127.0.0.9,8080,GET,200,1\r\n");
    PreviewDriver driver([](FormImportPreview &preview) { click(preview, "CmdCancel"); });
    EXPECT_FALSE(window->ImportServersFrom(path));
    EXPECT_EQ(StatusConfirmationText(window.get()), QString()) << "nothing was imported";
    window->Menu_All_Click();
    EXPECT_FALSE(names(*window).contains(QStringLiteral("new")));
}

TEST_F(ServerListCsvCommandsTest, ExportWritesTheWholeListWithItsMark)
{
    auto window = loadedWindow();
    const QString path = folder.Path(QStringLiteral("out.csv"));
    ASSERT_TRUE(window->ExportServersTo(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBFname,address,port,request,reply,enabled\r\n"));
    // The window shows the monitored servers only, yet "spare" must be exported. Its NULL reply
    // becomes the empty field between the two commas, and its InUse the final 0.
    EXPECT_TRUE(bytes.contains("spare,127.0.0.2,6379,PING,,0\r\n")) << bytes.toStdString();
    // Loads all three servers so that the row count equals the number exported; the status text
    // must outlast this reload.
    window->Menu_All_Click();
    EXPECT_EQ(StatusConfirmationText(window.get()),
              QStringLiteral("已导出 %1 台服务器到 %2").arg(names(*window).size()).arg(path));
}

// A Latin-1 file reads as GB18030 too: the preview says the encoding is a guess, and the
// one chosen reads the names as written.
TEST_F(ServerListCsvCommandsTest, ThePreviewShowsTheEncodingAndReadsTheFileInTheOneChosen)
{
    auto window = loadedWindow();
    // 0xFC cannot occur in UTF-8, but 0xFC with the 'l' (0x6C) after it is a valid GB18030 pair,
    // so the file decodes without error into a wrong name.
    const QString path = writeFile("name,address,port,request,reply,enabled\r\n"
                                   "M\xFCller,127.0.0.9,8080,GET,200,1\r\n");
    QString guessedSummary;
    QString chosenName;
    PreviewDriver driver([&](FormImportPreview &preview) {
        guessedSummary = preview.findChild<QLabel *>(QStringLiteral("LabSummary"))->text();
        auto *encoding = preview.findChild<QComboBox *>(QStringLiteral("CmbEncoding"));
        // Choosing the entry must read the file again at once, as the name is taken from the table
        // (column 2) in the next statement.
        encoding->setCurrentIndex(encoding->findData(QStringLiteral("latin1")));
        chosenName =
            preview.findChild<QTableWidget *>(QStringLiteral("LstLines"))->item(0, 2)->text();
        // Saves a picture of the preview when the variable names a file; the checks do not depend
        // on it.
        if (const QString shot = qEnvironmentVariable("QORVINMON_PREVIEW_SHOT"); !shot.isEmpty())
            preview.grab().save(shot);
        click(preview, "CmdImport");
    });
    EXPECT_TRUE(window->ImportServersFrom(path));
    EXPECT_TRUE(guessedSummary.contains(QStringLiteral("编码 GB18030（推测")))
        << guessedSummary.toStdString();
    // Recorded before the encoding was switched, so this is the verdict under the guessed GB18030.
    EXPECT_EQ(driver.shown, QStringList{QStringLiteral("2 导入")});
    EXPECT_EQ(chosenName, QStringLiteral("Müller"));
    EXPECT_TRUE(names(*window).contains(QStringLiteral("Müller")));
}

// A folder where the file would go: refused with a message, the folder left as it was.
TEST_F(ServerListCsvCommandsTest, ExportRefusesATargetThatIsNotARegularFile)
{
    auto window = loadedWindow();
    const QString target = folder.Path(QStringLiteral("folder.csv"));
    ASSERT_TRUE(QDir().mkdir(target));
    // In place before the export, so that the box raised by the refusal is caught.
    MessageBoxWatcher boxes;
    EXPECT_FALSE(window->ExportServersTo(target));
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_TRUE(boxes.seen[0].text.contains(QStringLiteral("不是普通文件")))
        << boxes.seen[0].text.toStdString();
    EXPECT_TRUE(QFileInfo(target).isDir());
}

} // namespace
