/*
 * Points CHttpSocket at loopback servers that misbehave on purpose and checks its limits and
 * framing. Endless or oversized headers, chunk sizes, bodies and trailers must each stop with
 * their own error code under a 4 MiB body limit. A response sent one byte at a time must still be
 * assembled. A response cut off at any byte must fail with kClosedEarly instead of completing.
 */
#include <gtest/gtest.h>

#include "http_test_helpers.h"
#include "net/net_errors.h"

namespace vantrel {
namespace {

using loopback::CLoopbackConnection;
using loopback::CLoopbackServer;
using test::answer;
using test::get;
using test::PollResult;

// Sends `head` and then `filler` again and again until the client goes away.
CLoopbackServer::Handler endless(std::string head, std::string filler) {
    // The lambda copies head and filler, so it outlives the strings passed in. It stops when the
    // request cannot be read or a send fails, which is how it notices that the client dropped the
    // connection.
    return [head, filler](CLoopbackConnection& connection) {
        std::string request;
        if (!connection.readRequest(request) || !connection.send(head)) return;
        while (connection.send(filler)) {
        }
    };
}

TEST(HostileServer, CannotMakeTheClientHoldMoreThanItsCaps) {
    const std::string ok = "HTTP/1.1 200 OK\r\n";
    const std::string chunked = ok + "Transfer-Encoding: chunked\r\n\r\n";
    struct Case {
        const char* name;
        CLoopbackServer::Handler handler;
        int error;
    } cases[] = {
        {"endless header line", endless(ok + "X-Long: ", std::string(65536, 'a')),
         net_error::kHeaderLineTooLong},
        {"endless header", endless(ok, "X-Line: " + std::string(1000, 'b') + "\r\n"),
         net_error::kHeaderTooLarge},
        {"huge chunk size", answer(chunked + "7fffffffffffffff\r\n"), net_error::kBodyTooLarge},
        {"endless chunk size", endless(chunked, std::string(4096, 'f')),
         net_error::kChunkSizeTooLong},
        {"length over the limit", answer(ok + "Content-Length: 2147483648\r\n\r\nxx"),
         net_error::kBodyTooLarge},
        {"endless chunked body", endless(chunked, "10000\r\n" + std::string(65536, 'c') + "\r\n"),
         net_error::kBodyTooLarge},
        {"endless trailer", endless(chunked + "0\r\n", "X-T: " + std::string(1000, 't') + "\r\n"),
         net_error::kHeaderTooLarge},
    };
    // The 64 KiB header line never ends, and the chunked body repeats chunks of 0x10000 = 65536
    // bytes, so the 4 MiB limit is passed after 64 of them. The chunk size 7fffffffffffffff and
    // the Content-Length 2147483648 fail with kBodyTooLarge rather than kClosedEarly, so they are
    // judged on the number itself. Trailer lines count against the header cap.
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        CLoopbackServer server(c.handler);
        PollResult result = get(server, "/", [](CHttpSocket& http) {
            http.setBodyLimit(4 * 1024 * 1024);
            http.setNonBlocking(true);
        });
        EXPECT_TRUE(result.failed);
        EXPECT_EQ(result.error, c.error);
    }
}

TEST(HostileServer, BytesTrickledOneAtATimeStillMakeAResponse) {
    const std::string response =
        "HTTP/1.1 200 OK\r\nX-A: 1\r\nTransfer-Encoding: chunked\r\n\r\n"
        "3\r\nabc\r\n2;ext=1\r\nde\r\n0\r\nX-Trailer: t\r\n\r\n";
    for (bool nonBlocking : {true, false}) {
        SCOPED_TRACE(nonBlocking ? "non-blocking" : "blocking");
        CLoopbackServer server([&](CLoopbackConnection& connection) {
            std::string request;
            if (!connection.readRequest(request)) return;
            connection.sendTrickled(response, 1);
            connection.waitForClose();
        });
        PollResult result = get(server, "/", [&](CHttpSocket& http) {
            http.setNonBlocking(nonBlocking);
            http.setTimeout(2000);
        });
        ASSERT_TRUE(result.complete) << result.error;
        EXPECT_EQ(result.body, "abcde");
        // More than ten polls show that the pieces really arrived separately; the chunk extension
        // ;ext=1 is skipped and the trailer is consumed.
        EXPECT_GT(result.polls, 10);
    }
}

TEST(HostileServer, ACloseAtAnyByteNeverPassesForAWholeResponse) {
    const std::string responses[] = {
        "HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nabcdef",
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nab\r\n4\r\ncdef\r\n0\r\n\r\n",
    };
    for (const std::string& response : responses) {
        // cut runs through every prefix, from the empty one up to the whole response, and only the
        // full length may complete.
        for (size_t cut = 0; cut <= response.size(); ++cut) {
            SCOPED_TRACE(response.substr(0, cut));
            CLoopbackServer server(answer(response.substr(0, cut)));
            PollResult result = get(server, "/", [](CHttpSocket& http) {
                http.setNonBlocking(true);
                http.setTimeout(3000);
            });
            if (cut == response.size()) {
                EXPECT_TRUE(result.complete);
                EXPECT_EQ(result.body, "abcdef");
            } else {
                EXPECT_FALSE(result.complete);
                EXPECT_TRUE(result.failed);
                EXPECT_EQ(result.error, net_error::kClosedEarly);
            }
        }
    }
}

}  // namespace
}  // namespace vantrel
