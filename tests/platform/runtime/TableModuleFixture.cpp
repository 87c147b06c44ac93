// A module that hands out a table of its functions, as the modules that carry a library do.

namespace {

int answer()
{
    return 42;
}

struct Table {
    int (*answer)();
};

const Table table { answer };

} // namespace

extern "C" __attribute__((visibility("default"))) const Table* qx_fixture_table()
{
    return &table;
}
