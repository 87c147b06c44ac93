#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace qx {

// Hands a file to another application. Every request is recorded (tests and the tools read them);
// in the desktop window the file also goes to the desktop's default application for its type,
// through the opener the window module installs. Headless runs install none, so they only record.
class FileOpener {
public:
    // Answers whether the desktop took the file.
    using DesktopOpener = std::function<bool(const std::string& path)>;

    static FileOpener& shared();

    // False, with nothing recorded, when no file lies at the path.
    bool openFile(const std::string& path);
    std::vector<std::string> openedFiles() const;

    void setDesktopOpener(DesktopOpener);
    bool hasDesktopOpener() const;

    void reset();

private:
    FileOpener() = default;

    mutable std::mutex m_mutex;
    std::vector<std::string> m_openedFiles;
    DesktopOpener m_desktopOpener;
};

} // namespace qx
