/*
 * Tests CUrl: splitting a URL into a scheme with its "://", a host, a port (0 when absent or
 * empty), a path and a query with its "?", cleaning . and .. segments out of paths, telling secure
 * schemes apart and the query helpers.
 */
#include "net/url.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

struct UrlCase {
    const char* text;
    const char* scheme;
    const char* host;
    int port;
    const char* path;
    const char* query;
};

TEST(Url, SplitsIntoSchemeHostPortPathAndQuery) {
    // A ".." above the root is dropped, so /../../x becomes /x, and a trailing ".." leaves the
    // parent with its slash, so /a/.. becomes /.
    const UrlCase cases[] = {
        {"http://example.com/a/b.php?x=1&y=2", "http://", "example.com", 0, "/a/b.php", "?x=1&y=2"},
        {"https://127.0.0.1:8443/save/", "https://", "127.0.0.1", 8443, "/save/", ""},
        {"example.com/list.php", "", "example.com", 0, "/list.php", ""},
        {"http://host:/x", "http://", "host", 0, "/x", ""},
        {"http://h/a/./b/../c/?q", "http://", "h", 0, "/a/c/", "?q"},
        {"http://h/../../x", "http://", "h", 0, "/x", ""},
        {"http://h/a/..", "http://", "h", 0, "/", ""},
        // Without a path nothing but the scheme is filled in: the URL has no host.
        {"http://example.com", "http://", "", 0, "", ""},
        {"http://example.com?x=1", "http://", "", 0, "", ""},
    };
    for (const UrlCase& c : cases) {
        SCOPED_TRACE(c.text);
        CUrl url(c.text);
        EXPECT_EQ(url.scheme(), c.scheme);
        EXPECT_EQ(url.host(), c.host);
        EXPECT_EQ(url.port(), c.port);
        EXPECT_EQ(url.path(), c.path);
        EXPECT_EQ(url.query(), c.query);
        // The request target is always the cleaned path followed by the query with its mark.
        EXPECT_EQ(url.requestTarget(), std::string(c.path) + c.query);
    }
}

TEST(Url, NormalizesPathSegments) {
    EXPECT_EQ(CUrl::normalizePath("/a/./b/../c/"), "/a/c/");
    // Empty segments are kept, and a relative path stays relative when ".." climbs past its start,
    // so a/../../b becomes b.
    EXPECT_EQ(CUrl::normalizePath("/a//b"), "/a//b");
    EXPECT_EQ(CUrl::normalizePath("a/../../b"), "b");
    EXPECT_EQ(CUrl::normalizePath("/"), "/");
    // Multibyte names pass through untouched (0x5C is a trail byte in Shift_JIS).
    EXPECT_EQ(CUrl::normalizePath("/\x95\x5c/./x"), "/\x95\x5c/x");
}

TEST(Url, TellsSecureSchemesAndStripsTheQueryMark) {
    EXPECT_TRUE(CUrl("https://h/").isSecure());
    // The scheme is matched without regard to case.
    EXPECT_TRUE(CUrl("HTTPS://h/").isSecure());
    EXPECT_FALSE(CUrl("http://h/").isSecure());
    EXPECT_EQ(CUrl("http://h/p?a=b").queryWithoutMark(), "a=b");
    EXPECT_EQ(CUrl("http://h/p").separator(), '/');
}

}  // namespace
}  // namespace vantrel
