/*
 * Wraps one OpenSSL client connection. begin builds the context and the SSL object on the socket
 * with peer verification and a host check. The caller then steps handshake until kDone, and after
 * that uses read and write. end frees everything; begin, its own failure paths and the destructor
 * all call it, so a session can be begun again. The OpenSSL error queue is cleared around each
 * call so that old entries do not change what SSL_get_error reports.
 */
#include "net/tls_session.h"

#include <arpa/inet.h>
#include <errno.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include "net/net_errors.h"

namespace vantrel {

namespace {

bool isIpAddress(const std::string& host) {
    // 16 bytes holds an IPv6 address, the larger of the two forms.
    unsigned char buffer[16];
    return inet_pton(AF_INET, host.c_str(), buffer) == 1 ||
           inet_pton(AF_INET6, host.c_str(), buffer) == 1;
}

}  // namespace

CTlsSession::~CTlsSession() {
    end();
}

int CTlsSession::begin(int fd, const std::string& host, const std::string& caFile) {
    end();
    m_context = SSL_CTX_new(TLS_client_method());
    if (m_context == nullptr) return net_error::kTlsSetup;
    // TLS 1.2 is the lowest version allowed, and SSL_VERIFY_PEER makes the handshake fail on a
    // chain that does not verify.
    SSL_CTX_set_min_proto_version(m_context, TLS1_2_VERSION);
    SSL_CTX_set_verify(m_context, SSL_VERIFY_PEER, nullptr);
    // An empty CA file name means the system's default verify paths.
    int loaded = caFile.empty() ? SSL_CTX_set_default_verify_paths(m_context)
                                : SSL_CTX_load_verify_locations(m_context, caFile.c_str(), nullptr);
    if (loaded != 1) {
        ERR_clear_error();
        end();
        return net_error::kTlsSetup;
    }
    m_ssl = SSL_new(m_context);
    if (m_ssl == nullptr || SSL_set_fd(m_ssl, fd) != 1) {
        end();
        return net_error::kTlsSetup;
    }
    // Partial writes let write report part of a buffer as sent, and the moving write buffer lets a
    // retry pass the same data from another address.
    SSL_set_mode(m_ssl, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    int named = 0;
    // An IP literal is checked against the certificate's IP addresses and sends no SNI; a name is
    // sent as SNI and checked as the expected host.
    if (isIpAddress(host)) {
        named = X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(m_ssl), host.c_str());
    } else {
        named = SSL_set_tlsext_host_name(m_ssl, host.c_str()) == 1 &&
                SSL_set1_host(m_ssl, host.c_str()) == 1;
    }
    if (named != 1) {
        end();
        return net_error::kTlsSetup;
    }
    SSL_set_connect_state(m_ssl);
    return 0;
}

CTlsSession::Io CTlsSession::handshake(int& errorCode) {
    errorCode = 0;
    if (m_ssl == nullptr) {
        errorCode = net_error::kTlsSetup;
        return Io::kFailed;
    }
    ERR_clear_error();
    int result = SSL_do_handshake(m_ssl);
    if (result == 1) {
        m_handshakeDone = true;
        return Io::kDone;
    }
    switch (SSL_get_error(m_ssl, result)) {
        case SSL_ERROR_WANT_READ:
            return Io::kWantRead;
        case SSL_ERROR_WANT_WRITE:
            return Io::kWantWrite;
        default:
            break;
    }
    // The verify result tells the three failure kinds apart: name or IP mismatch, an untrusted
    // chain, or any other handshake error.
    long verify = SSL_get_verify_result(m_ssl);
    if (verify == X509_V_ERR_HOSTNAME_MISMATCH || verify == X509_V_ERR_IP_ADDRESS_MISMATCH) {
        errorCode = net_error::kTlsHostMismatch;
    } else if (verify != X509_V_OK) {
        errorCode = net_error::kTlsUntrusted;
    } else {
        errorCode = net_error::kTlsHandshake;
    }
    ERR_clear_error();
    return Io::kFailed;
}

CTlsSession::Io CTlsSession::read(char* buffer, size_t size, size_t& got) {
    got = 0;
    ERR_clear_error();
    errno = 0;
    int result = SSL_read_ex(m_ssl, buffer, size, &got) == 1 ? 1 : 0;
    if (result == 1) return Io::kDone;
    int error = SSL_get_error(m_ssl, 0);
    // The reason is read from the error queue before it is cleared below.
    bool unexpectedEof = ERR_GET_REASON(ERR_peek_error()) == SSL_R_UNEXPECTED_EOF_WHILE_READING;
    ERR_clear_error();
    switch (error) {
        case SSL_ERROR_WANT_READ:
            return Io::kWantRead;
        case SSL_ERROR_WANT_WRITE:
            return Io::kWantWrite;
        case SSL_ERROR_ZERO_RETURN:
            return Io::kClosed;
        case SSL_ERROR_SYSCALL:
        case SSL_ERROR_SSL:
            // An end without the closing alert counts as a close; the HTTP
            // layer decides from the framing whether the response was whole.
            return (error == SSL_ERROR_SYSCALL && errno == 0) || unexpectedEof ? Io::kClosed
                                                                               : Io::kFailed;
        default:
            return Io::kFailed;
    }
}

CTlsSession::Io CTlsSession::write(const char* data, size_t size, size_t& put) {
    put = 0;
    ERR_clear_error();
    if (SSL_write_ex(m_ssl, data, size, &put) == 1) return Io::kDone;
    int error = SSL_get_error(m_ssl, 0);
    ERR_clear_error();
    if (error == SSL_ERROR_WANT_READ) return Io::kWantRead;
    if (error == SSL_ERROR_WANT_WRITE) return Io::kWantWrite;
    return Io::kFailed;
}

void CTlsSession::end() {
    if (m_ssl != nullptr) {
        // The closing alert is sent only after a completed handshake; its result is not checked
        // and the peer's reply is not awaited.
        if (m_handshakeDone) SSL_shutdown(m_ssl);
        SSL_free(m_ssl);
        m_ssl = nullptr;
    }
    if (m_context != nullptr) {
        SSL_CTX_free(m_context);
        m_context = nullptr;
    }
    m_handshakeDone = false;
    ERR_clear_error();
}

}  // namespace vantrel
