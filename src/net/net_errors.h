#pragma once

namespace vantrel {

// Numbers reported by `CClientSocket::errorCode()` after a failed call. Users
// report them in their own words; the socket layer writes no message text.
namespace net_error {
// Connecting and sending (flush).
constexpr int kHostNotFound = 111;
constexpr int kSocketCreate = 149;
constexpr int kConnectTimeout = 174;
constexpr int kConnectFailed = 200;
constexpr int kSendTimeout = 221;
constexpr int kSendStalled = 239;
constexpr int kSelectFailed = 268;
constexpr int kConnectionError = 289;
constexpr int kSendFailed = 317;
// Receiving.
constexpr int kNotConnected = 358;
constexpr int kReceiveTimeout = 374;
constexpr int kWouldBlock = 412;  // not a failure: nothing arrived yet
constexpr int kReceiveFailed = 423;
// Reading the response.
constexpr int kClosedEarly = 160;
constexpr int kBadStatusLine = 231;
constexpr int kEmptyHeaderName = 251;
constexpr int kHeaderLineEnd = 265;
constexpr int kUnknownTransferEncoding = 319;
constexpr int kNoBodyLength = 328;
constexpr int kStoreCreateKnownLength = 349;
constexpr int kStoreWriteKnownLength = 364;
constexpr int kStoreCreateChunked = 442;
constexpr int kStoreWriteChunked = 456;
constexpr int kDownloadFileMissing = 500;
// Limits on what a server can make the client hold.
constexpr int kHeaderLineTooLong = 510;  // one header line over 100 KB
constexpr int kHeaderTooLarge = 511;     // the whole header over 300 KB
constexpr int kChunkSizeTooLong = 512;   // chunk-size line over 16 hex digits
constexpr int kTooManyRedirects = 513;   // more than 10 redirects in a row
constexpr int kBodyTooLarge = 514;       // body over the caller's limit
constexpr int kBadChunkFormat = 515;     // chunk-size line without digits, data without CR LF
// Secure connections.
constexpr int kTlsSetup = 520;          // TLS context or CA file could not be set up
constexpr int kTlsHandshake = 521;      // handshake failed for another reason
constexpr int kTlsUntrusted = 522;      // certificate chain not trusted
constexpr int kTlsHostMismatch = 523;   // certificate does not name the host
constexpr int kRedirectInsecure = 530;  // redirect from https to http refused
constexpr int kRedirectScheme = 531;    // redirect to a scheme other than http or https
}  // namespace net_error

}  // namespace vantrel
