// qxbpm-layers: checks that every source folder includes and links only what its allow-list names.
//
// The folders come from a manifest that the build writes (build/<tree>/layers.txt): one line per
// source folder, in the order they are configured, giving the folder, the libraries it builds and
// the libraries those link. What a folder may use is its allow-list, the file DEPS in the folder:
// one folder a line, '#' starting a comment. The build reads the same files (cmake/QxLayers.cmake),
// so a folder may link only the libraries of the folders its DEPS names.
//
// Every include, quoted or in angle brackets, is resolved as the compiler would (a quoted name
// beside the includer first, then from the repository root, which is the include root) and
// normalised, so "net/../ui/Widget.h" is ui/Widget.h. An include of a file in another source folder
// is allowed when that folder is in the includer's allow-list and one of the includer's targets
// links that folder's library; a file of the repository outside the source folders (tests/, say) may
// not be included at all. An allow-list may name only folders configured before its own (so the
// folders never form a cycle), and every folder it names is used, so that the list says what the
// folder needs and no more.
//
// A source file may also define operations only of the classes of its own folder: an operation
// defined in another folder than its class's header (named after the class) would make the
// class's library need another one at link time. Two headers of the same name name one class twice:
// the libraries would each define it, and a program that links both gets one of the two layouts
// with the other's operations, so a second header of a name already taken is refused too. Every
// refused include, link, definition or allow-list line is printed as "file[:line]: error: ...", and
// the program exits 1 when there is any. Only the folders of the manifest are read: tests, tools,
// bench and fuzz may include anything.
//
//   qxbpm-layers --root DIR --manifest FILE

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The file in each source folder that names the folders it may include and link.
constexpr const char* allowListName = "DEPS";

struct Folder {
    std::string path;
    size_t order { 0 };
    std::vector<std::string> libraries;
    std::set<std::string> links;
    // The folders its allow-list names, with the line that names each.
    std::map<std::string, size_t> allowed;
    // The other folders it includes or links, found while checking.
    std::set<std::string> used;
};

std::string trim(const std::string& text)
{
    size_t begin = text.find_first_not_of(" \t\r");
    if (begin == std::string::npos)
        return {};
    size_t end = text.find_last_not_of(" \t\r");
    return text.substr(begin, end - begin + 1);
}

std::vector<std::string> words(const std::string& text)
{
    std::vector<std::string> result;
    std::istringstream stream(text);
    std::string word;
    while (stream >> word)
        result.push_back(word);
    return result;
}

// Reads "folder | libraries | links" lines; '#' starts a comment line.
std::optional<std::vector<Folder>> readManifest(const fs::path& file, std::string& error)
{
    std::ifstream in(file);
    if (!in) {
        error = "cannot read the manifest " + file.string();
        return std::nullopt;
    }
    std::vector<Folder> folders;
    std::string line;
    size_t lineNumber = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        std::string text = trim(line);
        if (text.empty() || text[0] == '#')
            continue;
        size_t first = text.find('|');
        size_t second = first == std::string::npos ? first : text.find('|', first + 1);
        if (second == std::string::npos) {
            error = file.string() + ":" + std::to_string(lineNumber) + ": expected \"folder | libraries | links\"";
            return std::nullopt;
        }
        Folder folder;
        folder.path = trim(text.substr(0, first));
        folder.order = folders.size();
        folder.libraries = words(text.substr(first + 1, second - first - 1));
        for (auto& link : words(text.substr(second + 1)))
            folder.links.insert(link);
        folders.push_back(std::move(folder));
    }
    if (folders.empty()) {
        error = "the manifest " + file.string() + " names no folder";
        return std::nullopt;
    }
    return folders;
}

bool isSourceFile(const fs::path& path)
{
    static const std::set<std::string> extensions { ".h", ".hpp", ".cpp", ".cc", ".c", ".inc" };
    return extensions.count(path.extension().string()) > 0;
}

struct Include {
    std::string name;
    bool quoted { true };
};

