#pragma once

#include "platform/base/Value.h"
#include "platform/store/AttributeDescription.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace qx {

// A small layer over one SQLite connection: statements with bound Values and typed reads, so the
// store's code never formats a value into SQL text.
class SQLiteDatabase {
public:
    SQLiteDatabase() = default;
    ~SQLiteDatabase();
    SQLiteDatabase(const SQLiteDatabase&) = delete;
    SQLiteDatabase& operator=(const SQLiteDatabase&) = delete;

    // Opens or creates the file and checks that it is a database.
    bool open(const std::string& path, std::string* error);
    bool isOpen() const { return m_database != nullptr; }

    struct Parameter {
        Value value;
        // Texts are bound as text unless they carry bytes.
        bool isBlob { false };
    };

    class Row {
    public:
        explicit Row(sqlite3_stmt* statement)
            : m_statement(statement)
        {
        }
        int64_t integer(int column) const;
        Value value(int column, AttributeType) const;
        std::string text(int column) const;

    private:
        sqlite3_stmt* m_statement;
    };

    bool execute(const std::string& sql, std::string* error);
    bool run(const std::string& sql, const std::vector<Parameter>&, std::string* error);
    // Runs an INSERT and gives the new row's key.
    std::optional<int64_t> insert(const std::string& sql, const std::vector<Parameter>&, std::string* error);
    bool query(const std::string& sql, const std::vector<Parameter>&, const std::function<void(const Row&)>&, std::string* error);

    static std::string quotedIdentifier(const std::string&);

private:
    sqlite3_stmt* prepare(const std::string& sql, const std::vector<Parameter>&, std::string* error);
    bool fail(std::string* error, const std::string& what);

    sqlite3* m_database { nullptr };
};

} // namespace qx
