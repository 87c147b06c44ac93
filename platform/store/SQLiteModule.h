#pragma once

// The SQLite module (libqx_sqlite.so): the store's database calls SQLite through this table, loaded
// with the first database opened, so that a program that opens no store (a command-line tool up to
// its first request) does not load SQLite. The module uses nothing of the program; each entry is the
// SQLite function of the same name after "sqlite3_".

#include <sqlite3.h>

extern "C" {

struct QXSQLiteFunctions {
    decltype(&sqlite3_open_v2) open_v2;
    decltype(&sqlite3_close_v2) close_v2;
    decltype(&sqlite3_busy_timeout) busy_timeout;
    decltype(&sqlite3_errmsg) errmsg;
    decltype(&sqlite3_errstr) errstr;
    decltype(&sqlite3_exec) exec;
    decltype(&sqlite3_free) free;
    decltype(&sqlite3_last_insert_rowid) last_insert_rowid;

    decltype(&sqlite3_prepare_v2) prepare_v2;
    decltype(&sqlite3_step) step;
    decltype(&sqlite3_finalize) finalize;
    decltype(&sqlite3_bind_null) bind_null;
    decltype(&sqlite3_bind_int64) bind_int64;
    decltype(&sqlite3_bind_double) bind_double;
    decltype(&sqlite3_bind_text64) bind_text64;
    decltype(&sqlite3_bind_blob64) bind_blob64;

    decltype(&sqlite3_column_type) column_type;
    decltype(&sqlite3_column_int64) column_int64;
    decltype(&sqlite3_column_double) column_double;
    decltype(&sqlite3_column_text) column_text;
    decltype(&sqlite3_column_blob) column_blob;
    decltype(&sqlite3_column_bytes) column_bytes;
};

// The module's table, every entry set.
using QXSQLiteFunctionsGetter = const QXSQLiteFunctions* (*)();
}