// The included name if the line is an include, quoted or in angle brackets.
std::optional<Include> includeOf(const std::string& line)
{
    size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos || line[at] != '#')
        return std::nullopt;
    at = line.find_first_not_of(" \t", at + 1);
    if (at == std::string::npos || line.compare(at, 7, "include") != 0)
        return std::nullopt;
    at = line.find_first_not_of(" \t", at + 7);
    if (at == std::string::npos || (line[at] != '"' && line[at] != '<'))
        return std::nullopt;
    bool quoted = line[at] == '"';
    size_t end = line.find(quoted ? '"' : '>', at + 1);
    if (end == std::string::npos)
        return std::nullopt;
    return Include { line.substr(at + 1, end - at - 1), quoted };
}

class Checker {
public:
    Checker(fs::path root, std::vector<Folder> folders)
        : m_root(std::move(root))
        , m_folders(std::move(folders))
    {
        for (auto& folder : m_folders) {
            m_folderByPath[folder.path] = &folder;
            for (auto& library : folder.libraries)
                m_folderOfLibrary[library] = &folder;
        }
    }

    int run()
    {
        readAllowLists();
        checkLinks();
        collectClasses();
        size_t files = 0;
        for (auto& folder : m_folders) {
            fs::path directory = m_root / folder.path;
            if (!fs::is_directory(directory))
                continue;
            std::vector<fs::path> paths;
            for (auto& entry : fs::recursive_directory_iterator(directory)) {
                if (entry.is_regular_file() && isSourceFile(entry.path()))
                    paths.push_back(entry.path());
            }
            std::sort(paths.begin(), paths.end());
            for (auto& path : paths) {
                // A file under a nested source folder belongs to that folder.
                const Folder* owner = folderOf(relative(path));
                if (owner != &folder)
                    continue;
                checkFile(folder, path);
                ++files;
            }
        }
        checkUnusedAllowances();
        if (m_violations) {
            std::cout << "layers: " << m_violations << " include(s), link(s), definition(s) or allow-list line(s) break the allow-lists\n";
            return 1;
        }
        std::cout << "layers: " << files << " files, " << m_includes << " includes across folders, all allowed\n";
        return 0;
    }

private:
    std::string relative(const fs::path& path) const
    {
        return fs::relative(path, m_root).lexically_normal().generic_string();
    }

    // The source folder that holds a path relative to the root: the longest folder that is a prefix.
    const Folder* folderOf(const std::string& path) const
    {
        const Folder* best = nullptr;
        for (auto& folder : m_folders) {
            if (path.size() > folder.path.size() && path.compare(0, folder.path.size(), folder.path) == 0
                && path[folder.path.size()] == '/' && (!best || folder.path.size() > best->path.size()))
                best = &folder;
        }
        return best;
    }

    bool isTopFolderName(const std::string& path) const
    {
        size_t slash = path.find('/');
        if (slash == std::string::npos)
            return false;
        std::string top = path.substr(0, slash);
        return top != "." && top != ".." && fs::is_directory(m_root / top);
    }

    bool existsInRoot(const std::string& path) const
    {
        return path != ".." && path.rfind("../", 0) != 0 && fs::is_regular_file(m_root / path);
    }

    // The repository path an include names, normalised, or nothing when it names no file of the
    // repository (a system header). The include root is the repository, and a quoted name is looked
    // for beside the includer first, as the compiler does.
    std::optional<std::string> resolve(const std::string& file, const Include& include) const
    {
        std::string fromRoot = fs::path(include.name).lexically_normal().generic_string();
        if (include.quoted) {
            std::string beside = (fs::path(file).parent_path() / include.name).lexically_normal().generic_string();
            if (existsInRoot(beside))
                return beside;
            if (existsInRoot(fromRoot))
                return fromRoot;
            // A file that is not there (yet) is judged by its name: a path that begins with a
            // folder of the repository is taken from the root, anything else from the includer.
            if (isTopFolderName(fromRoot))
                return fromRoot;
            return beside;
        }
        if (existsInRoot(fromRoot))
            return fromRoot;
        return std::nullopt;
    }

