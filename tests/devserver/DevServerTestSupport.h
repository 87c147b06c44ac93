/*
 * Gives each test its own running server and an HTTP client that talks to it. Requests pass
 * through post or get, which add the stored cookie, send, and store a session cookie set by the
 * answer, so a logOn followed by action continues the same session. The JSON helpers then hand the
 * body to parsed.
 */
#pragma once

#include "devserver/DevServer.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

// The path of the development server's action endpoint.
inline constexpr const char* actionPath = "/BPMService/BPMAsyncServiceHandler.ashx";

// A development server on a free port with a plain HTTP client that keeps the session cookie the way
// the app's HTTP client does.
class DevServerTest : public ::testing::Test {
protected:
    using Json = nlohmann::json;
    using Fields = std::vector<std::pair<std::string, std::string>>;

    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(m_server.start(0, &error)) << error;
        m_client = std::make_unique<httplib::Client>(m_server.baseUrl());
        m_client->set_read_timeout(120);
    }

    // GoogleTest calls this even after a fatal failure in SetUp, so stop() also runs when start()
    // has failed.
    void TearDown() override { m_server.stop(); }

    // Percent-encodes keys and values, so the pairs (a, 1) and (b, x&y) give a=1&b=x%26y.
    static std::string formBody(const Fields& fields)
    {
        std::string body;
        for (auto& [key, value] : fields) {
            if (!body.empty())
                body += '&';
            body += httplib::detail::encode_query_param(key) + "=" + httplib::detail::encode_query_param(value);
        }
        return body;
    }

    httplib::Headers cookieHeaders() const
    {
        if (m_cookie.empty())
            return {};
        return { { "Cookie", std::string(devserver::DevServer::sessionCookieName) + "=" + m_cookie } };
    }

    // Keeps the session cookie that an answer sets, as a cookie jar would.
    void keepCookie(const httplib::Result& result)
    {
        if (!result)
            return;
        std::string setCookie = result->get_header_value("Set-Cookie");
        std::string prefix = std::string(devserver::DevServer::sessionCookieName) + "=";
        // With a cookie named sid, "sid=abc; Path=/" has a prefix of 4 and its semicolon at 7, so
        // the 3 characters abc are kept. Without a semicolon substr runs to the end. Other answers
        // leave m_cookie unchanged.
        if (setCookie.rfind(prefix, 0) == 0)
            m_cookie = setCookie.substr(prefix.size(), setCookie.find(';') - prefix.size());
    }

    httplib::Result post(const std::string& path, const std::string& action, const Fields& fields)
    {
        auto result = m_client->Post((path + "?action=" + action).c_str(), cookieHeaders(), formBody(fields),
            "application/x-www-form-urlencoded; charset=utf-8");
        keepCookie(result);
        return result;
    }

    httplib::Result get(const std::string& target, httplib::Headers headers = {})
    {
        // Headers is a multimap, so insert adds to a Cookie header passed by the caller and does
        // not replace it.
        for (auto& header : cookieHeaders())
            headers.insert(header);
        auto result = m_client->Get(target.c_str(), headers);
        keepCookie(result);
        return result;
    }

    static Json parsed(const httplib::Result& result)
    {
        if (!result)
            return Json();
        // Invalid JSON gives a discarded value instead of a parse exception; a test notices when
        // it reads a field from it.
        return Json::parse(result->body, nullptr, false);
    }

    Json logOn(const std::string& password = devserver::DevServer::demoPassword, const std::string& user = devserver::DevServer::demoUser, Fields extra = {})
    {
        Fields fields { { "tenantName", devserver::DevServer::demoTenant }, { "userName", user }, { "password", password } };
        fields.insert(fields.end(), extra.begin(), extra.end());
        return parsed(post("/BPMService/BPMServiceHandler.ashx", "logOn", fields));
    }

    Json action(const std::string& name, const Fields& fields = {})
    {
        return parsed(post("/BPMService/BPMAsyncServiceHandler.ashx", name, fields));
    }

    devserver::DevServer m_server;
    std::unique_ptr<httplib::Client> m_client;
    // Holds the value without the cookie's name; while empty, no Cookie header is sent.
    std::string m_cookie;
};
