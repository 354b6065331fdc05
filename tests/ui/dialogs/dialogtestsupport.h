#pragma once

#include "storetestsupport.h"

#include "store/loadserverlist.h"
#include "table/monitortable.h"
#include "ui/dialogs/formserverfields.h"

#include "messageboxanswerer.h"

// A real database file in a temporary folder with the program's connection open, and
// a monitor table that the dialogs reload through the list loader, as the main window
// does. Counts the reloads.
class DialogStoreTest : public StoreTest
{
protected:
    ServerListLoader loader()
    {
        return [this](const SqlCommand &command) {
            ++reloads;
            LoadServerList(table, connections, command);
        };
    }

    QStringList tableNames() const
    {
        QStringList names;
        for (int i = 1; i <= table.RowCount(); ++i)
            names << table.CellText(i, Column::DisplayName).value_or(QString());
        return names;
    }

    MonitorTable table;
    LiveConnections connections;
    int reloads = 0;
};
