// The debug server on real sockets: request parsing across packets, methods,
// the loopback-only guards (Host, Origin, addresses), the size limits, the
// connection limit, and peers that are slow or never read.
#include "debugserver/server_socket.h"

#include <gtest/gtest.h>
#include <ifaddrs.h>

#include <cstring>
#include <memory>
#include <vector>

#include "debugserver/http_actor.h"
#include "loopback_client.h"

namespace vantrel {
namespace {

using test::LoopbackClient;

// Answers every request with what it saw; "/close" answers with
// "Connection: close", "/big" with 8 MB.
class EchoActor : public CHttpActor {
  public:
    using CHttpActor::CHttpActor;
    void onGet(const std::string& target) override {
        if (target == "/big") {
            // 8u << 20 is 8,388,608 bytes, used below to fill a peer that never reads.
            const std::string body(8u << 20, 'x');
            respondOk(body.data(), body.size());
            return;
        }
        const std::string body = "GET " + target;
        // The last argument keeps the connection open for every target except "/close", whose
        // answer carries Connection: close and ends the connection.
        respond("200 OK", body.data(), body.size(), target != "/close");
    }
    void onPost(const std::string& target, const std::string& body) override {
        const std::string answer = "POST " + target + " " + body;
        respondOk(answer.data(), answer.size());
    }
};

class EchoFactory : public CActorFactory {
  public:
    // Called for each accepted connection with its socket and peer, so every connection gets its
    // own EchoActor.
    std::unique_ptr<CActor> create(int socket, const std::string& peer) override {
        return std::make_unique<EchoActor>(socket, peer);
    }
};

class ServerSocket : public ::testing::Test {
  protected:
    void SetUp() override {
        // Port 0 leaves the choice of port to the system. The first poll is what starts listening;
        // after it, port() gives the port actually used, and the Host header is built from that
        // port.
        server = std::make_unique<CServerSocket>(std::make_unique<EchoFactory>(), 0);
        server->poll();
        ASSERT_TRUE(server->listening());
        port = server->port();
        host = "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
    }
    // Builds a bodyless request with the fixture's valid Host header, any extra header lines, and
    // the blank line that ends the headers.
    std::string get(const std::string& target, const std::string& headers = "") {
        return "GET " + target + " HTTP/1.1\r\n" + host + headers + "\r\n";
    }

