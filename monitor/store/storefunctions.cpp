/*
 * Adds three functions to an SQLite connection: a caseless text search, a strict conversion to
 * integer and a port range check. The last two refuse a value by raising an SQL error, which makes
 * the whole statement fail with that message. RegisterStoreFunctions has to run on a connection
 * before statements that use the functions are prepared on it.
 */
#include "store/storefunctions.h"

#include "store/integertext.h"

#include <QCoreApplication>
#include <QString>
#include <sqlite3.h>

namespace {

QString valueText(sqlite3_value *value)
{
    // Fetched before the byte count, which then refers to the UTF-16 form this call produces.
    const void *data = sqlite3_value_text16(value);
    const int bytes = sqlite3_value_bytes16(value);
    return QString(static_cast<const QChar *>(data), bytes / qsizetype(sizeof(QChar)));
}

void containsFunction(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    // NULL on either side gives 0 rather than NULL. An empty keyword matches any text that is not
    // null.
    if (argc != 2 || sqlite3_value_type(argv[0]) == SQLITE_NULL
        || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_int(context, 0);
        return;
    }
    const QString text = valueText(argv[0]);
    const QString keyword = valueText(argv[1]);
    sqlite3_result_int(context, text.contains(keyword, Qt::CaseInsensitive) ? 1 : 0);
}

void strictIntegerFunction(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    if (argc != 1) {
        sqlite3_result_error(context, "strict_integer takes one argument", -1);
        return;
    }
    sqlite3_value *value = argv[0];
    switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
        sqlite3_result_int64(context, sqlite3_value_int64(value));
        return;
    case SQLITE_TEXT: {
        const QString text = valueText(value);
        if (const auto number = IntegerFromText(text)) {
            sqlite3_result_int64(context, *number);
            return;
        }
        const QByteArray message = "not a valid integer: '" + text.toUtf8() + "'";
        // SQLite copies the message, so the local array may go out of scope.
        sqlite3_result_error(context, message.constData(), int(message.size()));
        return;
    }
    // NULL, floating-point values and blobs fail as well: strict_integer(1.0) is an error, not 1.
    default:
        sqlite3_result_error(context, "not a valid integer", -1);
        return;
    }
}

void portInRangeFunction(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    if (argc != 1) {
        sqlite3_result_error(context, "port_in_range takes one argument", -1);
        return;
    }
    sqlite3_value *value = argv[0];
    // Reads a text as the column's numeric affinity would: "80", " 80 ", "8e1".
    const int type = sqlite3_value_numeric_type(value);
    // NULL and text that does not read as a number go on without a range check.
    if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
        const double port = sqlite3_value_double(value);
        // Compared as a double, so a fraction just above MaxPort is refused instead of being cut
        // down to it.
        if (!(port >= MinPort && port <= MaxPort)) {
            const QByteArray message = PortRangeText().toUtf8();
            sqlite3_result_error(context, message.constData(), int(message.size()));
            return;
        }
    }
    sqlite3_result_value(context, value);
}

} // namespace

QString PortRangeText()
{
    return QCoreApplication::translate("ModuleDB", "端口必须在1到65535之间");
}

bool RegisterStoreFunctions(sqlite3 *db)
{
    // SQLITE_DETERMINISTIC promises equal results for equal arguments, so a function added here
    // must not depend on changing state.
    constexpr int flags = SQLITE_UTF16 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    // The chain stops at the first failure; functions registered before it stay on the connection.
    return sqlite3_create_function_v2(db, "contains", 2, flags, nullptr, &containsFunction, nullptr,
                                      nullptr, nullptr)
               == SQLITE_OK
           && sqlite3_create_function_v2(db, "strict_integer", 1, flags, nullptr,
                                         &strictIntegerFunction, nullptr, nullptr, nullptr)
                  == SQLITE_OK
           && sqlite3_create_function_v2(db, "port_in_range", 1, flags, nullptr,
                                         &portInRangeFunction, nullptr, nullptr, nullptr)
                  == SQLITE_OK;
}
