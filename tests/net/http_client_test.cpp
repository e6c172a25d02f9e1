#include <gtest/gtest.h>

#include <mutex>

#include "http_test_helpers.h"
#include "net/net_errors.h"
#include "support/temp_dir.h"

namespace vantrel {
namespace {

using loopback::CLoopbackConnection;
using loopback::CLoopbackServer;
using test::answer;
using test::answerAndHold;
using test::get;
using test::PollResult;
using test::pollToEnd;

// Remembers the requests a server received.
class RequestLog {
  public:
    void add(const std::string& request) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_requests.push_back(request);
    }
    // Returns a copy taken under the lock, so the caller can use it while handlers keep adding.
    std::vector<std::string> all() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }

  private:
    // Guards the list because handlers add to it while the test thread may read it.
    std::mutex m_mutex;
    std::vector<std::string> m_requests;
};

TEST(HttpClient, SendsRequestsByteForByte) {
    RequestLog log;
    CLoopbackServer server([&log](CLoopbackConnection& connection) {
        std::string request;
        // The handler loops on one connection, so both requests below reach it there. accepted()
        // stays at 1 only if the client keeps the connection alive.
        while (connection.readRequest(request)) {
            log.add(request);
            connection.send("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
        }
    });
    CHttpSocket http("127.0.0.1", server.port());
    http.setTimeout(5000);
    http.setExtraHeaders({{"X-B", "2"}, {"Content-Type", "text/plain"}});
    // A path without a leading slash is sent with one, as GET /list.php?a=1.
    ASSERT_FALSE(http.sendRequestGet("list.php?a=1"));
    PollResult first = pollToEnd(http);
    ASSERT_TRUE(first.complete);
    EXPECT_EQ(first.body, "ok");
    // The same connection carries the next request.
    ASSERT_FALSE(http.sendRequestPost("/up", "a\0b", 3));
    PollResult second = pollToEnd(http);
    ASSERT_TRUE(second.complete);
    EXPECT_EQ(server.accepted(), 1);

    std::vector<std::string> requests = log.all();
    ASSERT_EQ(requests.size(), 2u);
    const std::string common =
        "Host: 127.0.0.1\r\nUser-Agent: CHttpSocket/1.0 (Linux) Vantrel Framework\r\n"
        "Connection: Keep-Alive\r\nCache-Control: no-cache\r\n";
    // Extra headers follow the fixed ones and come out as Content-Type before X-B, not in the
    // order they were set.
    EXPECT_EQ(requests[0], "GET /list.php?a=1 HTTP/1.1\r\n" + common +
                               "Content-Type: text/plain\r\nX-B: 2\r\n\r\n");
    // The POST length was passed as 3 so the embedded NUL is sent, and the expected body is built
    // with an explicit length for the same reason.
    EXPECT_EQ(requests[1], "POST /up HTTP/1.1\r\n" + common +
                               "Content-Length: 3\r\nContent-Type: text/plain\r\nX-B: 2\r\n\r\n" +
                               std::string("a\0b", 3));
}

TEST(HttpClient, KeepsLineBreaksOutOfTheRequest) {
    RequestLog log;
    CLoopbackServer server([&log](CLoopbackConnection& connection) {
        std::string request;
        if (!connection.readRequest(request)) return;
        log.add(request);
        connection.send("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
    });
    // Carriage returns and line feeds are dropped from the path and header values, so neither the
    // injected header nor the second request line can start a line of its own.
    PollResult result = get(server, "/a\r\nX-Evil: 1", [](CHttpSocket& http) {
        http.setExtraHeaders({{"X-Name", "v\r\n\r\nGET /smuggled HTTP/1.1"}});
    });
    ASSERT_TRUE(result.complete);
    std::vector<std::string> requests = log.all();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].find("\r\nX-Evil"), std::string::npos);
    EXPECT_NE(requests[0].find("GET /aX-Evil: 1 HTTP/1.1\r\n"), std::string::npos);
    EXPECT_NE(requests[0].find("X-Name: vGET /smuggled HTTP/1.1\r\n\r\n"), std::string::npos);
}

struct ServerCase {
    const char* name;
    std::string response;
    bool nonBlocking;
    int error;  // 0: completes with `body`
    std::string body;
};

