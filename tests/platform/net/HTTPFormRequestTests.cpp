/*
 * Checks what a request would send without starting it, so nothing has to listen at the addresses
 * used. Each form test creates a request, fills it through its setters and compares the body and
 * content type that postBody returns as a pair. Fields alone give a URL-encoded body, while a call
 * to setData switches the same request to multipart. The remaining tests cover header storage, the
 * temporary download path and the charset lookup.
 */
#include "platform/net/HTTPFormRequest.h"

#include <gtest/gtest.h>

using namespace qx;

namespace {

// Fields are a list of pairs rather than a map, so their order and repeated keys reach the body:
// "k y" given twice comes out twice.
struct EncodingCase {
    std::vector<std::pair<std::string, std::string>> fields;
    std::string expectedBody;
};

class FormBodyEncoding : public ::testing::TestWithParam<EncodingCase> { };

// The boundary that a multipart body actually uses: the text between the first "--" and its line end.
std::string boundaryInBody(const std::string& body)
{
    // The length is the line end's position less the two dashes: in "--ab\r\n" the line end is at
    // 4, so 2 characters, "ab", are taken. A body shorter than two characters makes substr throw.
    return body.substr(2, body.find("\r\n") - 2);
}

} // namespace

TEST_P(FormBodyEncoding, EscapesEverythingButLettersDigitsDashDotAndUnderscore)
{
    auto request = HTTPFormRequest::create("http://127.0.0.1/x");
    for (auto& [key, value] : GetParam().fields)
        request->addPostValue(key, value);
    auto [body, contentType] = request->postBody();
    EXPECT_EQ(body, GetParam().expectedBody);
    EXPECT_EQ(contentType, "application/x-www-form-urlencoded; charset=utf-8");
    EXPECT_EQ(request->requestMethod(), "POST");
}

// Escaping works on UTF-8 bytes, so each Chinese character turns into three escapes. A space
// becomes %20 and not a plus sign, and a plus sign in the data becomes %2B.
INSTANTIATE_TEST_SUITE_P(Cases, FormBodyEncoding,
    ::testing::Values(
        EncodingCase { {}, "" },
        EncodingCase { { { "start", "15" }, { "limit", "15" } }, "start=15&limit=15" },
        EncodingCase { { { "name", "张 三" } }, "name=%E5%BC%A0%20%E4%B8%89" },
        EncodingCase { { { "q", "a&b=c+d" } }, "q=a%26b%3Dc%2Bd" },
        EncodingCase { { { "keep", "AZaz09-._" }, { "escape", "~*'()!/" } }, "keep=AZaz09-._&escape=%7E%2A%27%28%29%21%2F" },
        EncodingCase { { { "k y", "" }, { "k y", "2" } }, "k%20y=&k%20y=2" }));

TEST(MultipartBody, PutsFieldsFirstThenTheOneFilePart)
{
    auto request = HTTPFormRequest::create("http://127.0.0.1/upload");
    request->addPostValue("formTplId", "F1");
    request->addPostValue("说明", "第一");
    // The second setData replaces this one, so old.bin must not show up in the expected body.
    request->setData("old", "old.bin");
    // The explicit length of 8 keeps the bytes after the NUL, which a plain literal would lose.
    // The content also holds a line break and two dashes, the way a delimiter starts, and must
    // still pass through unaltered.
    request->setData(std::string("a\0b\r\n--c", 8), "photo.jpg");
    auto [body, contentType] = request->postBody();

    std::string boundary = boundaryInBody(body);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(boundary.rfind("0xKhTmLbOuNdArY-", 0), 0u);
    EXPECT_EQ(boundary.size(), 16u + 36u);
    EXPECT_EQ(contentType, "multipart/form-data; charset=utf-8; boundary=" + boundary);
    std::string expected = "--" + boundary + "\r\n"
        "Content-Disposition: form-data; name=\"formTplId\"\r\n\r\nF1\r\n"
        "--" + boundary + "\r\n"
        "Content-Disposition: form-data; name=\"说明\"\r\n\r\n第一\r\n"
        "--" + boundary + "\r\n"
        "Content-Disposition: form-data; name=\"file\"; filename=\"photo.jpg\"\r\n"
        "Content-Type: application/octet-stream\r\n\r\n" + std::string("a\0b\r\n--c", 8) + "\r\n"
        "--" + boundary + "--\r\n";
    EXPECT_EQ(body, expected);
    // Building the body again gives the same boundary, so what is inspected is what is sent.
    EXPECT_EQ(request->postBody().first, body);
    // Two requests never share a boundary.
    auto other = HTTPFormRequest::create("http://127.0.0.1/upload");
    other->setData("x", "x");
    EXPECT_NE(boundaryInBody(other->postBody().first), boundary);
}

