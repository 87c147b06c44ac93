#pragma once

#include <string>

namespace qx {

// A part of the program built as a shared module and loaded on first use, so that a run that never
// needs it never pays for loading it and the libraries it links (the desktop window's GTK, the web
// engine's WebKit). A module is looked for, as lib<name>.so, in the folders that QX_MODULE_PATH
// lists (colon-separated), then beside the running program, then in the folder the build put the
// modules in. It stays loaded for the life of the process.
//
// A module resolves the program's own symbols from the program that loads it, which is therefore
// linked with its symbols exported (qx_loads_modules in cmake/QxTargets.cmake).
class SharedModule {
public:
    // The module, opened on the first call and shared by later ones; null when it cannot be found or
    // opened, the reason written to the log once and kept in loadError().
    static SharedModule* load(const std::string& name);
    // Whether the module has been opened in this process (for tests and benchmarks).
    static bool isLoaded(const std::string& name);
    // Why the last load of that name failed; empty when it did not.
    static std::string loadError(const std::string& name);

    // The address of an exported symbol, or null.
    void* symbol(const char* name) const;
    template<typename Function>
    Function function(const char* name) const { return reinterpret_cast<Function>(symbol(name)); }

    // The table of functions a module hands out through its exported function `getter` (a library
    // loaded with the module, called through the table), or null with the reason: the module could
    // not be opened, or has no such function.
    template<typename Table>
    struct FunctionTable {
        const Table* functions { nullptr };
        std::string error;
    };
    // Opens the module on first use and asks it for its table; a caller keeps the answer in a static
    // so that a module that cannot be loaded is not tried again.
    template<typename Table>
    static FunctionTable<Table> functionTable(const std::string& name, const char* getter)
    {
        FunctionTable<Table> table;
        auto* module = load(name);
        auto get = module ? module->function<const Table* (*)()>(getter) : nullptr;
        if (get)
            table.functions = get();
        else
            table.error = module ? module->path() + " has no function " + getter : loadError(name);
        return table;
    }

    const std::string& path() const { return m_path; }

private:
    SharedModule(std::string path, void* handle)
        : m_path(std::move(path))
        , m_handle(handle)
    {
    }

    std::string m_path;
    void* m_handle { nullptr };
};

} // namespace qx