TEST(HttpClient, ReadsResponsesFromRealServers) {
    const std::string chunked5 =
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n";
    const ServerCase cases[] = {
        {"known length", "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabc", false, 0, "abc"},
        {"empty body", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", false, 0, ""},
        {"five-byte chunked body", chunked5, false, 0, "hello"},
        {"five-byte chunked body, non-blocking", chunked5, true, 0, "hello"},
        {"empty chunked body", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n",
         true, 0, ""},
        {"no length", "HTTP/1.1 200 OK\r\n\r\nabc", false, net_error::kNoBodyLength, ""},
        {"closed in the header", "HTTP/1.1 200 OK\r\nContent-Le", false, net_error::kClosedEarly,
         ""},
        {"closed in a chunked body", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhe",
         false, net_error::kClosedEarly, ""},
        // A body cut short is never handed on as complete.
        {"closed in a body of known length", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc",
         false, net_error::kClosedEarly, ""},
        {"closed in a body of known length, non-blocking",
         "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", true, net_error::kClosedEarly, ""},
        {"closed before anything", "", false, net_error::kClosedEarly, ""},
    };
    // A response with neither Content-Length nor chunked encoding is rejected with kNoBodyLength,
    // even though the server then closes. A close before the framing says the response is done
    // gives kClosedEarly, including an empty reply.
    for (const ServerCase& c : cases) {
        SCOPED_TRACE(c.name);
        CLoopbackServer server(answer(c.response));
        PollResult result =
            get(server, "/", [&c](CHttpSocket& http) { http.setNonBlocking(c.nonBlocking); });
        if (c.error == 0) {
            EXPECT_TRUE(result.complete);
            EXPECT_EQ(result.body, c.body);
            EXPECT_EQ(result.size, c.body.size());
        } else {
            EXPECT_TRUE(result.failed);
            EXPECT_EQ(result.error, c.error);
        }
    }
}

TEST(HttpClient, FollowsRedirectsAfterGetOnly) {
    RequestLog log;
    CLoopbackServer target2(answer("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nhere"));
    // rfind from position 0 matches only at the start, so these branches test the request line's
    // prefix. /a gets a 303 to an absolute URL on target2, and /relative gets a 302 to a path on
    // the same server. The redirect body ignor is dropped when the redirect is followed.
    CLoopbackServer server([&](CLoopbackConnection& connection) {
        std::string request;
        if (!connection.readRequest(request)) return;
        log.add(request);
        if (request.rfind("GET /relative", 0) == 0) {
            connection.send(
                "HTTP/1.1 302 Found\r\nLocation: /moved?x=1\r\nContent-Length: 0\r\n\r\n");
        } else if (request.rfind("GET /moved", 0) == 0) {
            connection.send("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nmoved");
        } else {
            connection.send("HTTP/1.1 303 See Other\r\nLocation: http://127.0.0.1:" +
                            std::to_string(target2.port()) +
                            "/there\r\nContent-Length: 5\r\n\r\nignor");
        }
    });

    PollResult absolute = get(server, "/a");
    ASSERT_TRUE(absolute.complete) << absolute.error;
    EXPECT_EQ(absolute.body, "here");

    for (bool nonBlocking : {false, true}) {
        PollResult relative =
            get(server, "/relative", [&](CHttpSocket& http) { http.setNonBlocking(nonBlocking); });
        ASSERT_TRUE(relative.complete) << relative.error;
        EXPECT_EQ(relative.body, "moved");
    }

    CHttpSocket http("127.0.0.1", server.port());
    http.setTimeout(5000);
    // A POST is not redirected: the 303 and its five-byte body come back as the final response,
    // and no redirect is counted.
    ASSERT_FALSE(http.sendRequestPost("/a", "x", 1));
    PollResult post = pollToEnd(http);
    ASSERT_TRUE(post.complete);
    EXPECT_EQ(http.statusCode(), 303);
    EXPECT_EQ(post.body, "ignor");
    EXPECT_EQ(http.redirectCount(), 0);
}

TEST(HttpClient, GivesUpOnRedirectLoopsAndUnknownSchemes) {
    CLoopbackServer loop([](CLoopbackConnection& connection) {
        std::string request;
        if (!connection.readRequest(request)) return;
        connection.send("HTTP/1.1 302 Found\r\nLocation: /again\r\nContent-Length: 0\r\n\r\n");
    });
    PollResult looped = get(loop, "/");
    EXPECT_TRUE(looped.failed);
    EXPECT_EQ(looped.error, net_error::kTooManyRedirects);
    // The handler answers one request and returns, so every request needs a new connection.
    // accepted() therefore counts requests: the first one plus each redirect followed, up to
    // kMaxRedirects.
    EXPECT_EQ(loop.accepted(), CHttpSocket::kMaxRedirects + 1);

    CLoopbackServer ftp(answer("HTTP/1.1 301 Moved\r\nLocation: ftp://127.0.0.1/x\r\n\r\n"));
    PollResult scheme = get(ftp, "/");
    // An ftp Location is refused with kRedirectScheme rather than followed.
    EXPECT_EQ(scheme.error, net_error::kRedirectScheme);
}

TEST(HttpClient, DownloadsToAFile) {
    test::TempDir dir;
    const std::string body(300000, 'z');
    struct Case {
        const char* name;
        std::string response;
        std::string body;
        int error;
    } cases[] = {
        {"known length",
         "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body,
         body, 0},
        {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n",
         "abc", 0},
        {"empty file", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", "", 0},
        {"cut short", "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nabc", "",
         net_error::kClosedEarly},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string file = (dir.path() / (std::string(c.name) + ".dl")).string();
        CLoopbackServer server(answer(c.response));
        PollResult result =
            get(server, "/", [&](CHttpSocket& http) { http.setDownloadFile(file); });
        if (c.error != 0) {
            EXPECT_EQ(result.error, c.error);
            continue;
        }
        ASSERT_TRUE(result.complete) << result.error;
        // With a download file set, the body goes to the file and not to result.body, while
        // result.size still counts the bytes.
        EXPECT_TRUE(result.body.empty());
        EXPECT_EQ(result.size, c.body.size());
        EXPECT_EQ(test::readFile(file), c.body);
    }

    CLoopbackServer server(answer("HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nx"));
    PollResult unwritable = get(server, "/", [&](CHttpSocket& http) {
        // The directory named missing does not exist, so the file cannot be created; with a known
        // Content-Length this fails as kStoreCreateKnownLength.
        http.setDownloadFile((dir.path() / "missing" / "f.dl").string());
    });
    EXPECT_EQ(unwritable.error, net_error::kStoreCreateKnownLength);
}

TEST(HttpClient, SilentServerTimesOut) {
    for (bool nonBlocking : {false, true}) {
        SCOPED_TRACE(nonBlocking ? "non-blocking" : "blocking");
        CLoopbackServer server([](CLoopbackConnection& connection) {
            std::string request;
            connection.readRequest(request);
            connection.waitForClose();
        });
        CHttpSocket http("127.0.0.1", server.port());
        http.setTimeout(1000);
        http.setNonBlocking(nonBlocking);
        ASSERT_FALSE(http.sendRequestGet("/"));
        PollResult result = pollToEnd(http, 10000);
        EXPECT_TRUE(result.failed);
        EXPECT_EQ(result.error, net_error::kReceiveTimeout);
        // About one time-out later, with plenty of room for a busy machine.
        EXPECT_GE(result.seconds, 0.9);
        EXPECT_LT(result.seconds, 5.0);
        // After a time-out the socket is closed, not left half-open.
        EXPECT_EQ(http.connectionState(), CClientSocket::kClosed);
    }
}

TEST(HttpClient, ASendThatStallsTimesOut) {
    // The server never reads, so a large POST fills every buffer on the way.
    CLoopbackServer server([](CLoopbackConnection& connection) {
        // Sleeps up to 1000 × 10 ms = 10 s, or until the server stops, without reading anything.
        for (int i = 0; i < 1000 && !connection.stopping(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    // The body is made large enough that sending cannot finish while the server is not reading.
    const std::string body(32 * 1024 * 1024, 'p');
    for (bool nonBlocking : {false, true}) {
        SCOPED_TRACE(nonBlocking ? "non-blocking" : "blocking");
        CHttpSocket http("127.0.0.1", server.port());
        http.setTimeout(300);
        http.setNonBlocking(nonBlocking);
        bool failed = http.sendRequestPost("/", body.data(), body.size());
        // flush is retried every millisecond while bytes stay queued. With the 300 ms time-out,
        // blocking mode reports kSendTimeout and non-blocking mode reports kSendStalled.
        for (int i = 0; i < 5000 && !failed && http.queuedBytes() > 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            failed = http.flush();
        }
        EXPECT_TRUE(failed);
        EXPECT_EQ(http.errorCode(),
                  nonBlocking ? net_error::kSendStalled : net_error::kSendTimeout);
    }
}

TEST(HttpClient, CancelStopsAWaitingRequest) {
    CLoopbackServer server([](CLoopbackConnection& connection) {
        std::string request;
        connection.readRequest(request);
        connection.waitForClose();
    });
    CHttpSocket http("127.0.0.1", server.port());
    http.setNonBlocking(true);
    ASSERT_FALSE(http.sendRequestGet("/"));
    std::string body;
    uint64_t size = 0;
    bool complete = false;
    // While the server stays silent, each poll returns false with kWouldBlock instead of waiting.
    for (int i = 0; i < 5; ++i) {
        ASSERT_FALSE(http.pollResponse(body, size, complete));
        EXPECT_EQ(http.errorCode(), net_error::kWouldBlock);
    }
    http.setCancel(true);
    // A cancelled poll fails and is reported as kReceiveTimeout.
    EXPECT_TRUE(http.pollResponse(body, size, complete));
    EXPECT_EQ(http.errorCode(), net_error::kReceiveTimeout);
}

TEST(HttpClient, ReportsConnectionFailures) {
    // Takes the port of a server that is then destroyed, so connecting to it is refused.
    uint16_t closedPort = 0;
    {
        CLoopbackServer gone(answer(""));
        closedPort = gone.port();
    }
    for (bool nonBlocking : {false, true}) {
        CHttpSocket refused("127.0.0.1", closedPort);
        refused.setTimeout(2000);
        refused.setNonBlocking(nonBlocking);
        bool failed = refused.sendRequestGet("/");
        for (int i = 0; i < 2000 && !failed && refused.queuedBytes() > 0; ++i) {
            failed = refused.flush();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(failed);
        // Refusal can be noticed while connecting or on a later flush, hence either code, but the
        // system error is ECONNREFUSED in both modes.
        EXPECT_TRUE(refused.errorCode() == net_error::kConnectionError ||
                    refused.errorCode() == net_error::kConnectFailed)
            << refused.errorCode();
        EXPECT_EQ(refused.systemError(), ECONNREFUSED);
    }

    CLoopbackServer resetting([](CLoopbackConnection& connection) {
        std::string request;
        if (connection.readRequest(request)) connection.reset();
    });
    PollResult reset = get(resetting, "/");
    // A reset after the request was read fails the receive rather than looking like an early
    // close.
    EXPECT_EQ(reset.error, net_error::kReceiveFailed);
    EXPECT_EQ(resetting.accepted(), 1);

    CHttpSocket noHost("", 80);
    // An empty host fails at once in sendRequestGet.
    EXPECT_TRUE(noHost.sendRequestGet("/"));
    EXPECT_EQ(noHost.errorCode(), net_error::kHostNotFound);

    CHttpSocket idle("127.0.0.1", closedPort);
    std::vector<char> data;
    size_t size = 0;
    // receive on a socket that never connected fails with kNotConnected.
    EXPECT_TRUE(idle.receive(data, size, 0));
    EXPECT_EQ(idle.errorCode(), net_error::kNotConnected);

    CHttpSocket cancelled("127.0.0.1", closedPort);
    cancelled.setCancel(true);
    // Cancelling before the send makes the connect step give up, which is reported as
    // kConnectTimeout.
    EXPECT_TRUE(cancelled.sendRequestGet("/"));
    EXPECT_EQ(cancelled.errorCode(), net_error::kConnectTimeout);
}

TEST(HttpClient, DelaysClosingWhenAsked) {
    std::atomic<bool> closedByClient{false};
    CLoopbackServer server([&](CLoopbackConnection& connection) {
        std::string request;
        if (!connection.readRequest(request)) return;
        connection.send("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
        connection.waitForClose(5000);
        closedByClient = true;
    });
    {
        CHttpSocket http("127.0.0.1", server.port());
        http.setTimeout(5000);
        // With a close delay, closeSocket marks the socket closed and counts one delayed close,
        // yet the server sees no close within 100 ms.
        http.setCloseDelay(60000);
        ASSERT_FALSE(http.sendRequestGet("/"));
        ASSERT_TRUE(pollToEnd(http).complete);
        http.closeSocket();
        EXPECT_EQ(http.connectionState(), CClientSocket::kClosed);
        EXPECT_EQ(http.delayedCloseCount(), 1u);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_FALSE(closedByClient);
    }
    // The destructor closes what was kept open.
    for (int i = 0; i < 200 && !closedByClient; ++i) {
        // Waits up to 200 × 10 ms = 2 s for the server handler to see the close.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(closedByClient);
}

}  // namespace
}  // namespace vantrel
