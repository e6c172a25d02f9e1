/*
 * Checks that buildMultipart writes each part as a boundary line, its header, a blank line and its
 * content, closes with a final boundary line, and returns the boundary it used: the given number,
 * or a time-based number above 1600000000 when none is passed.
 */
#include <gtest/gtest.h>

#include "net/mime_multipart.h"

namespace vantrel {
namespace {

TEST(Multipart, WritesPartsBetweenTimeBoundaries) {
    std::vector<CMimeMultiPart> parts(2);
    parts[0].header = "Content-Disposition: form-data; name=\"a\"";
    parts[0].text = "text";
    parts[1].header = "Content-Disposition: form-data; name=\"f\"; filename=\"s.dat\"";
    parts[1].text = "ignored";
    // This part has binary bytes, so its text is not written; the five bytes go out as they are,
    // including the zero and the CR LF inside them.
    parts[1].binary = {0, 1, '\r', '\n', 0xff};
    CBinaryStream stream;
    EXPECT_EQ(buildMultipart(stream, parts, 1700000000), "1700000000");
    const CBinaryStream::CMemoryInfo* block = stream.flatten();
    ASSERT_NE(block, nullptr);
    std::string bytes(reinterpret_cast<const char*>(block->data), block->length);
    EXPECT_EQ(bytes, std::string("--1700000000\r\n"
                                 "Content-Disposition: form-data; name=\"a\"\r\n\r\n"
                                 "text\r\n"
                                 "--1700000000\r\n"
                                 "Content-Disposition: form-data; name=\"f\"; "
                                 "filename=\"s.dat\"\r\n\r\n") +
                         std::string("\0\1\r\n\xff", 5) + "\r\n--1700000000--\r\n");
}

TEST(Multipart, UsesTheCurrentTimeAsBoundary) {
    CBinaryStream stream;
    std::string boundary = buildMultipart(stream, {});
    // The boundary is only checked to parse as a number past this bound, so the test does not
    // depend on the exact clock value.
    EXPECT_GT(std::stoll(boundary), 1600000000);
    const CBinaryStream::CMemoryInfo* block = stream.flatten();
    ASSERT_NE(block, nullptr);
    // With an empty part list only the closing boundary line is written.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(block->data), block->length),
              "--" + boundary + "--\r\n");
}

}  // namespace
}  // namespace vantrel