    void report(const std::string& where, const std::string& message)
    {
        std::cout << where << ": error: " << message << "\n";
        ++m_violations;
    }

    static std::string allowListOf(const Folder& folder)
    {
        return folder.path + "/" + allowListName;
    }

    // Reads every folder's allow-list. A missing file allows nothing. An entry must be another
    // folder of the manifest, configured before the folder itself; one that is not is reported and
    // left out.
    void readAllowLists()
    {
        for (auto& folder : m_folders) {
            std::ifstream in(m_root / allowListOf(folder));
            std::string line;
            size_t lineNumber = 0;
            while (std::getline(in, line)) {
                ++lineNumber;
                std::string text = trim(line.substr(0, line.find('#')));
                if (text.empty())
                    continue;
                std::string where = allowListOf(folder) + ":" + std::to_string(lineNumber);
                auto found = m_folderByPath.find(text);
                if (found == m_folderByPath.end())
                    report(where, folder.path + " allows " + text + ", which is no source folder");
                else if (found->second == &folder)
                    report(where, folder.path + " allows itself");
                else if (found->second->order > folder.order)
                    report(where, folder.path + " allows " + text + ", which is configured after it");
                else
                    folder.allowed.emplace(text, lineNumber);
            }
        }
    }

    // Every project library a folder links is its own or of a folder its allow-list names.
    void checkLinks()
    {
        for (auto& folder : m_folders) {
            for (auto& link : folder.links) {
                auto found = m_folderOfLibrary.find(link);
                if (found == m_folderOfLibrary.end() || found->second == &folder)
                    continue;
                const Folder& linked = *found->second;
                folder.used.insert(linked.path);
                if (!folder.allowed.count(linked.path))
                    report(folder.path + "/CMakeLists.txt",
                        folder.path + " links " + link + " of " + linked.path + ", which " + allowListOf(folder) + " does not allow");
            }
        }
    }

    // An allow-list names only what its folder uses, so that it shows what the folder needs.
    void checkUnusedAllowances()
    {
        for (auto& folder : m_folders) {
            std::vector<std::pair<size_t, std::string>> unused;
            for (auto& [path, lineNumber] : folder.allowed) {
                if (!folder.used.count(path))
                    unused.emplace_back(lineNumber, path);
            }
            std::sort(unused.begin(), unused.end());
            for (auto& [lineNumber, path] : unused)
                report(allowListOf(folder) + ":" + std::to_string(lineNumber),
                    folder.path + " allows " + path + " but neither includes nor links it");
        }
    }

    // The classes of every folder, by the names of its headers (one class per header, named after it).
    void collectClasses()
    {
        std::vector<std::pair<std::string, std::string>> duplicates;
        for (auto& folder : m_folders) {
            fs::path directory = m_root / folder.path;
            if (!fs::is_directory(directory))
                continue;
            for (auto& entry : fs::recursive_directory_iterator(directory)) {
                if (!entry.is_regular_file() || entry.path().extension() != ".h")
                    continue;
                const Folder* owner = folderOf(relative(entry.path()));
                if (owner != &folder)
                    continue;
                std::string name = entry.path().stem().string();
                std::string header = relative(entry.path());
                auto [taken, added] = m_headerOfClass.emplace(name, header);
                if (added)
                    m_folderOfClass.emplace(name, &folder);
                else
                    duplicates.emplace_back(std::max(header, taken->second), std::min(header, taken->second));
            }
        }
        // Reported in a fixed order, whatever order the folders' files were listed in.
        std::sort(duplicates.begin(), duplicates.end());
        for (auto& [later, first] : duplicates)
            report(later, "the class " + fs::path(later).stem().string() + " is named a second time, after " + first);
    }

