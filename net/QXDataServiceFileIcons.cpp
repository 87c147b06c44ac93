// The icon of a file by its name's extension. It is a file of its own, apart from the pictures the
// data service draws, so that programs that only list files link none of the drawing code.

#include "net/QXDataService.h"

#include <algorithm>

std::string QXDataService::getImageNameWithFilePostfix(std::string_view postfix)
{
    std::string extension(postfix);
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    auto contains = [&](std::string_view part) { return extension.find(part) != std::string::npos; };
    auto is = [&](std::initializer_list<std::string_view> names) {
        return std::find(names.begin(), names.end(), extension) != names.end();
    };
    if (contains("doc") || is({ "wps" }))
        return "icon_document_word";
    if (contains("xls"))
        return "icon_document_excel";
    if (is({ "jpg", "jpeg", "png", "bmp", "gif", "pic" }) || contains("tif"))
        return "icon_document_image";
    if (is({ "txt", "rtf" }))
        return "icon_document_txt";
    if (is({ "pdf" }))
        return "icon_document_pdf";
    if (contains("ppt"))
        return "icon_document_ppt";
    if (contains("htm") || contains("shtm"))
        return "icon_document_html";
    if (is({ "mp3", "aif", "amr", "wav" }))
        return "icon_files_music";
    if (is({ "avi", "sfw", "asf", "mov", "mpg" }) || contains("rm"))
        return "icon_files_video";
    if (is({ "zip", "rar", "arj", "gz" }))
        return "icon_files_zip";
    return "icon_files_unknow";
}
