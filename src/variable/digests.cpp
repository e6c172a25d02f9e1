/*
 * Message signing and file checksums built on OpenSSL and zlib: hmacSha1Base64 signs with
 * HMAC-SHA-1 and passes the raw digest to base64Encode, fileCrc32 streams a file through zlib's
 * crc32, and formatCrc turns that value into hex text.
 */
#include "variable/digests.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <zlib.h>

#include <cstdio>
#include <memory>

#include "variable/text_codecs.h"

namespace vantrel {

namespace {
constexpr size_t kCrcPiece = 1048576;
}

std::string hmacSha1Base64(std::string_view message, std::string_view key) {
    // A key that is too short gives "" before OpenSSL is called, and a failing HMAC call also
    // gives "".
    if (key.size() < kMinimumHmacKeyLength) return std::string();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()),
              reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest,
              &length))
        return std::string();
    return base64Encode(std::string_view(reinterpret_cast<const char*>(digest), length));
}

bool fileCrc32(const std::string& path, uint32_t& crc) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                         std::fclose);
    // Failure is reported as true, and `crc` is left untouched on every failure path.
    if (!file) return true;
    std::unique_ptr<unsigned char[]> piece(new unsigned char[kCrcPiece]);
    uLong value = crc32(0L, Z_NULL, 0);
    for (;;) {
        const size_t n = std::fread(piece.get(), 1, kCrcPiece, file.get());
        value = crc32(value, piece.get(), static_cast<uInt>(n));
        // A short read ends the loop. For a size that is an exact multiple of the piece, one more
        // read of 0 bytes follows, and crc32 leaves the value unchanged for it.
        if (n < kCrcPiece) break;
    }
    if (std::ferror(file.get())) return true;
    crc = static_cast<uint32_t>(value);
    return false;
}

std::string formatCrc(uint32_t crc, bool zerox, bool caps) {
    char text[16];
    std::snprintf(text, sizeof text, caps ? "%s%X" : "%s%x", zerox ? "0x" : "",
                  static_cast<unsigned>(crc));
    return text;
}

}  // namespace vantrel
