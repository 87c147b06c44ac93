// Development tool for the files the app keeps on the device.
//
//   qxbpm-tool remembered-users decode FILE [--key TEXT]
//       prints the record of a "rememberedUsers" file as JSON
//   qxbpm-tool remembered-users encode JSON_FILE OUT [--key TEXT]
//       writes the record of a JSON file as an enciphered "rememberedUsers" file
//   qxbpm-tool photo small|middle|large IN OUT [--watermark TEXT]
//       writes the JPEG that the photo upload posts for that size (optionally stamped with the
//       watermark text) and prints the width, height and quality it used
//
// The key text defaults to the application's identifier, as the app uses it.

#include "attachments/UploadImageCompression.h"
#include "foundation/QXCommonUtil.h"
#include "foundation/QXRememberedUsersFile.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Value.h"

#include <cstdio>
#include <string>
#include <vector>

using qx::FileSystem;
using qx::Value;

namespace {

// The usage on standard error and status 2 for a line that does not read; on standard output and
// status 0 when it was asked for.
int usage(bool asked = false)
{
    std::fputs("usage: qxbpm-tool remembered-users decode FILE [--key TEXT]\n"
               "       qxbpm-tool remembered-users encode JSON_FILE OUT [--key TEXT]\n"
               "       qxbpm-tool photo small|middle|large IN OUT [--watermark TEXT]\n",
        asked ? stdout : stderr);
    return asked ? 0 : 2;
}

int fail(const std::string& message)
{
    std::fprintf(stderr, "qxbpm-tool: %s\n", message.c_str());
    return 1;
}

int decode(const std::string& file, const std::string& key)
{
    std::string error;
    auto text = FileSystem::read(file, &error);
    if (!text)
        return fail(file + ": " + error);
    // The app quietly starts afresh from a bad file; the tool says what is wrong with it.
    auto json = QXCommonUtil::textFromBase64String(*text, key);
    if (!json)
        return fail(file + ": not Base64 text enciphered with this key");
    Value record = QXRememberedUsersFile::decode(*text, key);
    if (!json->empty() && !Value::fromJSON(*json).isDictionary())
        return fail(file + ": the deciphered text is not a JSON object");
    std::printf("%s\n", record.toPrettyJSON().c_str());
    return 0;
}

int encode(const std::string& jsonFile, const std::string& out, const std::string& key)
{
    std::string error;
    auto text = FileSystem::read(jsonFile, &error);
    if (!text)
        return fail(jsonFile + ": " + error);
    Value record = Value::fromJSON(*text, &error);
    if (!record.isDictionary())
        return fail(jsonFile + ": not a JSON object" + (error.empty() ? "" : " (" + error + ")"));
    if (!FileSystem::writeAtomically(out, QXRememberedUsersFile::encode(record, key), &error))
        return fail(out + ": " + error);
    return 0;
}

int photo(const std::string& sizeName, const std::string& in, const std::string& out, const std::string& watermark)
{
    int size = sizeName == "small" ? 0 : sizeName == "middle" ? 1 : sizeName == "large" ? 2 : -1;
    if (size < 0)
        return usage();
    std::string error;
    auto bytes = FileSystem::read(in, &error);
    if (!bytes)
        return fail(in + ": " + error);
    std::vector<std::uint8_t> data(bytes->begin(), bytes->end());
    auto result = UploadImageCompression::compressFile(data, size, watermark, &error);
    if (!result)
        return fail(in + ": " + error);
    if (!FileSystem::writeAtomically(out, std::string(result->jpeg.begin(), result->jpeg.end()), &error))
        return fail(out + ": " + error);
    std::printf("width %d height %d quality %g bytes %zu\n", result->width, result->height, result->quality, result->jpeg.size());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> arguments;
    std::string key = QXCommonUtil::applicationIdentifier();
    std::string watermark;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (argument == "--help")
            return usage(true);
        if (argument == "--watermark") {
            if (++i >= argc)
                return usage();
            watermark = argv[i];
        } else if (argument == "--key") {
            if (++i >= argc)
                return usage();
            key = argv[i];
        } else {
            arguments.push_back(argument);
        }
    }
    if (arguments.size() == 3 && arguments[0] == "remembered-users" && arguments[1] == "decode")
        return decode(arguments[2], key);
    if (arguments.size() == 4 && arguments[0] == "remembered-users" && arguments[1] == "encode")
        return encode(arguments[2], arguments[3], key);
    if (arguments.size() == 4 && arguments[0] == "photo")
        return photo(arguments[1], arguments[2], arguments[3], watermark);
    return usage();
}
