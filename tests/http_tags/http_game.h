#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "loopback_server.h"
#include "support/engine_run.h"
#include "support/temp_dir.h"

namespace vantrel::test {

// A game in a temporary folder (which is also its save folder), run headless
// by the built engine with the log at level 3 and the variables dumped.
class HttpGame {
  public:
    HttpGame() {
        m_game.write("system.ini",
                     "[WINDOWS]\r\nDEBUG_MODE=1\r\nDEBUG_LEVEL=3\r\nWIDTH=320\r\nHEIGHT=240\r\n");
    }
    void write(const std::string& name, const std::string& content) const {
        m_game.write(name, content);
    }
    std::string read(const std::string& name) const { return m_game.read(name); }
    const std::filesystem::path& path() const { return m_game.path(); }

    // Runs main.iet until it ends by itself (0) or for `frames` frames.
    // `caFile`, when given, is the only certificate authority the engine trusts.
    EngineRun run(const std::string& mainScript, int frames = 0,
                  const std::string& caFile = "") const {
        write("main.iet", mainScript);
        std::vector<std::string> args{"-headless"};
        if (frames > 0) args.insert(args.end(), {"-frames", std::to_string(frames)});
        return runEngine(
            m_game.path(), args, m_data.path(),
            {{"XDG_DATA_HOME", m_data.str()},
             {"VANTREL_TEST_COUNT", std::nullopt},
             {"DISPLAY", std::nullopt},
             {"WAYLAND_DISPLAY", std::nullopt},
             {"SSL_CERT_FILE", caFile.empty() ? std::nullopt : std::optional<std::string>(caFile)},
             {"SSL_CERT_DIR", std::nullopt}},
            60);
    }

  private:
    TempDir m_game, m_data;
};

// The value of a dumped variable, or "<absent>".
inline std::string var(const EngineRun& run, const std::string& name) {
    auto it = run.vars.find(name);
    return it == run.vars.end() ? "<absent>" : it->second;
}

// A server that answers every request with what `respond` makes of it (the
// whole request text and the connection, for answers that trickle or stop
// early), and keeps the requests it saw.
class RecordingServer {
  public:
    using Respond = std::function<void(const std::string& request, loopback::CLoopbackConnection&)>;

    explicit RecordingServer(Respond respond)
        : m_respond(std::move(respond)),
          m_server([this](loopback::CLoopbackConnection& connection) {
              std::string request;
              while (connection.readRequest(request)) {
                  {
                      std::lock_guard<std::mutex> lock(m_mutex);
                      m_requests.push_back(request);
                  }
                  m_respond(request, connection);
              }
          }) {}

    std::string url(const std::string& path) const { return m_server.url(path); }
    uint16_t port() const { return m_server.port(); }
    std::vector<std::string> requests() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }

  private:
    Respond m_respond;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_requests;
    loopback::CLoopbackServer m_server;
};

// A complete response with a body of known length.
inline std::string response(int status, const std::string& body,
                            const std::string& extraHeaders = "") {
    return "HTTP/1.1 " + std::to_string(status) +
           " X\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + extraHeaders + "\r\n" +
           body;
}

// The path of a request's first line.
inline std::string requestPath(const std::string& request) {
    const size_t start = request.find(' ') + 1;
    return request.substr(start, request.find(' ', start) - start);
}

inline std::string requestBody(const std::string& request) {
    const size_t end = request.find("\r\n\r\n");
    return end == std::string::npos ? "" : request.substr(end + 4);
}

}  // namespace vantrel::test
