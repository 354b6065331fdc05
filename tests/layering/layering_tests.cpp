// The folders of monitor/ are layers: a file includes headers of its own folder and of
// the layers below it, never of a layer above. These tests read every #include line.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>
#include <optional>

namespace {

// Rank of each top-level folder; a folder may include only lower ranks and itself.
const std::map<QString, int> &LayerRanks()
{
    // Equal ranks mark siblings, which may not include each other: table and platform share 0, ui
    // and service share 4. A top-level folder that has no entry here counts as no layer at all, so
    // its files are not scanned and headers from it are not judged.
    static const std::map<QString, int> ranks{
        {QStringLiteral("table"), 0},   {QStringLiteral("platform"), 0},
        {QStringLiteral("config"), 1},  {QStringLiteral("store"), 2},
        {QStringLiteral("engine"), 3},  {QStringLiteral("ui"), 4},
        {QStringLiteral("service"), 4}, {QStringLiteral("app"), 5},
    };
    return ranks;
}

std::optional<int> rankOf(const QString &folder)
{
    // Uses find because the map is const. An unknown folder gives nullopt, kept apart from rank 0,
    // which is a real layer.
    const auto it = LayerRanks().find(folder);
    return it == LayerRanks().end() ? std::nullopt : std::optional<int>(it->second);
}

// "file:line: includes header" for every include that reaches upward or sideways.
QStringList FindLayerViolations(const QString &monitorRoot)
{
    // Anchored at the start of the line with blanks allowed around the #, so an indented "#
    // include" matches and a commented-out one does not. Angle-bracket includes do not match
    // either. Capture 1 is the path between the quotes.
    static const QRegularExpression includeLine(
        QStringLiteral(R"re(^\s*#\s*include\s*"([^"]+)")re"));
    QStringList violations;
    const QDir root(monitorRoot);
    QDirIterator it(monitorRoot, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The first section of the relative path decides the layer: "store/history/writer.cpp"
        // belongs to store. A file lying directly in the root yields its own name, which has no
        // rank, and is skipped.
        const QString relative = root.relativeFilePath(path);
        const QString ownFolder = relative.section(u'/', 0, 0);
        const auto ownRank = rankOf(ownFolder);
        if (!ownRank)
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        int lineNumber = 0;
        while (!file.atEnd()) {
            const QString line = QString::fromUtf8(file.readLine());
            ++lineNumber;
            const auto match = includeLine.match(line);
            if (!match.hasMatch())
                continue;
            const QString header = match.captured(1);
            // A header written without a folder, such as "version.h", yields its whole name here
            // and so has no rank.
            const QString folder = header.section(u'/', 0, 0);
            const auto rank = rankOf(folder);
            if (!rank || folder == ownFolder)
                continue; // a header of its own folder or not of a layer (version.h)
            // Equality counts too, because the file's own folder was let through above: what
            // remains at the same rank is a sibling. So service (4) including ui (4) is reported,
            // while engine (3) including store (2) passes.
            if (*rank >= *ownRank)
                violations << QStringLiteral("%1:%2: includes %3")
                                  .arg(relative)
                                  .arg(lineNumber)
                                  .arg(header);
        }
    }
    violations.sort();
    return violations;
}

TEST(LayeringTest, NoFolderIncludesAHigherOrSiblingLayer)
{
    // Comparing with an empty list instead of a count makes a failure print the offending
    // includes.
    EXPECT_EQ(FindLayerViolations(QStringLiteral(QORVINMON_MONITOR_SOURCE_DIR)), QStringList());
}

// The check itself, on a small tree of its own.
TEST(LayeringTest, ReportsEveryIncludeThatReachesUpward)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The folder chain is created first, since opening a file for writing does not make its
    // directories. The file closes when the lambda returns, so the text is on disk before the
    // scan.
    const auto write = [&](const QString &relative, const QByteArray &text) {
        QDir().mkpath(QFileInfo(dir.filePath(relative)).path());
        QFile file(dir.filePath(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    };
    // Only the fourth line is a violation: ui (4) is above engine (3), store and table are below
    // it, and the last line is a comment.
    write(QStringLiteral("engine/probe.cpp"), "#include \"engine/probe.h\"\n"
                                              "#include \"store/moduledb.h\"\n"
                                              "#include \"table/columns.h\"\n"
                                              "  #  include \"ui/tray/balloon.h\"\n"
                                              "// #include \"app/formmain.h\" is only a comment\n");
    write(QStringLiteral("store/list.h"), "#pragma once\n#include \"engine/monitorengine.h\"\n");
    write(QStringLiteral("table/rows.cpp"),
          "#include \"platform/apppath.h\"\n#include \"version.h\"\n");
    write(QStringLiteral("ui/dialogs/form.cpp"),
          "#include \"ui/tray/traydata.h\"\n#include \"app/formmain.h\"\n");
    write(QStringLiteral("service/metrics.cpp"),
          "#include \"engine/monitorengine.h\"\n#include \"ui/tray/traydata.h\"\n");
    // app has the highest rank, so this file must be missing from the expected list.
    write(QStringLiteral("app/main.cpp"),
          "#include \"ui/dialogs/form.h\"\n#include \"engine/x.h\"\n");
    // Folders inside a layer belong to it: the history store is store, its windows ui.
    write(QStringLiteral("store/history/writer.cpp"),
          "#include \"table/runresults.h\"\n#include \"engine/runreport.h\"\n"
          "#include \"store/history/file.h\"\n");
    write(QStringLiteral("ui/history/chart.cpp"),
          "#include \"store/history/reader.h\"\n#include \"app/historyhookup.h\"\n");

    EXPECT_EQ(
        FindLayerViolations(dir.path()),
        QStringList({QStringLiteral("engine/probe.cpp:4: includes ui/tray/balloon.h"),
                     QStringLiteral("service/metrics.cpp:2: includes ui/tray/traydata.h"),
                     QStringLiteral("store/history/writer.cpp:2: includes engine/runreport.h"),
                     QStringLiteral("store/list.h:2: includes engine/monitorengine.h"),
                     QStringLiteral("table/rows.cpp:1: includes platform/apppath.h"),
                     QStringLiteral("ui/dialogs/form.cpp:2: includes app/formmain.h"),
                     QStringLiteral("ui/history/chart.cpp:2: includes app/historyhookup.h")}));
}

} // namespace
