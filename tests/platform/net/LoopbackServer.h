#pragma once

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

// An HTTP server on 127.0.0.1 on a free port, run by the tests themselves. It records what every
// request carried, and some of its answers wait at a gate that the test opens.
class LoopbackServer {
public:
    static constexpr size_t fileSize = 256 * 1024;
    // What "/bomb" inflates to.
    static constexpr size_t bombBytes = 64u << 20;

    struct Received {
        std::string method;
        std::string path;
        std::string action;
        std::string contentType;
        std::string cookie;
        std::string range;
        std::string body;
        // Multipart parts as the server's own parser read them: name -> (file name, type, content).
        struct Part {
            std::string fileName;
            std::string contentType;
            std::string content;
        };
        std::map<std::string, Part> parts;
    };

    LoopbackServer();
    ~LoopbackServer();

    std::string url(const std::string& path) const;
    std::vector<Received> received(const std::string& path) const;
    size_t hits(const std::string& path) const { return received(path).size(); }

    // The text that "/text" serves.
    static std::string longText();
    // The bytes that "/file" serves.
    static std::string fileContent();
    // "/slow" holds back its answer for the first this many requests.
    void setSlowAttempts(int count);
    // What "/document" serves, with its type and its length announced, from now on.
    void setDocument(std::string content, std::string contentType);
    // Lets every waiting answer go on.
    void openGate();
    // "/held" answers once the gate opens; these count the requests it holds now and at most.
    int heldNow() const;
    int mostHeldAtOnce() const;

    static std::string gzipOfZeros(size_t length);

private:
    bool stopping() const;
    void record(Received);
    // Waits until the gate opens or the server stops; false when it timed out.
    bool waitAtGate(double seconds);

    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port { 0 };
    mutable std::mutex m_mutex;
    std::condition_variable m_gateCondition;
    bool m_gateOpen { false };
    bool m_stopping { false };
    int m_slowAttempts { 0 };
    int m_slowHits { 0 };
    int m_heldNow { 0 };
    int m_mostHeld { 0 };
    std::vector<Received> m_received;
    std::string m_document;
    std::string m_documentType { "text/plain" };
};
