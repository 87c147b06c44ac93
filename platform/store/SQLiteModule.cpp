// The SQLite module: SQLite is linked here only (see SQLiteModule.h).

#include "platform/store/SQLiteModule.h"

namespace {

// The entries are matched to the members of QXSQLiteFunctions by position alone, so a new function
// has to go at the same place in both.
const QXSQLiteFunctions functions {
    sqlite3_open_v2,
    sqlite3_close_v2,
    sqlite3_busy_timeout,
    sqlite3_errmsg,
    sqlite3_errstr,
    sqlite3_exec,
    sqlite3_free,
    sqlite3_last_insert_rowid,
    sqlite3_prepare_v2,
    sqlite3_step,
    sqlite3_finalize,
    sqlite3_bind_null,
    sqlite3_bind_int64,
    sqlite3_bind_double,
    sqlite3_bind_text64,
    sqlite3_bind_blob64,
    sqlite3_column_type,
    sqlite3_column_int64,
    sqlite3_column_double,
    sqlite3_column_text,
    sqlite3_column_blob,
    sqlite3_column_bytes,
};

} // namespace

// C linkage keeps the symbol's name plain and default visibility exports it, so that
// SQLiteDatabase.cpp can look it up by the string "qx_sqlite_functions".
extern "C" __attribute__((visibility("default"))) const QXSQLiteFunctions* qx_sqlite_functions()
{
    return &functions;
}
