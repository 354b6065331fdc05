// "导出CSV" of the history window and the report: the file dialog starts in the user's
// home folder, then in the folder last chosen, and the main window's status bar says how
// many lines went where; a target that is not a regular file is refused.

#include "ui/dialogs/filedialogfolder.h"
#include "ui/dialogs/statusconfirmation.h"
#include "ui/history/csvsave.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Answers the next file dialog with `file`, noting the folder it started in.
class FileDialogAnswer final : public QObject
{
public:
    explicit FileDialogAnswer(QString file)
        : m_file(std::move(file))
    {
        poll();
    }
    QString startFolder;

private:
    void poll()
    {
        QTimer::singleShot(10, this, [this] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog) {
                poll();
                return;
            }
            startFolder = dialog->directory().absolutePath();
            dialog->selectFile(m_file);
            QMetaObject::invokeMethod(dialog, "accept");
        });
    }
    QString m_file;
};

// Answers the save dialog with `path`, the "replace it?" question with yes, and keeps the
// text of every other message box.
class SaveDialogAnswerer
{
public:
    explicit SaveDialogAnswerer(QString path)
        : m_path(std::move(path))
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || m_answered.contains(modal))
                return;
            m_answered << modal;
            if (auto *dialog = qobject_cast<QFileDialog *>(modal); dialog && dialog->isVisible()) {
                dialog->selectFile(m_path);
                // Queued: what accepting opens comes back to this timer.
                QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
            } else if (auto *box = qobject_cast<QMessageBox *>(modal); box && box->isVisible()) {
                if (QAbstractButton *yes = box->button(QMessageBox::Yes)) {
                    QMetaObject::invokeMethod(yes, "click", Qt::QueuedConnection);
                    return;
                }
                messages << box->text();
                QMetaObject::invokeMethod(box->buttons().value(0), "click", Qt::QueuedConnection);
            }
        });
        m_timer.start();
    }
    QStringList messages;

private:
    QString m_path;
    QTimer m_timer;
    // Each answered once, its answer queued; a deleted one drops out by itself.
    QList<QPointer<QWidget>> m_answered;
};

class CsvSaveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temp.isValid());
        ASSERT_TRUE(QDir(temp.path()).mkpath(QStringLiteral("home/exports")));
        savedHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(temp.filePath(QStringLiteral("home"))));
        ForgetFileDialogFolderForTesting();
        main.statusBar()->show();
        history.setParent(&main, Qt::Window);
    }
    void TearDown() override
    {
        qputenv("HOME", savedHome);
        ForgetFileDialogFolderForTesting();
    }

    static bool writeThreeLines(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly)
               && file.write("time,name\r\n1,\"a\r\nb\"\r\n2,c\r\n3,d\r\n") > 0;
    }

    QTemporaryDir temp;
    QByteArray savedHome;
    QMainWindow main;
    QWidget history; // a window of the main window's, as the history window is
};

TEST_F(CsvSaveTest, StartsAtHomeThenWhereTheLastFileWentAndSaysWhatItWrote)
{
    const QString first = temp.filePath(QStringLiteral("home/exports/history-3.csv"));
    {
        FileDialogAnswer answer(first);
        SaveCsvAs(&history, QStringLiteral("history-3.csv"), &writeThreeLines);
        EXPECT_EQ(answer.startFolder, QDir(temp.filePath(QStringLiteral("home"))).absolutePath())
            << "the home folder, not the program folder";
    }
    EXPECT_TRUE(QFile::exists(first));
    EXPECT_EQ(StatusConfirmationText(&history), QStringLiteral("已导出 3 行到 %1").arg(first))
        << "a quoted line break is no line of its own";

    const QString second = temp.filePath(QStringLiteral("home/exports/availability.csv"));
    FileDialogAnswer answer(second);
    SaveCsvAs(&history, QStringLiteral("availability.csv"), &writeThreeLines);
    EXPECT_EQ(answer.startFolder,
              QDir(temp.filePath(QStringLiteral("home/exports"))).absolutePath());

    // A folder that has gone since: home again.
    ASSERT_TRUE(QDir(temp.filePath(QStringLiteral("home/exports"))).removeRecursively());
    EXPECT_EQ(FileDialogFolder(), QDir(temp.filePath(QStringLiteral("home"))).absolutePath());
}

// A target that exists and is not a regular file is refused with a message, and the
// save never runs.
TEST_F(CsvSaveTest, ATargetThatIsNotARegularFileIsRefused)
{
    const QString fifo = temp.filePath(QStringLiteral("home/report.csv"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    SaveDialogAnswerer answerer(fifo);
    bool saved = false;
    SaveCsvAs(&history, QStringLiteral("report.csv"),
              [&](const QString &) { return saved = true; });
    EXPECT_FALSE(saved);
    ASSERT_EQ(answerer.messages.size(), 1);
    EXPECT_TRUE(answerer.messages[0].contains(QStringLiteral("不是普通文件")))
        << answerer.messages[0].toStdString();
    EXPECT_FALSE(QFileInfo(fifo).isFile()) << "still the pipe";
}

} // namespace
