#pragma once

#include "platform/base/Value.h"

#include <optional>
#include <string>
#include <vector>

// The answer of "getFileUploadRequest": where and how the photos of one batch are posted. With
// aliParams the batch goes straight into object storage at "http://" + uploadBaseUrl carrying those
// form fields; without them each photo goes to the server's own handler at uploadBaseUrl with one
// of the tokens.
class UploadTicket {
public:
    enum class Road {
        ObjectStorage,
        Token,
    };

    // Reads the answer's data object. A ticket that names no usable road, an address that is not
    // http(s) (or, for object storage, carries a scheme of its own), or fields that are not texts
    // give no ticket and say why, so nothing is posted to a wrong place.
    static std::optional<UploadTicket> fromValue(const qx::Value& data, std::string* error = nullptr);

    Road road() const { return m_road; }
    const std::string& uploadBaseUrl() const { return m_uploadBaseUrl; }
    // The fields of the object-storage road, in the server's order.
    const std::vector<std::pair<std::string, std::string>>& aliParams() const { return m_aliParams; }
    const std::vector<std::string>& tokens() const { return m_tokens; }

    // The address a photo is posted to: "http://" + uploadBaseUrl for object storage, uploadBaseUrl
    // itself for the token road (the request sender adds the action to its query).
    std::string postAddress() const;
    // The text fields of a photo's post. Every photo of a batch on the token road carries the first
    // token, as the server hands out one ticket per batch.
    qx::Value postFields(const qx::Value& formId, const qx::Value& fieldName, const qx::Value& instanceId) const;

private:
    Road m_road { Road::Token };
    std::string m_uploadBaseUrl;
    std::vector<std::pair<std::string, std::string>> m_aliParams;
    std::vector<std::string> m_tokens;
};