TEST(MultipartBody, SetContentTypeIsSentUnchangedAndNamesTheBoundary)
{
    struct Case {
        std::string contentType;
        std::string boundary;
    };
    // The header keeps the caller's text, while the body uses the value parsed from it: quotes are
    // dropped, and for a=b the text after the last equals sign is expected.
    for (auto& testCase : std::vector<Case> {
             { "multipart/form-data; boundary=0xKhTmLbOuNdArY-1234", "0xKhTmLbOuNdArY-1234" },
             { "multipart/form-data; charset=utf-8; boundary=a=b", "b" },
             { "multipart/form-data; boundary=\"quoted\"", "quoted" },
         }) {
        auto request = HTTPFormRequest::create("http://127.0.0.1/upload");
        request->setPostContentType(testCase.contentType);
        request->addPostValue("key", "value");
        request->setData("bytes", "f.amr");
        auto [body, contentType] = request->postBody();
        EXPECT_EQ(contentType, testCase.contentType);
        EXPECT_EQ(boundaryInBody(body), testCase.boundary) << testCase.contentType;
        EXPECT_NE(body.find("\r\n--" + testCase.boundary + "--\r\n"), std::string::npos) << testCase.contentType;
    }
}

TEST(MultipartBody, NamesCannotBreakOutOfTheirHeader)
{
    auto request = HTTPFormRequest::create("http://127.0.0.1/upload");
    request->addPostValue("a\"\r\nX-Evil: 1", "v");
    request->setData("d", "f\".jpg\r\n", "image/jpeg\r\nX-Evil: 2");
    auto body = request->postBody().first;
    // Covers the field name and the file's content type together, since both carry a line break
    // before X-Evil. Quote, CR and LF in names become %22, %0D and %0A; the colon and space stay.
    EXPECT_EQ(body.find("\r\nX-Evil"), std::string::npos);
    EXPECT_NE(body.find("name=\"a%22%0D%0AX-Evil: 1\""), std::string::npos);
    EXPECT_NE(body.find("filename=\"f%22.jpg%0D%0A\""), std::string::npos);
}

TEST(HTTPRequestHeaders, LineBreaksAreTakenOutAndNamesIgnoreCase)
{
    auto request = HTTPRequest::create("http://127.0.0.1/");
    request->addRequestHeader("X-Token", "a\r\nInjected: yes");
    request->addRequestHeader("x-token", "b");
    // Adding a request header under the same name in another case replaces the value, so one entry
    // is left, holding "b".
    EXPECT_EQ(request->requestHeaders().count(), 1u);
    EXPECT_EQ(request->requestHeaders().get("X-TOKEN"), "b");

    HTTPHeaders headers;
    headers.add("Set-Cookie", "a=1");
    headers.add("set-cookie", "b=2");
    // Unlike addRequestHeader, add on HTTPHeaders keeps both values and get joins them with a
    // comma and a space.
    EXPECT_EQ(headers.get("SET-COOKIE"), "a=1, b=2");
    EXPECT_EQ(headers.get("Location"), "");
}

TEST(HTTPRequestDownload, TemporaryPathDefaultsBesideTheDestination)
{
    auto request = HTTPRequest::create("http://127.0.0.1/f");
    // Without a destination there is nothing to derive a path from. Later the default is the
    // destination plus ".partial", until an explicit path overrides it.
    EXPECT_EQ(request->temporaryFileDownloadPath(), "");
    request->setDownloadDestinationPath("/d/f.bin");
    EXPECT_EQ(request->temporaryFileDownloadPath(), "/d/f.bin.partial");
    request->setTemporaryFileDownloadPath("/t/f.bin");
    EXPECT_EQ(request->temporaryFileDownloadPath(), "/t/f.bin");
}

// The charset an answer names is read from its Content-Type's parameters, however they are spelt.
TEST(HTTPHeaders, TheCharsetIsReadFromTheContentTypesParameters)
{
    struct Case {
        const char* contentType;
        const char* charset;
    } cases[] = {
        { "text/plain; charset=utf-8", "utf-8" },
        { "text/plain;charset=GBK", "GBK" },
        { "text/plain; format=flowed; Charset=\"gb18030\" ", "gb18030" },
        { "text/plain", "" },
        { "text/plain; format=flowed", "" },
        { "text/plain; charset", "" },
        { "", "" },
    };
    for (auto& test : cases) {
        HTTPHeaders headers;
        // An empty case leaves the header out altogether, so it tests a missing Content-Type and
        // not a blank one.
        if (*test.contentType)
            headers.set("content-type", test.contentType);
        EXPECT_EQ(headers.charset(), test.charset) << test.contentType;
    }
}
