#pragma once

#include "store/dbstate.h"

#include <QString>
#include <QStringView>
#include <QVariant>
#include <optional>
#include <vector>

class DbConnection;
struct SqlCommand;

// A client-side result set: Open runs one statement and reads every row at once, so
// RecordCount is known right after opening and the set holds no lock on the file.
// A statement without result columns (insert, update, delete) leaves the set closed.
// Fields are found by column name, letter case ignored; a null value reads as nullopt.
class RecordSet final
{
public:
    // Closes the set first. False on failure, with errorDescription() telling why.
    bool Open(const SqlCommand &command, DbConnection &connection);
    void Close();
    DbState State() const { return m_open ? DbState::Open : DbState::Closed; }

    // True past the last record, and while closed.
    bool Eof() const { return !m_open || m_current >= m_recordCount; }
    int RecordCount() const { return m_open ? int(m_recordCount) : 0; }
    void MoveNext();

    // Value of a column in the current record; nullopt when it is null, when there is
    // no such column or no current record.
    std::optional<QVariant> Field(QStringView column) const;
    // The same value as text (numbers in decimal).
    std::optional<QString> fieldText(QStringView column) const;

    QString errorDescription() const { return m_error; }

private:
    std::vector<QString> m_columns;
    std::vector<QVariant> m_values; // row after row, m_columns.size() values each
    size_t m_recordCount = 0;
    size_t m_current = 0;
    bool m_open = false;
    QString m_error;
};
