#pragma once

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "loopback_server.h"

namespace vantrel::test {

// What the test server does with a request for one path.
struct ServedFile {
    enum Behaviour {
        kWhole,  // the whole body with its length
        kDie,    // half the body of the announced length, then a reset
        kStall,  // half the body, then nothing until the server stops
    };
    std::string body;
    Behaviour behaviour = kWhole;
    int status = 200;
};

// A loopback web server for the updater: serves `list.php` and files from a
// table under a folder path, keeps connections alive, and records the paths
// it was asked for. Unknown paths get 404.
class FileServer {
  public:
    explicit FileServer(std::string folder = "/game/", const loopback::CKeyPair* tls = nullptr)
        : m_folder(std::move(folder)),
          m_server([this](loopback::CLoopbackConnection& c) { serve(c); }, tls) {}

    void put(const std::string& name, ServedFile file) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_files[m_folder + name] = std::move(file);
    }
    void put(const std::string& name, const std::string& body) { put(name, ServedFile{body}); }
    void list(const std::string& body) { put("list.php", body); }

    // Closes the connection after every response, as HTTP/1.0 servers do.
    void closeAfterEachResponse() { m_closeEach = true; }

    std::vector<std::string> requested() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requested;
    }
    uint16_t port() const { return m_server.port(); }
    std::string host() const { return "127.0.0.1:" + std::to_string(port()); }
    const std::string& folder() const { return m_folder; }

  private:
    static std::string decoded(const std::string& path) {
        std::string out;
        for (size_t i = 0; i < path.size(); ++i) {
            if (path[i] == '%' && i + 2 < path.size()) {
                out += static_cast<char>(std::stoi(path.substr(i + 1, 2), nullptr, 16));
                i += 2;
            } else {
                out += path[i];
            }
        }
        return out;
    }

    void serve(loopback::CLoopbackConnection& connection) {
        std::string request;
        while (connection.readRequest(request, 10000)) {
            size_t space = request.find(' ');
            std::string path = request.substr(space + 1, request.find(' ', space + 1) - space - 1);
            ServedFile file;
            bool found = false;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_requested.push_back(path);
                auto it = m_files.find(decoded(path));
                if (it != m_files.end()) {
                    file = it->second;
                    found = true;
                }
            }
            if (!found) file = ServedFile{"not here", ServedFile::kWhole, 404};
            std::string head = "HTTP/1.1 " + std::to_string(file.status) +
                               (file.status == 200 ? " OK" : " Not Found") +
                               "\r\nContent-Length: " + std::to_string(file.body.size()) +
                               "\r\n\r\n";
            if (file.behaviour == ServedFile::kWhole) {
                if (!connection.send(head + file.body) || m_closeEach) return;
                continue;
            }
            connection.send(head + file.body.substr(0, file.body.size() / 2));
            if (file.behaviour == ServedFile::kDie) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                connection.reset();
            } else {
                connection.waitForClose(60000);
            }
            return;
        }
    }

    std::string m_folder;
    std::atomic<bool> m_closeEach{false};
    std::mutex m_mutex;
    std::map<std::string, ServedFile> m_files;
    std::vector<std::string> m_requested;
    loopback::CLoopbackServer m_server;
};

}  // namespace vantrel::test
