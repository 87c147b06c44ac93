/*
 * Joins a place's title and subtitle with marker texts, and turns the joined text into a plain
 * name or label markup by replacing the markers wherever they stand.
 */
#include "attendance/AmendedPlaceText.h"

#include "platform/gfx/StyleBook.h"

namespace {

constexpr const char* opening = "#@(#";
constexpr const char* closing = "#@)#";

void replaceEvery(std::string& text, const std::string& from, const std::string& to)
{
    // The search resumes behind the inserted text, so a replacement is never scanned again. An
    // empty search text would match forever.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

} // namespace

std::string AmendedPlaceText::make(const std::string& title, const std::string& subtitle)
{
    return title + opening + subtitle + closing;
}

std::string AmendedPlaceText::placeName(const std::string& amendedPlaceText)
{
    std::string text = amendedPlaceText;
    if (text.find(currentPositionTitle) != std::string::npos) {
        replaceEvery(text, opening, "");
        replaceEvery(text, closing, "");
        replaceEvery(text, currentPositionTitle, "");
        return text;
    }
    // "A#@(#B#@)#" becomes "A(B)".
    replaceEvery(text, opening, "(");
    replaceEvery(text, closing, ")");
    return text;
}

std::string AmendedPlaceText::labelMarkup(const std::string& amendedPlaceText)
{
    // Escaping comes first, or the tags added below would be escaped too; the markers must pass
    // through it unchanged.
    std::string text = qx::StyleBook::escapeMarkup(amendedPlaceText);
    replaceEvery(text, opening, "\n<subTitle>");
    replaceEvery(text, closing, "</subTitle>");
    return text;
}