    // An operation defined at the start of a line ("void QXDataService::check(" or
    // "QXDataService::QXDataService(") of a class whose header lies in another folder.
    void checkDefinition(const Folder& folder, const std::string& line, const std::string& where)
    {
        static const std::regex definition(R"(^[A-Za-z_][^=;(]*?\b([A-Za-z_]\w*)::~?[A-Za-z_]\w*\s*\()");
        if (line.empty() || line[0] == ' ' || line[0] == '\t' || line[0] == '#' || line[0] == '/')
            return;
        std::smatch match;
        if (!std::regex_search(line, match, definition))
            return;
        auto found = m_folderOfClass.find(match[1].str());
        if (found == m_folderOfClass.end() || found->second == &folder)
            return;
        report(where, folder.path + " defines an operation of " + match[1].str() + ", a class of " + found->second->path);
    }

    void checkFile(Folder& folder, const fs::path& path)
    {
        std::ifstream in(path);
        std::string line;
        size_t lineNumber = 0;
        std::string file = relative(path);
        bool isImplementation = path.extension() != ".h" && path.extension() != ".hpp";
        while (std::getline(in, line)) {
            ++lineNumber;
            if (isImplementation)
                checkDefinition(folder, line, file + ":" + std::to_string(lineNumber));
            auto include = includeOf(line);
            if (!include)
                continue;
            auto target = resolve(file, *include);
            if (!target)
                continue;
            std::string where = file + ":" + std::to_string(lineNumber);
            std::string written = include->quoted ? "\"" + include->name + "\"" : "<" + include->name + ">";
            // The normalised path is named too when it differs from what is written.
            if (*target != include->name)
                written += " (" + *target + ")";
            const Folder* included = folderOf(*target);
            if (!included) {
                if (*target == ".." || target->rfind("../", 0) == 0)
                    report(where, folder.path + " may not include " + written + ": it lies outside the repository");
                else if (isTopFolderName(*target))
                    report(where, folder.path + " may not include " + written + ": it lies outside the source folders");
                continue;
            }
            if (included == &folder)
                continue;
            ++m_includes;
            folder.used.insert(included->path);
            if (!folder.allowed.count(included->path)) {
                report(where, folder.path + " may not include " + written + ": " + allowListOf(folder) + " does not allow " + included->path);
                continue;
            }
            checkLinked(folder, *included, where, written);
        }
    }

    // A folder that includes another folder's headers names that folder's library among its own
    // libraries' dependencies, rather than reaching it through a third library.
    void checkLinked(const Folder& folder, const Folder& included, const std::string& where, const std::string& written)
    {
        if (included.libraries.empty() || folder.libraries.empty())
            return;
        for (auto& library : included.libraries) {
            if (folder.links.count(library))
                return;
        }
        report(where, folder.path + " includes " + written + " but its CMakeLists.txt does not link "
                + included.libraries.front());
    }

    fs::path m_root;
    std::vector<Folder> m_folders;
    std::map<std::string, Folder*> m_folderByPath;
    std::map<std::string, const Folder*> m_folderOfLibrary;
    std::map<std::string, const Folder*> m_folderOfClass;
    std::map<std::string, std::string> m_headerOfClass;
    size_t m_violations { 0 };
    size_t m_includes { 0 };
};

// The usage on standard error and status 2 for a line that does not read; on standard output and
// status 0 when it was asked for.
int usage(bool asked = false)
{
    (asked ? std::cout : std::cerr) << "usage: qxbpm-layers --root DIR --manifest FILE\n";
    return asked ? 0 : 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::optional<fs::path> root;
    std::optional<fs::path> manifest;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (argument == "--help")
            return usage(true);
        if (argument == "--root" && i + 1 < argc)
            root = argv[++i];
        else if (argument == "--manifest" && i + 1 < argc)
            manifest = argv[++i];
        else
            return usage();
    }
    if (!root || !manifest)
        return usage();
    if (!fs::is_directory(*root)) {
        std::cerr << "qxbpm-layers: " << root->string() << " is not a folder\n";
        return 2;
    }
    std::string error;
    auto folders = readManifest(*manifest, error);
    if (!folders) {
        std::cerr << "qxbpm-layers: " << error << "\n";
        return 2;
    }
    return Checker(fs::canonical(*root), std::move(*folders)).run();
}
