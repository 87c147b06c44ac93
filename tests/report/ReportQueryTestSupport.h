#pragma once

// A small region tree in place of the bundle's "Address" resource, so that address tests do not
// depend on the full tree: the bundle points at a folder that links every other resource and holds
// this tree.

#include "platform/base/Bundle.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

class RegionTreeResource {
public:
    static constexpr const char* tree = R"([
        {"Name": "美国", "Children": null},
        {"Name": "中国", "Children": [
            {"Name": "广东省", "Children": [
                {"Name": "深圳市", "Children": [{"Name": "南山区", "Children": null}]},
                {"Name": "广州市", "Children": []}]},
            {"Name": "上海市", "Children": [{"Name": "浦东新区", "Children": null}]}]}])";

    void install()
    {
        m_previous = qx::Bundle::mainBundle().resourcePath();
        m_folder = std::filesystem::temp_directory_path() / ("qx-regions-" + std::to_string(::getpid()));
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
        for (auto& entry : std::filesystem::directory_iterator(m_previous)) {
            if (entry.path().filename() != "Address.json")
                std::filesystem::create_symlink(entry.path(), m_folder / entry.path().filename());
        }
        std::ofstream(m_folder / "Address.json") << tree;
        qx::Bundle::mainBundle().setResourcePath(m_folder.string());
    }

    void remove()
    {
        if (m_previous.empty())
            return;
        qx::Bundle::mainBundle().setResourcePath(m_previous);
        std::filesystem::remove_all(m_folder);
        m_previous.clear();
    }

private:
    std::string m_previous;
    std::filesystem::path m_folder;
};
