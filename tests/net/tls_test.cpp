/*
 * Runs HTTPS requests against loopback servers, using certificates that one certificate authority
 * issues and that are made once for the whole suite. Each test writes that authority's certificate
 * into its own temporary directory, and fetch uses it as the only trusted CA. The tests check a
 * good exchange in blocking and non-blocking mode, the distinct errors for untrusted, mismatched,
 * unreadable and non-TLS setups, that redirects never go from TLS to plain HTTP, and that a TLS
 * body cut short is an error.
 */
#include <gtest/gtest.h>

#include "http_test_helpers.h"
#include "net/net_errors.h"
#include "support/temp_dir.h"
#include "test_certificates.h"

namespace vantrel {
namespace {

using loopback::CKeyPair;
using loopback::CLoopbackConnection;
using loopback::CLoopbackServer;
using loopback::CTestCertificates;
using test::answer;
using test::PollResult;
using test::pollToEnd;

class Tls : public ::testing::Test {
  protected:
    // The suite-wide certificates are created before the first test and deleted after the last, so
    // each test issues server keys from the same authority.
    static void SetUpTestSuite() { s_certificates = new CTestCertificates(); }
    static void TearDownTestSuite() {
        delete s_certificates;
        s_certificates = nullptr;
    }

    void SetUp() override {
        m_caFile = m_dir.write("ca.pem", s_certificates->authority().certificatePem).string();
    }

    PollResult fetch(const CLoopbackServer& server, const std::string& host, bool nonBlocking,
                     const std::string& caFile) {
        // The third constructor argument asks for TLS, which the plain client at the redirect test
        // leaves out.
        CHttpSocket http(host, server.port(), true);
        http.setCaFile(caFile);
        http.setTimeout(5000);
        http.setNonBlocking(nonBlocking);
        PollResult result;
        if (http.sendRequestGet("/secret")) {
            result.failed = true;
            result.error = http.errorCode();
            return result;
        }
        return pollToEnd(http);
    }

    static CTestCertificates* s_certificates;
    test::TempDir m_dir;
    std::string m_caFile;
};

CTestCertificates* Tls::s_certificates = nullptr;

const std::string kSecretResponse = "HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nsecret";

TEST_F(Tls, TrustedCertificateCarriesTheExchange) {
    // The certificate names both the IP and localhost; the client connects by IP, so the IP entry
    // is the one that must match.
    CKeyPair key = s_certificates->serverCertificate("IP:127.0.0.1,DNS:localhost");
    CLoopbackServer server(answer(kSecretResponse), &key);
    // pollToEnd sleeps a millisecond between polls only for the non-blocking client; both modes
    // must end with the whole body.
    for (bool nonBlocking : {false, true}) {
        PollResult result = fetch(server, "127.0.0.1", nonBlocking, m_caFile);
        ASSERT_TRUE(result.complete) << result.error;
        EXPECT_EQ(result.body, "secret");
    }
}

TEST_F(Tls, RefusesServersItCannotTrust) {
    CKeyPair selfSigned = CTestCertificates::selfSigned("IP:127.0.0.1");
    CKeyPair otherName = s_certificates->serverCertificate("DNS:other.example");
    CKeyPair rightKey = s_certificates->serverCertificate("IP:127.0.0.1");
    // Self-signed fails trust, a certificate from the authority but for another name fails the
    // host check, a missing CA file fails in setup, and a plain server's text reply breaks the
    // handshake.
    struct Case {
        const char* name;
        const CKeyPair* key;
        std::string caFile;
        int error;
    } cases[] = {
        {"self-signed", &selfSigned, m_caFile, net_error::kTlsUntrusted},
        {"wrong host name", &otherName, m_caFile, net_error::kTlsHostMismatch},
        {"CA file that does not exist", &rightKey, m_dir.str() + "/none.pem", net_error::kTlsSetup},
        {"plain server", nullptr, m_caFile, net_error::kTlsHandshake},
    };
    // A plain server answers the greeting with text.
    auto plainAnswer = [](CLoopbackConnection& connection) {
        connection.send("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n");
    };
    for (const Case& c : cases) {
        for (bool nonBlocking : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (nonBlocking ? ", non-blocking" : ""));
            // A null key makes the loopback server plain, and then it answers with plainAnswer.
            CLoopbackServer server(c.key ? answer(kSecretResponse) : plainAnswer, c.key);
            PollResult result = fetch(server, "127.0.0.1", nonBlocking, c.caFile);
            EXPECT_TRUE(result.failed);
            EXPECT_EQ(result.error, c.error);
        }
    }
}

TEST_F(Tls, RedirectsMayNotLeaveTls) {
    CKeyPair key = s_certificates->serverCertificate("IP:127.0.0.1");
    CLoopbackServer plain(answer(kSecretResponse));
    CLoopbackServer secure(answer("HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:" +
                                  std::to_string(plain.port()) + "/x\r\n\r\n"),
                           &key);
    PollResult result = fetch(secure, "127.0.0.1", false, m_caFile);
    EXPECT_TRUE(result.failed);
    EXPECT_EQ(result.error, net_error::kRedirectInsecure);
    // The redirect from https to http is refused before any connection: the plain server accepted
    // none.
    EXPECT_EQ(plain.accepted(), 0);

    // The other way round is followed.
    CLoopbackServer upgraded(answer(kSecretResponse), &key);
    CLoopbackServer insecure(answer("HTTP/1.1 302 Found\r\nLocation: https://127.0.0.1:" +
                                    std::to_string(upgraded.port()) + "/x\r\n\r\n"));
    // Built without TLS, this client follows the 302 to https, and tls() then reports the secure
    // connection.
    CHttpSocket http("127.0.0.1", insecure.port());
    http.setCaFile(m_caFile);
    http.setTimeout(5000);
    ASSERT_FALSE(http.sendRequestGet("/"));
    PollResult followed = pollToEnd(http);
    ASSERT_TRUE(followed.complete) << followed.error;
    EXPECT_EQ(followed.body, "secret");
    EXPECT_TRUE(http.tls());
}

TEST_F(Tls, ATruncatedBodyIsAnError) {
    CKeyPair key = s_certificates->serverCertificate("IP:127.0.0.1");
    // The server promises 100 bytes, sends the 9 of "only this" and closes; over TLS that close
    // must still be reported as kClosedEarly.
    CLoopbackServer server(answer("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly this"), &key);
    PollResult result = fetch(server, "127.0.0.1", true, m_caFile);
    EXPECT_TRUE(result.failed);
    EXPECT_EQ(result.error, net_error::kClosedEarly);
}

}  // namespace
}  // namespace vantrel
