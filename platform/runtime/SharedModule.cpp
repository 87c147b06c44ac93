#include "platform/runtime/SharedModule.h"

#include <algorithm>
#include <dlfcn.h>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <vector>

#ifndef QX_MODULE_DIR
#define QX_MODULE_DIR ""
#endif

namespace qx {

namespace {

    struct Entry {
        std::unique_ptr<SharedModule> module;
        std::string error;
    };

    std::mutex s_mutex;

    std::map<std::string, Entry>& entries()
    {
        static auto* entries = new std::map<std::string, Entry>;
        return *entries;
    }

    std::vector<std::filesystem::path> searchFolders()
    {
        std::vector<std::filesystem::path> folders;
        if (const char* list = std::getenv("QX_MODULE_PATH")) {
            std::string text = list;
            size_t start = 0;
            while (start <= text.size()) {
                size_t colon = text.find(':', start);
                std::string folder = text.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
                if (!folder.empty())
                    folders.emplace_back(folder);
                if (colon == std::string::npos)
                    break;
                start = colon + 1;
            }
        }
        std::error_code error;
        auto program = std::filesystem::read_symlink("/proc/self/exe", error);
        if (!error)
            folders.push_back(program.parent_path());
        if (*QX_MODULE_DIR)
            folders.emplace_back(QX_MODULE_DIR);
        // The program may sit in the build's own folder; each folder is tried once.
        std::vector<std::filesystem::path> unique;
        for (auto& folder : folders) {
            auto normal = folder.lexically_normal();
            if (std::find(unique.begin(), unique.end(), normal) == unique.end())
                unique.push_back(normal);
        }
        return unique;
    }

} // namespace

SharedModule* SharedModule::load(const std::string& name)
{
    std::lock_guard lock(s_mutex);
    auto& entry = entries()[name];
    if (entry.module)
        return entry.module.get();
    std::string file = "lib" + name + ".so";
    std::string reasons;
    for (auto& folder : searchFolders()) {
        auto path = folder / file;
        std::error_code error;
        if (!std::filesystem::exists(path, error))
            continue;
        // The module's own references are bound as it opens (it is linked with -z now, see
        // qx_module), so a module that does not fit the program fails here, with the missing
        // name, instead of at some later call. The libraries it brings are bound as their
        // functions are first called: libcurl's 25 libraries alone would otherwise have some
        // thousands of symbols looked up that a run never calls.
        if (void* handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL)) {
            entry.module.reset(new SharedModule(path.string(), handle));
            entry.error.clear();
            return entry.module.get();
        }
        const char* why = dlerror();
        reasons += std::string(reasons.empty() ? "" : "; ") + (why ? why : path.string());
    }
    if (reasons.empty())
        reasons = file + " is in none of the module folders (QX_MODULE_PATH, the program's folder, " + QX_MODULE_DIR + ")";
    // Written once per name: the log sits above this layer, so the standard error takes it.
    if (entry.error.empty())
        std::cerr << "qxbpm error: cannot load the module " << name << ": " << reasons << "\n";
    entry.error = reasons;
    return nullptr;
}

bool SharedModule::isLoaded(const std::string& name)
{
    std::lock_guard lock(s_mutex);
    auto found = entries().find(name);
    return found != entries().end() && found->second.module;
}

std::string SharedModule::loadError(const std::string& name)
{
    std::lock_guard lock(s_mutex);
    auto found = entries().find(name);
    return found == entries().end() ? std::string() : found->second.error;
}

void* SharedModule::symbol(const char* name) const
{
    return dlsym(m_handle, name);
}

} // namespace qx
