#pragma once

#include "platform/base/Value.h"

#include <optional>
#include <string>
#include <string_view>

// A command that a report page (the grid or the chart) sends to the screen that shows it by starting
// a navigation to "command://" followed by the command. The screen reads every navigation with
// fromURL(): an address that holds no command goes ahead, any other is cancelled, and the command is
// acted on only when its kind is known.
class ReportPageCommand {
public:
    enum class Kind {
        // A command the screen does not know; cancelled and ignored.
        Unknown,
        // "LG": the grid page is ready for its template and rows.
        LoadGrid,
        // "detail#QX@#<text>#QX$#dataIndex#QX@#<field>": a cell was tapped.
        Detail,
        // "scrolling#QX@#true": the grid is being scrolled.
        Scrolling,
        // "focus#<graph id>": the chart page shows that graph.
        Focus,
        // "dataLink#QX@#<JSON object>": a linked cell was tapped.
        DataLink,
    };

    static constexpr std::string_view scheme = "command://";

    // The command of a navigation address, or none when the address is a page to load. The address
    // is read with its percent escapes removed; an address whose escapes do not decode to UTF-8 is
    // still a command when its raw text names the command scheme, but one of no known kind, so no
    // undecodable text reaches a screen.
    static std::optional<ReportPageCommand> fromURL(std::string_view url);
    // The command itself (the text after "command://").
    static ReportPageCommand fromText(std::string text);

    Kind kind() const { return m_kind; }
    const std::string& text() const { return m_text; }
    // Detail: the cell text with "#QX&#" turned back into ":", and the column's field id.
    const std::string& detail() const { return m_detail; }
    const std::string& dataIndex() const { return m_dataIndex; }
    // Focus: the graph id.
    const std::string& graphId() const { return m_graphId; }
    // DataLink: the link target object; none when the text is not a JSON object.
    const qx::Value& linkTarget() const { return m_linkTarget; }

    // Percent escapes removed; none when an escape is malformed or the bytes are not UTF-8.
    static std::optional<std::string> removingPercentEncoding(std::string_view);

private:
    Kind m_kind { Kind::Unknown };
    std::string m_text;
    std::string m_detail;
    std::string m_dataIndex;
    std::string m_graphId;
    qx::Value m_linkTarget;
};
