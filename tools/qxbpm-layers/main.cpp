// qxbpm-layers: checks that every source folder includes only what the layer table allows.
//
// The table comes from a manifest that the build writes (build/<tree>/layers.txt): one line per
// source folder, lowest layer first, giving the folder, the libraries it builds and the libraries
// those link. A quoted include of a file in another source folder is allowed when that folder comes
// earlier in the table and one of the including folder's targets links that folder's library.
// A source file may also define operations only of the classes of its own folder: an operation
// defined in another folder than its class's header (named after the class) would make the
// class's library need a later one at link time. Two headers of the same name name one class twice:
// the libraries would each define it, and a program that links both gets one of the two layouts
// with the other's operations, so a second header of a name already taken is refused too. Every refused include or definition is printed as "file:line: error: ...", and the program exits 1 when there
// is any. Only the folders of the manifest are read: tests, tools, bench and fuzz may include
// anything.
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

struct Folder {
    std::string path;
    size_t layer { 0 };
    std::vector<std::string> libraries;
    std::set<std::string> links;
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
        folder.layer = folders.size();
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

// The include's text if the line is a quoted include.
std::optional<std::string> quotedInclude(const std::string& line)
{
    size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos || line[at] != '#')
        return std::nullopt;
    at = line.find_first_not_of(" \t", at + 1);
    if (at == std::string::npos || line.compare(at, 7, "include") != 0)
        return std::nullopt;
    at = line.find_first_not_of(" \t", at + 7);
    if (at == std::string::npos || line[at] != '"')
        return std::nullopt;
    size_t end = line.find('"', at + 1);
    if (end == std::string::npos)
        return std::nullopt;
    return line.substr(at + 1, end - at - 1);
}

class Checker {
public:
    Checker(fs::path root, std::vector<Folder> folders)
        : m_root(std::move(root))
        , m_folders(std::move(folders))
    {
        for (auto& folder : m_folders) {
            for (auto& library : folder.libraries)
                m_layerOfLibrary[library] = folder.layer;
        }
    }

    int run()
    {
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
        if (m_violations) {
            std::cout << "layers: " << m_violations << " include(s), link(s) or definition(s) break the layer table\n";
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

    bool isTopFolderName(const std::string& include) const
    {
        size_t slash = include.find('/');
        if (slash == std::string::npos)
            return false;
        std::string top = include.substr(0, slash);
        return top != "." && top != ".." && fs::is_directory(m_root / top);
    }

    void report(const std::string& where, const std::string& message)
    {
        std::cout << where << ": error: " << message << "\n";
        ++m_violations;
    }

    // Every project library a folder links comes from its own layer or one below it.
    void checkLinks()
    {
        for (auto& folder : m_folders) {
            for (auto& link : folder.links) {
                auto found = m_layerOfLibrary.find(link);
                if (found != m_layerOfLibrary.end() && found->second > folder.layer)
                    report(folder.path + "/CMakeLists.txt",
                        folder.path + " links " + link + " of " + m_folders[found->second].path + ", a later layer");
            }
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

    void checkFile(const Folder& folder, const fs::path& path)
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
            auto include = quotedInclude(line);
            if (!include)
                continue;
            // Includes are written from the repository root; a name that is not (a file beside the
            // includer, say) is resolved from the including file's folder.
            std::string target = *include;
            if (!isTopFolderName(target))
                target = (fs::path(file).parent_path() / target).lexically_normal().generic_string();
            std::string where = file + ":" + std::to_string(lineNumber);
            const Folder* included = folderOf(target);
            if (!included) {
                if (isTopFolderName(target))
                    report(where, folder.path + " may not include \"" + *include + "\": it lies outside the source folders");
                continue;
            }
            if (included == &folder)
                continue;
            ++m_includes;
            if (included->layer > folder.layer) {
                report(where, folder.path + " may not include \"" + *include + "\": " + included->path
                        + " is a later layer");
                continue;
            }
            checkLinked(folder, *included, where, *include);
        }
    }

    // A folder that includes another folder's headers names that folder's library among its own
    // libraries' dependencies, rather than reaching it through a third library.
    void checkLinked(const Folder& folder, const Folder& included, const std::string& where, const std::string& include)
    {
        if (included.libraries.empty() || folder.libraries.empty())
            return;
        for (auto& library : included.libraries) {
            if (folder.links.count(library))
                return;
        }
        report(where, folder.path + " includes \"" + include + "\" but its CMakeLists.txt does not link "
                + included.libraries.front());
    }

    fs::path m_root;
    std::vector<Folder> m_folders;
    std::map<std::string, size_t> m_layerOfLibrary;
    std::map<std::string, const Folder*> m_folderOfClass;
    std::map<std::string, std::string> m_headerOfClass;
    size_t m_violations { 0 };
    size_t m_includes { 0 };
};

int usage()
{
    std::cerr << "usage: qxbpm-layers --root DIR --manifest FILE\n";
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::optional<fs::path> root;
    std::optional<fs::path> manifest;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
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
