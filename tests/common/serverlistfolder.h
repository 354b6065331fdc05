#pragma once

// Needs tests/store on the include path and storetestsupport.cpp linked, for the
// database made from the committed script and the second connection to it.
#include "storetestsupport.h"

#include "loadedmainwindow.h"
#include "programfolder.h"

#include "app/formmain.h"
#include "store/moduledb.h"
#include "table/columns.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

// A temporary program folder for the main window over a real server database, made from
// the committed script by makeEmptyDatabase() and emptied of its sample server, with a
// second connection to it (raw) to add rows and look at what is stored. Without
// makeEmptyDatabase() the folder has no database at all.
class ServerListFolderTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        window.reset();
        raw.reset();
        ModuleDB::Rs.Close();
        ModuleDB::CloseDB();
    }

    QString dbPath() const { return folder.Path(QStringLiteral("ServerList.mdb")); }

    // A test's SetUp calls this first and returns on a fatal failure.
    void makeEmptyDatabase()
    {
        ASSERT_TRUE(folder.IsValid());
        ASSERT_EQ(MakeDatabaseFromScript(dbPath()), QString());
        raw.emplace(dbPath());
        ASSERT_EQ(raw->exec(QStringLiteral("delete from ServerList")), QString());
    }

    // The main window loaded over the folder; its exit does not end the test process.
    void loadWindow() { window = LoadMainWindow(); }

    // The display names of `shown`'s rows, in table order.
    static QStringList names(FormMain &shown)
    {
        QStringList result;
        for (int i = 1; i <= shown.Table().RowCount(); ++i)
            result << shown.Table().CellText(i, Column::DisplayName).value_or(QString());
        return result;
    }

    ProgramFolder folder;
    std::optional<RawDb> raw;
    std::unique_ptr<FormMain> window;
};

// The folder with the empty database made before each test.
class EmptyServerListTest : public ServerListFolderTest
{
protected:
    // A test's own SetUp calls this first and returns on a fatal failure.
    void SetUp() override { makeEmptyDatabase(); }
};
