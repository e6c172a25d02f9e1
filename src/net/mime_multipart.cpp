/*
 * Writes multipart bodies: each part is a "--" boundary line, its header, a blank line, its body
 * and CR LF, and the body ends with the boundary line followed by "--".
 */
#include "net/mime_multipart.h"

#include <ctime>

namespace vantrel {

std::string buildMultipart(CBinaryStream& stream, const std::vector<CMimeMultiPart>& parts) {
    // The boundary is the current time in seconds.
    return buildMultipart(stream, parts, static_cast<int64_t>(std::time(nullptr)));
}

std::string buildMultipart(CBinaryStream& stream, const std::vector<CMimeMultiPart>& parts,
                           int64_t seconds) {
    // For example, 12345 gives the boundary "12345", part lines "--12345" and the closing line
    // "--12345--".
    const std::string boundary = std::to_string(seconds);
    const std::string line = "--" + boundary;
    auto put = [&stream](const std::string& text) { stream.write(text.data(), text.size()); };
    for (const CMimeMultiPart& part : parts) {
        put(line);
        put("\r\n");
        put(part.header);
        put("\r\n\r\n");
        // A non-empty binary body wins; the text body is written only when `binary` is empty.
        if (!part.binary.empty()) {
            stream.write(part.binary.data(), part.binary.size());
        } else {
            put(part.text);
        }
        put("\r\n");
    }
    put(line + "--\r\n");
    return boundary;
}

}  // namespace vantrel