    std::unique_ptr<CServerSocket> server;
    uint16_t port = 0;
    std::string host;
};

TEST_F(ServerSocket, RequestSplitIntoPacketsIsParsedAsOne) {
    const std::string request =
        "POST /lua/f HTTP/1.1\r\n" + host +
        "Content-Type: text/plain\r\nContent-Length: 11\r\n\r\nprint(1+1)\n";
    LoopbackClient whole(port);
    ASSERT_TRUE(whole.send(request));
    // With until set to 1, receive returns once any bytes have arrived; this first answer is the
    // reference for the piecewise one.
    const std::string expected = whole.receive(*server, 1).bytes;
    ASSERT_NE(expected.find("POST /lua/f print(1+1)\n"), std::string::npos) << expected;

    // Byte by byte, each byte its own packet, with the server polled between.
    LoopbackClient pieces(port);
    // Polling after every one-byte packet makes the server see each partial request, so the parser
    // must keep its state across reads.
    for (char c : request) {
        ASSERT_TRUE(pieces.send(std::string(1, c)));
        server->poll();
    }
    const std::string answer = pieces.receive(*server, 1).bytes;
    EXPECT_EQ(test::bodyOf(answer), test::bodyOf(expected));
    EXPECT_EQ(test::statusOf(answer), "HTTP/1.1 200 OK");
}

TEST_F(ServerSocket, KeepAliveServesRequestsInTurnAndCloseEndsTheConnection) {
    LoopbackClient client(port);
    // Two requests in one packet, the second asking to close.
    ASSERT_TRUE(client.send(get("/a") + get("/close")));
    // With the default limit, receive reads until the server closes, which must happen only after
    // the second answer.
    const test::Received r = client.receive(*server);
    EXPECT_TRUE(r.closed);
    const size_t first = r.bytes.find("GET /a");
    const size_t second = r.bytes.find("GET /close");
    ASSERT_NE(first, std::string::npos);
    ASSERT_NE(second, std::string::npos);
    EXPECT_LT(first, second);
    EXPECT_NE(r.bytes.find("Connection: Keep-Alive\r\n"), std::string::npos);
    EXPECT_NE(r.bytes.find("Connection: close\r\n"), std::string::npos);
    EXPECT_NE(r.bytes.find("X-Content-Type-Options: nosniff\r\n"), std::string::npos);
}

TEST_F(ServerSocket, OtherMethodsCloseWithoutAnswer) {
    // Method names match exactly: lower-case "get", a longer "POSTX" and HEAD are closed like PUT
    // and DELETE, with no status line at all.
    for (const char* method : {"PUT", "DELETE", "get", "POSTX", "HEAD"}) {
        LoopbackClient client(port);
        ASSERT_TRUE(client.send(std::string(method) + " / HTTP/1.1\r\n" + host + "\r\n"));
        const test::Received r = client.receive(*server);
        EXPECT_TRUE(r.closed) << method;
        EXPECT_EQ(r.bytes, "") << method;
    }
}

// A page in the player's browser must not reach the server: neither through a
// host name of its own that resolves to 127.0.0.1 nor by posting to it.
TEST_F(ServerSocket, ForeignHostOrOriginIsRefused) {
    const std::string p = std::to_string(port);
    const char* kOk = "200 OK";
    const char* kRefused = "403 Forbidden";
    const char* kAmbiguous = "400 Bad Request";
    struct Case {
        std::string headers;
        const char* status;
    };
    const Case cases[] = {
        {"Host: localhost:" + p + "\r\n", kOk},
        {"Host: LOCALHOST\r\n", kOk},
        {"Host: [::1]:" + p + "\r\n", kOk},
        {"Host: 127.0.0.1:" + p + "\r\nOrigin: http://127.0.0.1:" + p + "\r\n", kOk},
        {"Host: localhost:" + p + "\r\nOrigin: http://localhost:" + p + "\r\n", kOk},
        {"Host: evil.example:" + p + "\r\n", kRefused},
        {"Host: 127.0.0.1.evil.example\r\n", kRefused},
        {"Host: 127.0.0.1:" + std::to_string(port + 1) + "\r\n", kRefused},
        {"", kRefused},  // no Host at all
        {"Host: 127.0.0.1:" + p + "\r\nOrigin: http://evil.example\r\n", kRefused},
        {"Host: 127.0.0.1:" + p + "\r\nOrigin: null\r\n", kRefused},
        {"Host: 127.0.0.1:" + p + "\r\nOrigin: https://127.0.0.1:" + p + "\r\n", kRefused},
        {"Host: 127.0.0.1:" + p + "\r\nOrigin: http://127.0.0.1:" + p + "\r\nOrigin: x\r\n",
         kAmbiguous},
        {"Host: 127.0.0.1:" + p + "\r\nHost: evil.example\r\n", kAmbiguous},
    };
    for (const Case& c : cases) {
        for (const char* method : {"GET", "POST"}) {
            LoopbackClient client(port);
            ASSERT_TRUE(client.send(std::string(method) + " /lua/f HTTP/1.1\r\n" + c.headers +
                                    "Content-Length: 2\r\n\r\nx=\r\n"));
            const std::string answer = client.receive(*server, 1).bytes;
            EXPECT_EQ(test::statusOf(answer), std::string("HTTP/1.1 ") + c.status)
                << method << " " << c.headers;
            // For a refused request the echo text must be absent, which shows onPost never ran.
            if (c.status != kOk) {
                EXPECT_EQ(answer.find("POST /lua"), std::string::npos);
            }
        }
    }
}

TEST_F(ServerSocket, OversizedRequestsAreRefusedAndClosed) {
    struct Case {
        std::string request;
        const char* status;
    };
    std::string manyHeaders;
    // Builds kMaxHeaderCount + 1 headers, and get adds Host as one more.
    for (size_t i = 0; i <= CHttpActor::kMaxHeaderCount; ++i)
        manyHeaders += "X-" + std::to_string(i) + ": 1\r\n";
    // Each size is pushed past its limit: the target alone holds kMaxRequestLine bytes, a header
    // value holds kMaxHeaderLine bytes, and Content-Length is kMaxBody + 1. A negative,
    // overflowing or repeated length, chunked encoding, a line without a colon, and a folded
    // continuation line are refused as well.
    const Case cases[] = {
        {"GET /" + std::string(CHttpActor::kMaxRequestLine, 'a') + " HTTP/1.1\r\n",
         "414 URI Too Long"},
        {get("/", "X-Long: " + std::string(CHttpActor::kMaxHeaderLine, 'b') + "\r\n"),
         "431 Request Header Fields Too Large"},
        {get("/", manyHeaders), "431 Request Header Fields Too Large"},
        {get("/", "Content-Length: " + std::to_string(CHttpActor::kMaxBody + 1) + "\r\n"),
         "413 Payload Too Large"},
        {get("/", "Content-Length: -1\r\n"), "400 Bad Request"},
        {get("/", "Content-Length: 99999999999999999999\r\n"), "400 Bad Request"},
        {get("/", "Content-Length: 1\r\nContent-Length: 2\r\n"), "400 Bad Request"},
        {get("/", "Transfer-Encoding: chunked\r\n"), "501 Not Implemented"},
        {get("/", "no colon\r\n"), "400 Bad Request"},
        {get("/", "X: 1\r\n folded\r\n"), "400 Bad Request"},
    };
    for (const Case& c : cases) {
        LoopbackClient client(port);
        // A valid request follows in the same send. The server must answer the first with its
        // error status, close, and never serve "/after".
        client.send(c.request + get("/after"));
        const test::Received r = client.receive(*server);
        EXPECT_TRUE(r.closed) << c.status;
        EXPECT_EQ(test::statusOf(r.bytes), std::string("HTTP/1.1 ") + c.status);
        EXPECT_EQ(r.bytes.find("GET /after"), std::string::npos) << "nothing is read after it";
    }
}

// The listening sockets are bound to the loopback interface: the machine's
// other addresses do not answer on the port.
TEST_F(ServerSocket, NotReachableOnOtherAddresses) {
    LoopbackClient v4(port);
    EXPECT_GE(v4.fd(), 0);
    ifaddrs* list = nullptr;
    ASSERT_EQ(getifaddrs(&list), 0);
    int tried = 0;
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        if (!a->ifa_addr) continue;
        const int family = a->ifa_addr->sa_family;
        if (family != AF_INET && family != AF_INET6) continue;
        sockaddr_storage address{};
        socklen_t size;
        if (family == AF_INET) {
            auto in = *reinterpret_cast<sockaddr_in*>(a->ifa_addr);
            if ((ntohl(in.sin_addr.s_addr) >> 24) == 127) continue;
            in.sin_port = htons(port);
            std::memcpy(&address, &in, sizeof in);
            size = sizeof in;
        } else {
            auto in = *reinterpret_cast<sockaddr_in6*>(a->ifa_addr);
            if (IN6_IS_ADDR_LOOPBACK(&in.sin6_addr)) continue;
            in.sin6_port = htons(port);
            std::memcpy(&address, &in, sizeof in);
            size = sizeof in;
        }
        // A connect to the machine's own address never leaves it.
        const int s = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int result = ::connect(s, reinterpret_cast<sockaddr*>(&address), size);
        const int error = errno;
        ::close(s);
        EXPECT_NE(result, 0) << a->ifa_name;
        if (result != 0) {
            // ECONNREFUSED means the address is reachable but nothing listens on the port there.
            EXPECT_EQ(error, ECONNREFUSED) << a->ifa_name;
        }
        ++tried;
    }
    freeifaddrs(list);
    // Without any non-loopback address the test has nothing to try, so it is skipped rather than
    // passed.
    if (tried == 0) GTEST_SKIP() << "this machine has no address but loopback";
}

TEST_F(ServerSocket, ServesIpv6Loopback) {
    LoopbackClient client(port, AF_INET6);
    if (client.fd() < 0) GTEST_SKIP() << "no IPv6 loopback";
    ASSERT_TRUE(
        client.send("GET /six HTTP/1.1\r\nHost: [::1]:" + std::to_string(port) + "\r\n\r\n"));
    EXPECT_EQ(test::bodyOf(client.receive(*server, 1).bytes), "GET /six");
}

// A peer that sends half a request and goes silent, and one that asks for a
// large answer and never reads it, leave every poll returning at once and the
// server serving others.
TEST_F(ServerSocket, SlowAndSilentPeersDoNotHoldThePoll) {
    LoopbackClient silent(port);
    // The request stops inside a header name, so the server must wait for more without blocking.
    ASSERT_TRUE(silent.send("GET /half HTTP/1.1\r\nHo"));
    LoopbackClient greedy(port);
    const int small = 4096;
    // A 4096-byte receive buffer makes the 8 MB answer back up in the server, which must keep the
    // rest for later instead of waiting for the peer to read.
    setsockopt(greedy.fd(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    ASSERT_TRUE(greedy.send(get("/big")));
    // If a poll blocked on either peer, this loop would not finish.
    for (int i = 0; i < 200; ++i) server->poll();

    LoopbackClient other(port);
    ASSERT_TRUE(other.send(get("/close")));
    const test::Received r = other.receive(*server);
    EXPECT_TRUE(r.closed);
    EXPECT_EQ(test::bodyOf(r.bytes), "GET /close");
    // The other peer's connection has closed after its "/close" answer, leaving two.
    EXPECT_EQ(server->connections(), 2u);  // the silent and the greedy peer
}

TEST_F(ServerSocket, AtMost64SocketsAndLaterPeersWaitTheirTurn) {
    std::vector<std::unique_ptr<LoopbackClient>> clients;
    for (int i = 0; i < 80; ++i) {
        clients.push_back(std::make_unique<LoopbackClient>(port));
        ASSERT_GE(clients.back()->fd(), 0);
    }
    // All 80 connects succeed before any accept, but the server takes in only up to its limit; the
    // count ends one or two below kMaxSockets.
    for (int i = 0; i < 200; ++i) server->poll();
    EXPECT_LE(server->connections(), CServerSocket::kMaxSockets - 1);
    EXPECT_GE(server->connections(), CServerSocket::kMaxSockets - 2);

    // The last one is served once the first ones have gone.
    for (int i = 0; i < 20; ++i) clients[i].reset();
    ASSERT_TRUE(clients.back()->send(get("/close")));
    const test::Received r = clients.back()->receive(*server);
    EXPECT_EQ(test::bodyOf(r.bytes), "GET /close");
}

TEST(ServerSocketPort, BusyPortIsReportedAndRetried) {
    CServerSocket first(std::make_unique<EchoFactory>(), 0);
    first.poll();
    ASSERT_TRUE(first.listening());
    // The second server asks for the port the first already holds, so its bind fails. It reports
    // both the failing step and the errno EADDRINUSE.
    CServerSocket second(std::make_unique<EchoFactory>(), first.port());
    second.poll();
    EXPECT_FALSE(second.listening());
    EXPECT_EQ(second.lastErrorStep(), CServerSocket::kBind);
    EXPECT_EQ(second.lastError(), EADDRINUSE);
}

}  // namespace
}  // namespace vantrel
