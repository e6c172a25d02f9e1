// links: vantrel_net vantrel_net_loopback
// HTTP client: loopback download throughput (plain and TLS) and the per-frame
// cost of polling idle non-blocking requests.
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "loopback_server.h"
#include "net/http_socket.h"
#include "test_certificates.h"

namespace {

using namespace vantrel;
using loopback::CLoopbackConnection;
using loopback::CLoopbackServer;

// This is in decimal units, 100,000,000 bytes, not 100 MiB.
constexpr size_t kDownloadBytes = 100 * 1000 * 1000;

// Answers every request on a connection with kDownloadBytes of body.
void serveBody(CLoopbackConnection& connection) {
    // A 1 MiB run of repeating a to z, built once and reused for every chunk and connection.
    static const std::string piece = [] {
        std::string text(1 << 20, 0);
        for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i % 26);
        return text;
    }();
    std::string request;
    // Requests are answered until readRequest returns false, so one connection can serve several
    // requests.
    while (connection.readRequest(request, 30000)) {
        if (!connection.send("HTTP/1.1 200 OK\r\nContent-Length: " +
                             std::to_string(kDownloadBytes) + "\r\n\r\n")) {
            return;
        }
        // The body goes out in 1,048,576-byte chunks. 100,000,000 bytes make 95 full chunks
        // (99,614,720 bytes) and a last one of 385,280 bytes, which std::min cuts to size.
        for (size_t sent = 0; sent < kDownloadBytes; sent += piece.size()) {
            size_t size = std::min(piece.size(), kDownloadBytes - sent);
            if (!connection.send(std::string_view(piece).substr(0, size))) return;
        }
    }
}

void download(benchmark::State& state, bool tls) {
    // These statics are created once per process, so the plain and TLS runs share one authority
    // and one server key.
    static loopback::CTestCertificates certificates;
    static loopback::CKeyPair key = certificates.serverCertificate("IP:127.0.0.1");
    // The authority certificate is written to a file because setCaFile takes a path.
    static std::string caFile = [] {
        std::string path = "/tmp/vantrel-bench-ca.pem";
        std::ofstream(path) << certificates.authority().certificatePem;
        return path;
    }();
    // A null key makes the server plain. Passing the key makes it serve TLS.
    CLoopbackServer server(serveBody, tls ? &key : nullptr);
    for (auto _ : state) {
        // A new socket each iteration means every timed download includes connecting, plus the
        // handshake under TLS.
        CHttpSocket http("127.0.0.1", server.port(), tls);
        http.setCaFile(caFile);
        http.setTimeout(30000);
        http.setDownloadFile("/dev/null");
        // A true result from sendRequestGet is taken as failure. The same holds for pollResponse
        // below.
        if (http.sendRequestGet("/big")) {
            state.SkipWithError("request failed");
            break;
        }
        std::string body;
        uint64_t size = 0;
        bool complete = false;
        // Polling repeats until pollResponse reports the body complete. size then carries the byte
        // count, which is checked against kDownloadBytes.
        while (!complete) {
            if (http.pollResponse(body, size, complete)) {
                state.SkipWithError("download failed");
                return;
            }
        }
        if (size != kDownloadBytes) state.SkipWithError("short download");
    }
    // With three iterations this is 3 * 100,000,000 bytes.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kDownloadBytes));
}

void BM_Download100MB_Plain(benchmark::State& state) {
    download(state, false);
}
void BM_Download100MB_Tls(benchmark::State& state) {
    download(state, true);
}
BENCHMARK(BM_Download100MB_Plain)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Download100MB_Tls)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// One frame's polling of 8 requests whose server has not answered yet.
void BM_PollEightIdleRequests(benchmark::State& state) {
    // The server reads one request and then holds the connection open without answering, so every
    // client stays waiting.
    CLoopbackServer server([](CLoopbackConnection& connection) {
        std::string request;
        connection.readRequest(request);
        connection.waitForClose(60000);
    });
    std::vector<std::unique_ptr<CHttpSocket>> requests;
    for (int i = 0; i < 8; ++i) {
        auto http = std::make_unique<CHttpSocket>("127.0.0.1", server.port());
        http->setNonBlocking(true);
        http->sendRequestGet("/wait");
        requests.push_back(std::move(http));
    }
    // Let every connection finish connecting and sending.
    for (int round = 0; round < 1000; ++round) {
        // Flushing repeats, sleeping 1 ms between rounds for at most 1,000 rounds, until no socket
        // has queued bytes. This keeps connect and send work out of the timed polls.
        bool sent = true;
        for (auto& http : requests) {
            http->flush();
            sent = sent && http->queuedBytes() == 0;
        }
        if (sent) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::string body;
    uint64_t size = 0;
    bool complete = false;
    for (auto _ : state) {
        for (auto& http : requests) {
            // Any error or completed response means a request is no longer idle, which would make
            // the timing meaningless.
            if (http->pollResponse(body, size, complete) || complete) {
                state.SkipWithError("an idle request ended");
                return;
            }
        }
    }
}
BENCHMARK(BM_PollEightIdleRequests)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
