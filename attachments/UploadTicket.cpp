/*
 * Checks the server's answer about where photos are to be posted, and builds the address and form
 * fields of each post from it. fromValue picks the road: a present aliParams means object storage,
 * otherwise a token list is required. postAddress and postFields only branch on that road and
 * check nothing again, so a ticket has to come from fromValue before they are used.
 */
#include "attachments/UploadTicket.h"

#include "foundation/QXCommonUtil.h"

#include <algorithm>

using qx::Value;

namespace {

void setError(std::string* error, std::string message)
{
    if (error)
        *error = std::move(message);
}

bool startsWith(const std::string& text, std::string_view prefix)
{
    return text.size() > prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

bool hasControlOrSpace(const std::string& text)
{
    return std::any_of(text.begin(), text.end(), [](char c) {
        // Where char is signed, the bytes of non-ASCII UTF-8 text are negative and would count as
        // control characters without this cast.
        auto byte = static_cast<unsigned char>(c);
        return byte <= 0x20 || byte == 0x7F;
    });
}

// A field value of the storage service is a text; numbers are taken as the server wrote them.
std::optional<std::string> fieldText(const Value& value)
{
    if (value.isString())
        return value.asString();
    if (value.isInteger() || value.isDouble())
        return value.stringValue();
    // Whatever is neither text nor number makes fromValue refuse the whole ticket rather than post
    // without that field.
    return std::nullopt;
}

} // namespace

std::optional<UploadTicket> UploadTicket::fromValue(const Value& data, std::string* error)
{
    if (!data.isDictionary()) {
        setError(error, "上传凭证无效：不是对象");
        return std::nullopt;
    }
    UploadTicket ticket;
    Value base = data["uploadBaseUrl"];
    // Rejecting an empty address here also lets the object-storage branch read its first
    // character.
    if (!base.isString() || base.asString().empty()) {
        setError(error, "上传凭证无效：没有上传地址");
        return std::nullopt;
    }
    ticket.m_uploadBaseUrl = base.asString();
    // Tested before the roads part, so it holds for both.
    if (hasControlOrSpace(ticket.m_uploadBaseUrl)) {
        setError(error, "上传凭证无效：上传地址含有空白或控制字符");
        return std::nullopt;
    }

    Value aliParams = data["aliParams"];
    // Once aliParams is present the road is settled: if it is malformed the ticket fails, even
    // when the answer also carries usable tokens.
    if (QXCommonUtil::checkNotNull(aliParams)) {
        if (!aliParams.isDictionary() || aliParams.empty()) {
            setError(error, "上传凭证无效：aliParams 不是非空对象");
            return std::nullopt;
        }
        // The storage address is a host and path; one that brings its own scheme (or is a bare
        // path) would be posted somewhere else than the server meant.
        if (ticket.m_uploadBaseUrl.find("://") != std::string::npos || ticket.m_uploadBaseUrl.front() == '/') {
            setError(error, "上传凭证无效：对象存储地址应为不带协议的主机和路径");
            return std::nullopt;
        }
        for (const auto& [key, value] : aliParams.entries()) {
            auto text = fieldText(value);
            if (key.empty() || !text) {
                setError(error, "上传凭证无效：aliParams 的字段“" + key + "”不是文本");
                return std::nullopt;
            }
            ticket.m_aliParams.emplace_back(key, *text);
        }
        ticket.m_road = Road::ObjectStorage;
        return ticket;
    }

    Value tokens = data["token"];
    if (!tokens.isArray() || tokens.empty()) {
        setError(error, "上传凭证无效：既没有 aliParams 也没有 token");
        return std::nullopt;
    }
    // Each token is checked although postFields sends only the first, so one bad entry refuses the
    // ticket.
    for (const Value& token : tokens.items()) {
        if (!token.isString() || token.asString().empty()) {
            setError(error, "上传凭证无效：token 不是文本");
            return std::nullopt;
        }
        ticket.m_tokens.push_back(token.asString());
    }
    if (!startsWith(ticket.m_uploadBaseUrl, "http://") && !startsWith(ticket.m_uploadBaseUrl, "https://")) {
        setError(error, "上传凭证无效：上传地址不是 http(s) 地址");
        return std::nullopt;
    }
    ticket.m_road = Road::Token;
    return ticket;
}

std::string UploadTicket::postAddress() const
{
    // Adds the scheme that fromValue made sure the address does not carry yet.
    if (m_road == Road::ObjectStorage)
        return "http://" + m_uploadBaseUrl;
    return m_uploadBaseUrl;
}

Value UploadTicket::postFields(const Value& formId, const Value& fieldName, const Value& instanceId) const
{
    Value fields = Value::dictionary();
    // On this road the three arguments are ignored; the post carries just the fields the server
    // handed out.
    if (m_road == Road::ObjectStorage) {
        for (const auto& [key, value] : m_aliParams)
            fields.set(key, value);
        return fields;
    }
    fields.set("action", "UploadFormAttachment");
    fields.set("formId", formId);
    fields.set("conditionField", fieldName);
    // Calling front needs at least one token, which fromValue ensures for this road.
    fields.set("token", m_tokens.front());
    fields.set("instanceId", instanceId);
    fields.set("metaDatas", "[{\"status\":1}]");
    fields.set("fileId", "");
    return fields;
}
