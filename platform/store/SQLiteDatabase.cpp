/*
 * Runs SQL on one connection through a table of SQLite functions fetched from a separately loaded
 * module. Until open() has succeeded, the statement methods only fail. run() and query() get a
 * statement with its values bound from prepare(), step it and finalize it, and insert() builds on
 * run(). Failures come back as false, null or an empty optional, with a message when the caller
 * passed a string. A Row is a view of the statement's current step, so it is valid only inside the
 * visit callback.
 */
#include "platform/store/SQLiteDatabase.h"

#include "platform/runtime/SharedModule.h"
#include "platform/store/SQLiteModule.h"

#include <fcntl.h>
#include <unistd.h>

namespace qx {

namespace {

    constexpr const char* sqliteModuleName = "qx_sqlite";

    // SQLite's functions, the module loaded by whichever thread opens the first database; a module
    // that cannot be loaded is not tried again.
    const SharedModule::FunctionTable<QXSQLiteFunctions>& library()
    {
        static const auto loaded = SharedModule::functionTable<QXSQLiteFunctions>(sqliteModuleName, "qx_sqlite_functions");
        return loaded;
    }

    // Only an open database calls SQLite, and opening one loaded the module.
    const QXSQLiteFunctions& sqlite()
    {
        return *library().functions;
    }

} // namespace

SQLiteDatabase::~SQLiteDatabase()
{
    if (m_database)
        sqlite().close_v2(m_database);
}

// Gives false so that callers can return it directly. errmsg describes the connection's latest
// call, so this has to run before another one replaces the message.
bool SQLiteDatabase::fail(std::string* error, const std::string& what)
{
    if (error)
        *error = what + ": " + (m_database ? sqlite().errmsg(m_database) : "no database");
    return false;
}

bool SQLiteDatabase::open(const std::string& path, std::string* error)
{
    // The store holds the user's data: a new file is made readable by its owner only, and SQLite
    // gives its journal and write-ahead files the mode of the database file.
    if (!path.empty() && path != ":memory:" && path[0] != ':') {
        // Without O_TRUNC an existing file keeps its contents, and its mode stays as it was. A
        // failure here is passed over; open_v2 below decides whether the path can be used.
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd >= 0)
            ::close(fd);
    }
    if (!library().functions) {
        if (error)
            *error = "cannot open " + path + ": SQLite cannot be loaded: " + library().error;
        return false;
    }
    sqlite3* database = nullptr;
    // NOMUTEX leaves out SQLite's own locking of the connection, so two threads must not use it at
    // the same time.
    int result = sqlite().open_v2(path.c_str(), &database, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (result != SQLITE_OK) {
        if (error)
            *error = "cannot open " + path + ": " + (database ? sqlite().errmsg(database) : sqlite().errstr(result));
        // SQLite can hand back a connection even when opening fails, so it is closed here, after
        // its message has been read. Closing null does nothing.
        sqlite().close_v2(database);
        return false;
    }
    m_database = database;
    // A statement that meets another connection's lock can wait up to 2000 milliseconds before it
    // fails as busy.
    sqlite().busy_timeout(m_database, 2000);
    // Opening is lazy; reading the schema is what finds a file that is not a database.
    if (!execute("SELECT count(*) FROM sqlite_master", error)) {
        if (error)
            *error = "cannot open " + path + ": " + *error;
        sqlite().close_v2(m_database);
        m_database = nullptr;
        return false;
    }
    return true;
}

std::string SQLiteDatabase::quotedIdentifier(const std::string& name)
{
    std::string result = "\"";
    for (char character : name) {
        // A quote inside the name is doubled, so a"b becomes "a""b" and cannot end the identifier
        // early.
        if (character == '"')
            result += '"';
        result += character;
    }
    return result + "\"";
}

bool SQLiteDatabase::execute(const std::string& sql, std::string* error)
{
    if (!m_database)
        return fail(error, sql);
    char* message = nullptr;
    if (sqlite().exec(m_database, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        if (error)
            *error = message ? message : "SQL error";
        sqlite().free(message);
        return false;
    }
    return true;
}

sqlite3_stmt* SQLiteDatabase::prepare(const std::string& sql, const std::vector<Parameter>& parameters, std::string* error)
{
    if (!m_database) {
        fail(error, sql);
        return nullptr;
    }
    sqlite3_stmt* statement = nullptr;
    if (sqlite().prepare_v2(m_database, sql.c_str(), static_cast<int>(sql.size()), &statement, nullptr) != SQLITE_OK) {
        fail(error, "cannot prepare " + sql);
        return nullptr;
    }
    for (size_t index = 0; index < parameters.size(); ++index) {
        const Value& value = parameters[index].value;
        // SQLite numbers parameters from 1, so the value at index 0 goes to position 1.
        int position = static_cast<int>(index + 1);
        switch (value.type()) {
        case Value::Type::None:
        case Value::Type::Null:
            sqlite().bind_null(statement, position);
            break;
        case Value::Type::Boolean:
            sqlite().bind_int64(statement, position, value.asBool() ? 1 : 0);
            break;
        case Value::Type::Integer:
            sqlite().bind_int64(statement, position, value.asInteger());
            break;
        case Value::Type::Double:
            sqlite().bind_double(statement, position, value.asDouble());
            break;
        case Value::Type::String:
        case Value::Type::Array:
        case Value::Type::Dictionary: {
            // Arrays and dictionaries are stored as their description. SQLITE_TRANSIENT makes
            // SQLite copy the bytes, since this text may be a temporary that is gone before the
            // statement is stepped.
            const std::string& text = value.isString() ? value.asString() : value.description();
            if (parameters[index].isBlob)
                sqlite().bind_blob64(statement, position, text.data(), text.size(), SQLITE_TRANSIENT);
            else
                sqlite().bind_text64(statement, position, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
            break;
        }
        }
    }
    return statement;
}

bool SQLiteDatabase::run(const std::string& sql, const std::vector<Parameter>& parameters, std::string* error)
{
    sqlite3_stmt* statement = prepare(sql, parameters, error);
    if (!statement)
        return false;
    // One step completes a statement that gives no rows; when there are rows, reaching the first
    // counts as success and the others are not read.
    int result = sqlite().step(statement);
    sqlite().finalize(statement);
    if (result != SQLITE_DONE && result != SQLITE_ROW)
        return fail(error, "cannot run " + sql);
    return true;
}

std::optional<int64_t> SQLiteDatabase::insert(const std::string& sql, const std::vector<Parameter>& parameters, std::string* error)
{
    if (!run(sql, parameters, error))
        return std::nullopt;
    // The connection remembers only its latest insert, so the key is read before another statement
    // can run.
    return sqlite().last_insert_rowid(m_database);
}

bool SQLiteDatabase::query(const std::string& sql, const std::vector<Parameter>& parameters, const std::function<void(const Row&)>& visit, std::string* error)
{
    sqlite3_stmt* statement = prepare(sql, parameters, error);
    if (!statement)
        return false;
    int result;
    while ((result = sqlite().step(statement)) == SQLITE_ROW)
        visit(Row(statement));
    sqlite().finalize(statement);
    if (result != SQLITE_DONE)
        return fail(error, "cannot query " + sql);
    return true;
}

int64_t SQLiteDatabase::Row::integer(int column) const
{
    return sqlite().column_int64(m_statement, column);
}

std::string SQLiteDatabase::Row::text(int column) const
{
    // column_text comes first because it may convert the value, and column_bytes then gives the
    // length of the converted text. Using that length keeps zero bytes inside the text.
    const auto* text = reinterpret_cast<const char*>(sqlite().column_text(m_statement, column));
    int length = sqlite().column_bytes(m_statement, column);
    return text ? std::string(text, static_cast<size_t>(length)) : std::string();
}

Value SQLiteDatabase::Row::value(int column, AttributeType type) const
{
    // Checked before the typed reads, which would turn NULL into 0 or an empty text.
    if (sqlite().column_type(m_statement, column) == SQLITE_NULL)
        return Value::null();
    switch (type) {
    case AttributeType::String:
        return Value(text(column));
    case AttributeType::Integer16:
    case AttributeType::Integer32:
    case AttributeType::Integer64:
        return Value(static_cast<long long>(sqlite().column_int64(m_statement, column)));
    case AttributeType::Boolean:
        return Value(sqlite().column_int64(m_statement, column) != 0);
    case AttributeType::Double:
    case AttributeType::Date:
        return Value(sqlite().column_double(m_statement, column));
    case AttributeType::Binary: {
        const void* bytes = sqlite().column_blob(m_statement, column);
        int length = sqlite().column_bytes(m_statement, column);
        // A zero-length blob gives a null pointer although the column is not NULL, so it becomes
        // an empty string rather than a null value.
        return Value(bytes ? std::string(static_cast<const char*>(bytes), static_cast<size_t>(length)) : std::string());
    }
    }
    return Value::null();
}

} // namespace qx
