/*
 * Turns a page address or bare command text into a typed command. fromURL decodes the escapes,
 * finds the scheme and hands the rest to fromText, which picks the kind by exact text or prefix
 * and fills the fields of that kind. Text that matches nothing keeps the default kind with m_text
 * set, while an address without the scheme gives nullopt, so callers can tell the two apart.
 */
#include "report/ReportPageCommand.h"

#include "platform/base/TextEncoding.h"
#include "platform/base/TextSplit.h"

#include <map>
#include <vector>

namespace {

constexpr std::string_view detailPrefix = "detail#QX@#";
constexpr std::string_view focusPrefix = "focus#";
constexpr std::string_view dataLinkPrefix = "dataLink#QX@#";
constexpr std::string_view pieceSeparator = "#QX$#";
constexpr std::string_view pairSeparator = "#QX@#";
constexpr std::string_view colonMark = "#QX&#";

// Copies the text between matches and never scans a replacement again. The searched text must not
// be empty, or the search would not advance.
std::string replaceAll(std::string_view text, std::string_view from, std::string_view to)
{
    std::string result;
    size_t start = 0;
    while (true) {
        size_t found = text.find(from, start);
        if (found == std::string_view::npos) {
            result.append(text.substr(start));
            return result;
        }
        result.append(text.substr(start, found - start));
        result.append(to);
        start = found + from.size();
    }
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

// Gives nullopt for a cut-off escape ("%4"), for a digit that is not hex, and for bytes that are
// not UTF-8. The bytes are checked together at the end because one character may span several
// escapes, as in "%E4%BD%A0".
std::optional<std::string> ReportPageCommand::removingPercentEncoding(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            result.push_back(text[i]);
            continue;
        }
        if (i + 2 >= text.size())
            return std::nullopt;
        int high = hexDigit(text[i + 1]);
        int low = hexDigit(text[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        result.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    if (!qx::TextEncoding::isValidUTF8(result))
        return std::nullopt;
    return result;
}

std::optional<ReportPageCommand> ReportPageCommand::fromURL(std::string_view url)
{
    auto decoded = removingPercentEncoding(url);
    if (!decoded) {
        if (url.find(scheme) == std::string_view::npos)
            return std::nullopt;
        ReportPageCommand command;
        command.m_text = std::string(url.substr(url.find(scheme) + scheme.size()));
        return command;
    }
    size_t found = decoded->find(scheme);
    if (found == std::string::npos) {
        // An escape that hides the scheme ("%2command://" reads ",ommand://") still names it in the
        // raw address: such an address is refused as a command of no known kind, never loaded.
        if (url.find(scheme) == std::string_view::npos)
            return std::nullopt;
        ReportPageCommand command;
        command.m_text = std::string(url.substr(url.find(scheme) + scheme.size()));
        return command;
    }
    // The command is what follows the scheme; a page names the scheme first, so this is the text
    // after the first ten characters of its address.
    return fromText(decoded->substr(found + scheme.size()));
}

ReportPageCommand ReportPageCommand::fromText(std::string text)
{
    ReportPageCommand command;
    command.m_text = std::move(text);
    std::string_view view = command.m_text;
    if (view == "LG") {
        command.m_kind = Kind::LoadGrid;
    } else if (view.starts_with(detailPrefix)) {
        command.m_kind = Kind::Detail;
        std::map<std::string_view, std::string_view> pairs;
        // "detail#QX@#a#QX&#b#QX$#dataIndex#QX@#3" splits into two pieces and gives detail "a:b"
        // and index "3". A piece without a value is skipped, a repeated key keeps its last value,
        // and a missing key reads as empty.
        for (auto piece : qx::splitTextViews(view, pieceSeparator)) {
            auto parts = qx::splitTextViews(piece, pairSeparator);
            if (parts.size() < 2)
                continue;
            pairs[parts[0]] = parts[1];
        }
        command.m_detail = replaceAll(pairs["detail"], colonMark, ":");
        command.m_dataIndex = std::string(pairs["dataIndex"]);
    } else if (view == "scrolling#QX@#true") {
        command.m_kind = Kind::Scrolling;
    } else if (view.starts_with(focusPrefix)) {
        command.m_kind = Kind::Focus;
        command.m_graphId = std::string(view.substr(focusPrefix.size()));
    } else if (view.starts_with(dataLinkPrefix)) {
        command.m_kind = Kind::DataLink;
        qx::Value target = qx::Value::fromJSON(view.substr(dataLinkPrefix.size()));
        // Anything but a JSON dictionary leaves the target at its default, though the kind is
        // still DataLink.
        if (target.isDictionary())
            command.m_linkTarget = std::move(target);
    }
    return command;
}
