/*
 * A background thread accepts connections on a loopback socket one at a time, reads each request
 * up to the end of its head and plays back the fixed answer. The constructor binds, listens and
 * learns its port before it starts that thread, so url() works as soon as the object exists. The
 * head is stored under the mutex before the answer goes out, so a test that has received an answer
 * finds its request in requestHeads(). The destructor stops the loop and joins the thread.
 */
#pragma once

#include <arpa/inet.h>
#include <atomic>
#include <mutex>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

// A server on 127.0.0.1 that answers every connection with the same bytes, as they are, and then
// closes it: for answers no HTTP library would send, such as a body shorter than its length. It
// keeps the head of each request it read.
class RawAnswerServer {
public:
    explicit RawAnswerServer(std::string answer)
        : m_answer(std::move(answer))
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        // The port stays 0 from the empty initialiser, which lets the system pick a free one;
        // getsockname() below reads back its choice.
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_socket, 16);
        socklen_t length = sizeof address;
        ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~RawAnswerServer()
    {
        // Shutting down the listening socket wakes an accept() that is blocked on Linux; it fails
        // and serve() returns. The join has to finish before the members go, because the thread
        // uses them through this.
        m_stopping = true;
        ::shutdown(m_socket, SHUT_RDWR);
        ::close(m_socket);
        m_thread.join();
    }
    RawAnswerServer(const RawAnswerServer&) = delete;
    RawAnswerServer& operator=(const RawAnswerServer&) = delete;

    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }
    std::vector<std::string> requestHeads() const
    {
        std::lock_guard lock(m_mutex);
        return m_heads;
    }

private:
    void serve()
    {
        while (!m_stopping) {
            int connection = ::accept(m_socket, nullptr, nullptr);
            if (connection < 0)
                return;
            std::string head;
            char buffer[4096];
            // The whole head is searched after every read, so an end mark split over two reads is
            // still found. A client that closes early ends the loop too, and what it sent, perhaps
            // nothing, is recorded.
            while (head.find("\r\n\r\n") == std::string::npos) {
                ssize_t count = ::recv(connection, buffer, sizeof buffer, 0);
                if (count <= 0)
                    break;
                head.append(buffer, static_cast<size_t>(count));
            }
            {
                std::lock_guard lock(m_mutex);
                m_heads.push_back(head);
            }
            ::send(connection, m_answer.data(), m_answer.size(), MSG_NOSIGNAL);
            ::shutdown(connection, SHUT_RDWR);
            ::close(connection);
        }
    }

    std::string m_answer;
    int m_socket { -1 };
    int m_port { 0 };
    std::atomic<bool> m_stopping { false };
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_heads;
};
