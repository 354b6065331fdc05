#pragma once

#include "storetestsupport.h"

#include "app/formmain.h"
#include "platform/apppath.h"
#include "store/moduledb.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

// A temporary program folder with a server database made from the committed script and
// emptied of its sample server, a second connection to it (raw) to add rows and look at
// what is stored, and room for the main window loaded over it.
class EmptyServerListTest : public ::testing::Test
{
protected:
    // A test's own SetUp calls this first and returns on a fatal failure.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        SetAppFolderForTesting(dir.path());
        ASSERT_EQ(MakeDatabaseFromScript(dbPath()), QString());
        raw.emplace(dbPath());
        ASSERT_EQ(raw->exec(QStringLiteral("delete from ServerList")), QString());
    }
    void TearDown() override
    {
        window.reset();
        raw.reset();
        ModuleDB::Rs.Close();
        ModuleDB::CloseDB();
        SetAppFolderForTesting(QString());
    }

    QString dbPath() const { return dir.filePath(QStringLiteral("ServerList.mdb")); }

    // The main window loaded over the folder; its exit does not end the test process.
    void loadWindow()
    {
        window = std::make_unique<FormMain>();
        window->SetProcessEnderForTesting([] {});
        window->Form_Load();
    }

    QTemporaryDir dir;
    std::optional<RawDb> raw;
    std::unique_ptr<FormMain> window;
};
