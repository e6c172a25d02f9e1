#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vantrel {

// Keys shorter than this give no signature.
constexpr size_t kMinimumHmacKeyLength = 20;

// HMAC-SHA-1 of `message` under `key`, Base64-encoded; "" when the key is
// shorter than kMinimumHmacKeyLength bytes.
std::string hmacSha1Base64(std::string_view message, std::string_view key);

// The CRC-32 (the zlib and PNG one) of the whole file at `path`, read in
// pieces of 1 MiB. True when the file cannot be opened or read.
bool fileCrc32(const std::string& path, uint32_t& crc);

// `crc` in hexadecimal without leading zeros; `zerox` puts "0x" in front,
// `caps` uses upper-case digits.
std::string formatCrc(uint32_t crc, bool zerox, bool caps);

}  // namespace vantrel
