/*
 * Builds the world the tool's tests run in: a temporary root with a tool folder, a wine prefix, a
 * fake wine program and a folder for its records. SetUp points PATH, WINEPREFIX and the tool
 * folder at that root, and TearDown undoes this. The fake wine writes its folder, prefix and
 * arguments to a record, which WaitForWineCalls polls for and RecordedWineCalls turns back into
 * WineCall values. The remaining helpers read the form's widgets and create or read files.
 */
#include "toolsetup.h"

#include "formmain.h"
#include "toolfolder.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QTest>
#include <QtEndian>

#include <algorithm>

namespace {
QString CallsDir(const QString &root)
{
    return root + QStringLiteral("/calls");
}

QString BinDir(const QString &root)
{
    return root + QStringLiteral("/bin");
}

// Writes each start into its own file, renamed into place once complete.
QByteArray FakeWineScript(const QString &callsDir)
{
    // Fields end in a zero byte, which no argument or path can contain, so blanks and line breaks
    // in them survive. The final rename adds .done, the suffix the reader looks for.
    return "#!/bin/sh\n"
           "record=$(mktemp '"
           + QFile::encodeName(callsDir)
           + "/call.XXXXXX') || exit 1\n"
             "printf '%s\\0' \"$(pwd -P)\" \"$WINEPREFIX\" \"$@\" > \"$record\"\n"
             "mv \"$record\" \"$record.done\"\n";
}

void WriteFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(content), content.size());
}
} // namespace

void ToolSetup::SetUp()
{
    ASSERT_TRUE(m_root.isValid());
    const QDir root(m_root.path());
    ASSERT_TRUE(root.mkpath(QStringLiteral("tool")));
    ASSERT_TRUE(root.mkpath(QStringLiteral("prefix/drive_c/windows/system32")));
    ASSERT_TRUE(root.mkpath(QStringLiteral("bin")));
    ASSERT_TRUE(root.mkpath(QStringLiteral("calls")));

    const QString wine = BinDir(m_root.path()) + QStringLiteral("/wine");
    WriteFile(wine, FakeWineScript(CallsDir(m_root.path())));
    ASSERT_TRUE(QFile::setPermissions(wine, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                | QFile::ReadGroup | QFile::ExeGroup));

    m_savedPath = qgetenv("PATH");
    // An unset variable is remembered as no value, so that TearDown unsets it instead of leaving
    // it set but empty.
    if (qEnvironmentVariableIsSet("WINEPREFIX"))
        m_savedPrefix = qgetenv("WINEPREFIX");
    // The fake wine comes first and so hides an installed one. The old PATH stays behind it
    // because the script needs mktemp and mv.
    qputenv("PATH", QFile::encodeName(BinDir(m_root.path())) + ':' + m_savedPath);
    qputenv("WINEPREFIX", QFile::encodeName(PrefixDir()));
    SetToolFolderForTesting(ToolDir());
}

void ToolSetup::TearDown()
{
    SetToolFolderForTesting(QString());
    qputenv("PATH", m_savedPath);
    if (m_savedPrefix)
        qputenv("WINEPREFIX", *m_savedPrefix);
    else
        qunsetenv("WINEPREFIX");
}

void ToolSetup::AddToolFile(const QString &name, const QByteArray &content)
{
    WriteFile(ToolDir() + u'/' + name, content);
}

void ToolSetup::AddWow64Folder()
{
    ASSERT_TRUE(QDir().mkpath(Wow64Dir()));
}

std::unique_ptr<FormMain> ToolSetup::OpenTool() const
{
    auto form = std::make_unique<FormMain>();
    form->Form_Load();
    return form;
}

QList<WineCall> ToolSetup::RecordedWineCalls() const
{
    QList<WineCall> calls;
    const QDir dir(CallsDir(m_root.path()));
    // Records still being written lack the suffix and are passed over until a later call.
    const QStringList records = dir.entryList({QStringLiteral("*.done")}, QDir::Files);
    for (const QString &record : records) {
        QFile file(dir.filePath(record));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QList<QByteArray> fields = file.readAll().split('\0');
        // Splitting "a\0b\0" gives a, b and an empty part, which is dropped. An empty file gives
        // just the empty part and is then skipped as too short.
        fields.removeLast(); // after the last terminator
        if (fields.size() < 2)
            continue;
        WineCall call{QString::fromUtf8(fields[0]), QString::fromUtf8(fields[1]), {}};
        for (qsizetype i = 2; i < fields.size(); ++i)
            call.arguments.append(QString::fromUtf8(fields[i]));
        calls.append(call);
    }
    // Record names are random and detached starts may finish in any order, so sorting makes the
    // result repeatable.
    std::sort(calls.begin(), calls.end(),
              [](const WineCall &a, const WineCall &b) { return a.arguments < b.arguments; });
    return calls;
}

// Returns as soon as count records exist, or after 30 seconds with whatever is there. A call
// arriving after that moment is not seen.
QList<WineCall> ToolSetup::WaitForWineCalls(qsizetype count) const
{
    // Generous: the starts are detached and finish on their own. Callers check the count.
    (void)QTest::qWaitFor([&] { return RecordedWineCalls().size() >= count; }, 30000);
    return RecordedWineCalls();
}

QStringList ToolSetup::LogLines(const FormMain &form)
{
    QStringList lines;
    for (int row = 0; row < form.LstLog->count(); ++row)
        lines.append(form.LstLog->item(row)->text());
    return lines;
}

QStringList ToolSetup::ListedFiles(const FormMain &form)
{
    QStringList names;
    for (int row = 0; row < form.FileList->count(); ++row)
        names.append(form.FileList->item(row)->text());
    return names;
}

// A tooltip, when set, takes precedence over the label's own text.
QString ToolSetup::StateText(const FormMain &form)
{
    const QString tooltip = form.LBState->toolTip();
    return tooltip.isEmpty() ? form.LBState->text() : tooltip;
}

// Tells a file that cannot be opened (no value) from an empty one (an empty array).
std::optional<QByteArray> ToolSetup::ReadWholeFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

// Builds a minimal image of 0x180 bytes: MZ at 0, the PE offset 0x80 at 0x3c, the signature at
// 0x80 and the machine at 0x84, numbers little-endian. For 0x014c the bytes at 0x84 are 4c 01.
QByteArray ToolSetup::PeImage(quint16 machine)
{
    constexpr int kPeOffset = 0x80;
    QByteArray image(kPeOffset + 0x100, '\0');
    image[0] = 'M';
    image[1] = 'Z';
    qToLittleEndian<quint32>(kPeOffset, image.data() + 0x3c);
    // The literal keeps its two zero bytes, so four bytes replace four and the image keeps its
    // size.
    image.replace(kPeOffset, 4, QByteArrayLiteral("PE\0\0"));
    qToLittleEndian<quint16>(machine, image.data() + kPeOffset + 4);
    return image;
}
