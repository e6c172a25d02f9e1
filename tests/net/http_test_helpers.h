#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "loopback_server.h"
#include "net/http_socket.h"

namespace vantrel::test {

// What polling a request to its end gave.
struct PollResult {
    bool failed = false;
    bool complete = false;
    int error = 0;
    std::string body;
    uint64_t size = 0;
    int polls = 0;
    double seconds = 0;
};

// Calls pollResponse until the response completes or fails, giving up after
// `limitMs` (then neither complete nor failed).
inline PollResult pollToEnd(CHttpSocket& http, int limitMs = 5000) {
    PollResult result;
    auto start = std::chrono::steady_clock::now();
    auto elapsedMs = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now() - start)
            .count();
    };
    while (elapsedMs() < limitMs) {
        ++result.polls;
        if (http.pollResponse(result.body, result.size, result.complete)) {
            result.failed = true;
            result.error = http.errorCode();
            break;
        }
        if (result.complete) break;
        if (http.nonBlocking()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    result.seconds = elapsedMs() / 1000.0;
    return result;
}

// A handler that reads one request, answers with `bytes` and closes.
inline loopback::CLoopbackServer::Handler answer(std::string bytes) {
    return [bytes](loopback::CLoopbackConnection& connection) {
        std::string request;
        if (!connection.readRequest(request)) return;
        connection.send(bytes);
    };
}

// The same, keeping the connection open until the client closes it.
inline loopback::CLoopbackServer::Handler answerAndHold(std::string bytes) {
    return [bytes](loopback::CLoopbackConnection& connection) {
        std::string request;
        if (!connection.readRequest(request)) return;
        connection.send(bytes);
        connection.waitForClose();
    };
}

// A GET of `target` on the server, with the client set up by `setup`.
template <typename Setup>
PollResult get(const loopback::CLoopbackServer& server, const std::string& target, Setup setup,
               int limitMs = 5000) {
    CHttpSocket http("127.0.0.1", server.port());
    http.setTimeout(limitMs);
    setup(http);
    PollResult result;
    if (http.sendRequestGet(target)) {
        result.failed = true;
        result.error = http.errorCode();
        return result;
    }
    return pollToEnd(http, limitMs);
}

inline PollResult get(const loopback::CLoopbackServer& server, const std::string& target = "/") {
    return get(server, target, [](CHttpSocket&) {});
}

}  // namespace vantrel::test
