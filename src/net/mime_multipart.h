#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "file/binary_stream.h"

namespace vantrel {

// One part of a multipart/form-data body: its header line, and a text body or,
// when `binary` is not empty, that binary body instead.
class CMimeMultiPart {
  public:
    std::string header;
    std::string text;
    std::vector<uint8_t> binary;
};

// Writes `parts` to `stream` as a multipart body delimited by "--" and the
// current time in seconds since 1970, and returns that boundary (without the
// dashes) for the "multipart/form-data; boundary=" content type.
std::string buildMultipart(CBinaryStream& stream, const std::vector<CMimeMultiPart>& parts);
// The same with a given boundary number.
std::string buildMultipart(CBinaryStream& stream, const std::vector<CMimeMultiPart>& parts,
                           int64_t seconds);

}  // namespace vantrel
