// vantrel-http: fetches a URL with the engine's HTTP client, or serves a test
// body on 127.0.0.1 for trying the client (and other clients) against it.
//   vantrel-http get URL FILE [--ca PEMFILE] [--timeout MS]
//   vantrel-http serve BYTES [--tls FOLDER]   (FOLDER receives ca.pem)
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "loopback_server.h"
#include "net/http_socket.h"
#include "net/url.h"

namespace {

using namespace vantrel;

// Exit status 2 marks a usage error, distinct from 1 for a failed request.
int usage() {
    std::fprintf(stderr,
                 "usage: vantrel-http get URL FILE [--ca PEMFILE] [--timeout MS]\n"
                 "       vantrel-http serve BYTES [--tls FOLDER]\n");
    return 2;
}

int get(int argc, char** argv) {
    if (argc < 4) return usage();
    std::string caFile;
    int timeout = 0;
    // Options come in name-value pairs after FILE. Unknown names are skipped, and a trailing name
    // without a value is ignored.
    for (int i = 4; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--ca") == 0) caFile = argv[i + 1];
        if (std::strcmp(argv[i], "--timeout") == 0) timeout = std::atoi(argv[i + 1]);
    }
    CUrl url(argv[2]);
    // An empty host is taken as a URL that did not parse.
    if (url.host().empty()) {
        std::fprintf(stderr, "vantrel-http: invalid URL %s\n", argv[2]);
        return 1;
    }
    CHttpSocket http(url.host(), static_cast<uint16_t>(url.port()), url.isSecure());
    http.setCaFile(caFile);
    http.setTimeout(timeout);
    http.setDownloadFile(argv[3]);
    // sendRequestGet and pollResponse report failure by returning true.
    if (http.sendRequestGet(url.requestTarget())) {
        std::fprintf(stderr, "vantrel-http: request failed (error %d, system %d)\n",
                     http.errorCode(), http.systemError());
        return 1;
    }
    std::string body;
    uint64_t size = 0;
    bool complete = false;
    // Polled until the response is complete; size receives the byte count printed at the end.
    while (!complete) {
        if (http.pollResponse(body, size, complete)) {
            std::fprintf(stderr, "vantrel-http: download failed (error %d, system %d)\n",
                         http.errorCode(), http.systemError());
            return 1;
        }
    }
    std::fprintf(stderr, "vantrel-http: %d, %llu bytes\n", http.statusCode(),
                 static_cast<unsigned long long>(size));
    // Only status 200 counts as success.
    return http.statusCode() == 200 ? 0 : 1;
}

int serve(int argc, char** argv) {
    if (argc < 3) return usage();
    size_t bytes = std::strtoull(argv[2], nullptr, 10);
    // A 1 MiB pattern cycling from a to z (byte 27 is 'b') is sent repeatedly to make up the
    // requested size.
    std::string body(1 << 20, 'v');
    for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>('a' + i % 26);
    loopback::CLoopbackServer::Handler handler = [&](loopback::CLoopbackConnection& connection) {
        std::string request;
        // Each request on a kept-alive connection gets the same response. The loop ends when no
        // request arrives within 60 seconds, the client closes or the server stops.
        while (connection.readRequest(request, 60000)) {
            std::string header =
                "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(bytes) + "\r\n\r\n";
            if (!connection.send(header)) return;
            // Worked example: 2.5 MiB goes out as pieces of 1 MiB, 1 MiB and 0.5 MiB.
            for (size_t sent = 0; sent < bytes; sent += body.size()) {
                size_t piece = std::min(body.size(), bytes - sent);
                if (!connection.send(std::string_view(body).substr(0, piece))) return;
            }
        }
    };
    std::unique_ptr<loopback::CTestCertificates> certificates;
    loopback::CKeyPair serverKey;
    if (argc >= 5 && std::strcmp(argv[3], "--tls") == 0) {
        certificates = std::make_unique<loopback::CTestCertificates>();
        serverKey = certificates->serverCertificate("IP:127.0.0.1,DNS:localhost");
        std::ofstream(std::string(argv[4]) + "/ca.pem") << certificates->authority().certificatePem;
    }
    // Declared after body, the handler and the key pair it uses, so it is destroyed first and its
    // worker threads are joined before those go away.
    loopback::CLoopbackServer server(handler, certificates ? &serverKey : nullptr);
    // The chosen port goes to stdout and is flushed at once, so a process reading the pipe gets it
    // before the server starts waiting.
    std::printf("%u\n", server.port());
    std::fflush(stdout);
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    // The main thread blocks SIGTERM and SIGINT and waits for one in sigwait. Returning then
    // destroys the server, which stops its threads.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    int received = 0;
    sigwait(&signals, &received);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    if (std::strcmp(argv[1], "get") == 0) return get(argc, argv);
    if (std::strcmp(argv[1], "serve") == 0) return serve(argc, argv);
    return usage();
}
