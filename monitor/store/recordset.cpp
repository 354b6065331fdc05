/*
 * Runs one SQLite statement and keeps its whole result in memory. Open prepares the text, binds
 * the values and steps through the rows, and fills the column and value members only at the end,
 * so a failure at any stage leaves the set closed with the reason in m_error. The values lie in
 * one flat vector, which Field indexes through m_current; MoveNext advances that position, and
 * both check Eof first.
 */
#include "store/recordset.h"

#include "store/dbconnection.h"
#include "store/sqlcommand.h"

#include <QByteArray>
#include <QCoreApplication>
#include <memory>
#include <sqlite3.h>

namespace {

// Finalizes the statement on each return from Open once it is owned, the early returns after a
// failed bind or step included.
struct StatementDeleter
{
    void operator()(sqlite3_stmt *statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

// The index counts from 1, as SQLite does. Booleans and the listed integer types are bound as
// 64-bit integers, so true becomes 1; a type not listed is bound as the text QVariant makes of it.
int bindValue(sqlite3_stmt *statement, int index, const QVariant &value)
{
    if (!value.isValid())
        return sqlite3_bind_null(statement, index);
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return sqlite3_bind_int64(statement, index, value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return sqlite3_bind_double(statement, index, value.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        // SQLITE_TRANSIENT makes SQLite take its own copy, since the local array is gone when the
        // function returns.
        return sqlite3_bind_blob64(statement, index, bytes.constData(),
                                   sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT);
    }
    default: {
        // an empty text is bound as an empty text, never as null
        const QString text = value.toString();
        // SQLite binds a null data pointer as NULL, so a null QString gets the address of an empty
        // literal instead.
        const void *data = text.isNull() ? static_cast<const void *>(u"") : text.utf16();
        // The length is in bytes, not characters: 3 UTF-16 units give 6.
        return sqlite3_bind_text16(statement, index, data,
                                   int(text.size() * qsizetype(sizeof(QChar))), SQLITE_TRANSIENT);
    }
    }
}

QVariant columnValue(sqlite3_stmt *statement, int column)
{
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(statement, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(statement, column));
    case SQLITE_TEXT: {
        // The text is fetched before its size, because this call converts the value to UTF-16 and
        // the byte count then belongs to that form; 10 bytes make 5 QChars.
        const void *data = sqlite3_column_text16(statement, column);
        const int bytes = sqlite3_column_bytes16(statement, column);
        return QVariant(
            QString(static_cast<const QChar *>(data), bytes / qsizetype(sizeof(QChar))));
    }
    case SQLITE_BLOB: {
        const void *data = sqlite3_column_blob(statement, column);
        const int bytes = sqlite3_column_bytes(statement, column);
        return QVariant(QByteArray(static_cast<const char *>(data), bytes));
    }
    // NULL becomes an invalid QVariant, which Field reports as nullopt.
    default:
        return QVariant();
    }
}

// Binds every value of the statement; empty text on success, else why not.
QString bindAll(sqlite3_stmt *statement, const QVariantList &params, sqlite3 *db)
{
    const int parameterCount = sqlite3_bind_parameter_count(statement);
    // Checked up front because SQLite reads a parameter left unbound as NULL without reporting an
    // error.
    if (parameterCount != params.size())
        return QStringLiteral("statement takes %1 values, %2 given")
            .arg(parameterCount)
            .arg(params.size());
    for (int i = 0; i < parameterCount; ++i) {
        if (bindValue(statement, i + 1, params[i]) != SQLITE_OK)
            return QString::fromUtf8(sqlite3_errmsg(db));
    }
    return QString();
}

} // namespace

bool RecordSet::Open(const SqlCommand &command, DbConnection &connection)
{
    Close();
    m_error.clear();
    sqlite3 *db = connection.handle();
    if (!db) {
        m_error = QCoreApplication::translate("ModuleDB", "数据库未连接");
        return false;
    }

    const QByteArray sql = command.text.toUtf8();
    sqlite3_stmt *raw = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &raw, nullptr) != SQLITE_OK) {
        m_error = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(raw);
        return false;
    }
    const Statement statement(raw);
    if (!statement)
        return true; // only blanks or comments: nothing ran, the set stays closed

    m_error = bindAll(statement.get(), command.params, db);
    if (!m_error.isEmpty())
        return false;

    const int columnCount = sqlite3_column_count(statement.get());
    // Rows collect in a local vector, so a step that fails midway leaves no partial result in the
    // members.
    std::vector<QVariant> values;
    size_t recordCount = 0;
    for (;;) {
        const int rc = sqlite3_step(statement.get());
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW) {
            m_error = QString::fromUtf8(sqlite3_errmsg(db));
            return false;
        }
        for (int c = 0; c < columnCount; ++c)
            values.push_back(columnValue(statement.get(), c));
        ++recordCount;
    }
    if (columnCount == 0)
        return true; // a statement that returns no rows leaves the set closed

    m_columns.reserve(size_t(columnCount));
    for (int c = 0; c < columnCount; ++c)
        m_columns.push_back(QString::fromUtf8(sqlite3_column_name(statement.get(), c)));
    m_values = std::move(values);
    m_recordCount = recordCount;
    m_current = 0;
    m_open = true;
    return true;
}

void RecordSet::Close()
{
    m_open = false;
    m_columns.clear();
    m_values.clear();
    // clear alone keeps the capacity; this asks for the memory of a large result to be given back.
    m_values.shrink_to_fit();
    m_recordCount = 0;
    m_current = 0;
}

void RecordSet::MoveNext()
{
    if (!Eof())
        ++m_current;
}

std::optional<QVariant> RecordSet::Field(QStringView column) const
{
    if (Eof())
        return std::nullopt;
    // If two columns have the same name, the first one is found.
    for (size_t c = 0; c < m_columns.size(); ++c) {
        if (QStringView(m_columns[c]).compare(column, Qt::CaseInsensitive) == 0) {
            // With 3 columns, column 1 of record 2 (both counted from 0) is at 2 * 3 + 1 = 7.
            const QVariant &value = m_values[m_current * m_columns.size() + c];
            return value.isValid() ? std::optional<QVariant>(value) : std::nullopt;
        }
    }
    return std::nullopt;
}

std::optional<QString> RecordSet::fieldText(QStringView column) const
{
    const auto value = Field(column);
    return value ? std::optional<QString>(value->toString()) : std::nullopt;
}
