// Feeds arbitrary navigation addresses to the report pages' command reader, as a page (or anything
// that runs in it) may send them. Reading must never crash, an address naming the command scheme is
// always a command (so it is never loaded), the texts a screen shows are UTF-8, and a data link is an
// object or nothing.

#include "platform/base/TextEncoding.h"
#include "report/ReportPageCommand.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view input(reinterpret_cast<const char*>(data), size);
    for (std::string url : { std::string(input), "command://" + std::string(input) }) {
        auto command = ReportPageCommand::fromURL(url);
        if (url.find("command://") != std::string::npos && !command)
            std::abort();
        if (!command)
            continue;
        if (!qx::TextEncoding::isValidUTF8(command->detail()) || !qx::TextEncoding::isValidUTF8(command->dataIndex())
            || !qx::TextEncoding::isValidUTF8(command->graphId()))
            std::abort();
        if (command->kind() == ReportPageCommand::Kind::DataLink && !command->linkTarget().isNone() && !command->linkTarget().isDictionary())
            std::abort();
        if (command->kind() != ReportPageCommand::Kind::DataLink && !command->linkTarget().isNone())
            std::abort();
    }
    return 0;
}
