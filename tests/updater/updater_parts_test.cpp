// The updater's pieces: list lines, host values, command words, digests and
// the digest cache's bytes.
#include <gtest/gtest.h>

#include <optional>

#include "updater/digest_cache.h"
#include "updater/file_digest.h"
#include "updater/process_start.h"
#include "updater/update_list.h"
#include "updater/updater.h"
#include "updater/updater_arguments.h"
#include "updater/updater_dialogs.h"
#include "updater_fixture.h"

namespace vantrel {
namespace {

TEST(UpdaterParts, ListLines) {
    // Only lines with exactly one comma are kept: "b,c,d", "nocomma" and the blank line are
    // dropped. A line with an empty name is kept, and so is a last line with no newline.
    std::vector<CListEntry> entries =
        parseUpdateList("a.txt,d1\nb,c,d\nnocomma\n\nsub/c.png,d2\r\n,d3\nlast,d4");
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].name, "a.txt");
    EXPECT_EQ(entries[0].digest, "d1");
    // entries[1] comes from "sub/c.png,d2\r".
    EXPECT_EQ(entries[1].digest, "d2\r");  // a CR stays part of the digest
    EXPECT_EQ(entries[2].name, "");
    EXPECT_EQ(entries[3].name, "last");
    EXPECT_EQ(entries[3].digest, "d4");
}

TEST(UpdaterParts, ServerAddresses) {
    struct Case {
        const char* text;
        std::optional<CServerAddress> expected;
    } cases[] = {
        {"example.com", CServerAddress{"example.com", 80, false}},
        {"example.com:8080", CServerAddress{"example.com", 8080, false}},
        {"http://example.com/", CServerAddress{"example.com", 80, false}},
        {"https://example.com", CServerAddress{"example.com", 443, true}},
        {"HTTPS://example.com:8443", CServerAddress{"example.com", 8443, true}},
        {"[::1]:81", CServerAddress{"::1", 81, false}},
        {"", std::nullopt},
        {"host:", std::nullopt},
        {"host:0", std::nullopt},
        {"host:65536", std::nullopt},
        {"host:8x", std::nullopt},
        {"https://", std::nullopt},
        {"host/path", std::nullopt},
    };
    // The cases cover default ports 80 and 443, a scheme in any case, and IPv6 brackets that are
    // stripped. They reject an empty text, an empty, zero, out-of-range or non-numeric port, a
    // scheme with no host, and a path after the host.
    for (const auto& c : cases) {
        std::optional<CServerAddress> got = parseServerAddress(c.text);
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.text;
        if (!got) continue;
        EXPECT_EQ(got->host, c.expected->host) << c.text;
        EXPECT_EQ(got->port, c.expected->port) << c.text;
        EXPECT_EQ(got->tls, c.expected->tls) << c.text;
    }
}

TEST(UpdaterParts, CommandWordsSplitLikeAShell) {
    using Words = std::vector<std::string>;
    struct Case {
        const char* line;
        std::optional<Words> expected;
    } cases[] = {
        {"game", Words{"game"}},
        {"  ./game  -a\tb ", Words{"./game", "-a", "b"}},
        {R"(./game 'a b' "c d")", Words{"./game", "a b", "c d"}},
        {R"(x 'it"s' "it's" a\ b)", Words{"x", R"(it"s)", "it's", "a b"}},
        {R"(x "\"q\" \$HOME \n" '\n')", Words{"x", R"("q" $HOME \n)", R"(\n)"}},
        {R"(x ''  "" a""b)", Words{"x", "", "", "ab"}},
        {"x $HOME `id` ; rm", Words{"x", "$HOME", "`id`", ";", "rm"}},
        {"", Words{}},
        {"x 'open", std::nullopt},
        {"x \"open", std::nullopt},
    };
    // Unterminated quotes give nullopt. Single quotes keep everything literally. Inside double
    // quotes a backslash escapes `"` and `$` but "\n" stays as written. Adjacent quoted parts join
    // into one word, and $, backticks and ; are plain characters.
    for (const auto& c : cases) EXPECT_EQ(splitCommandWords(c.line), c.expected) << c.line;
}

TEST(UpdaterParts, DigestsReadInBlocks) {
    test::TempDir dir;
    // Known digests, and a file that spans several read blocks.
    EXPECT_EQ(digestOfFile(dir.write("abc", "abc").string()),
              "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(digestOfFile(dir.write("empty", "").string()),
              "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    // 2 * kDigestBlock + 17 bytes fill two whole blocks and part of a third, with byte values that
    // vary by position.
    std::string big(2 * kDigestBlock + 17, '\0');
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 31 + (i >> 12));
    EXPECT_EQ(digestOfFile(dir.write("big", big).string()), test::sha1Hex(big));
    // A missing file yields nullopt, not a digest.
    EXPECT_EQ(digestOfFile(dir.str() + "/none"), std::nullopt);
}

TEST(UpdaterParts, DigestCacheBytes) {
    // entries() returns the map itself, so it can be filled directly.
    CDigestCache cache;
    cache.entries()["b"] = "22";
    cache.entries()["a"] = "1";
    // Empty index, entry count, then the entries in ascending name order.
    const std::string expected(
        "\0\0\0\0"
        "\2\0\0\0"
        "\1\0\0\0a\1\0\0\0"
        "1"
        "\1\0\0\0b\2\0\0\0"
        "22",
        29);
    // Each count and length is four bytes, least significant first, and each name and digest is
    // prefixed by its length: 4 + 4 + (4+1+4+1) + (4+1+4+2) = 29. The length is passed explicitly
    // because the text holds NUL bytes.
    EXPECT_EQ(cache.encode(), expected);
    CDigestCache read;
    ASSERT_TRUE(read.decode(expected));
    EXPECT_EQ(read.entries(), cache.entries());
    // Damaged bytes leave the entries as they were.
    for (size_t cut = 0; cut < expected.size(); ++cut) {
        EXPECT_FALSE(read.decode(expected.substr(0, cut))) << cut;
    }
    EXPECT_EQ(read.entries(), cache.entries());
}

TEST(UpdaterParts, RequestNamesAreEncoded) {
    // Letters, digits, "-_.~" and "/" pass through; each other byte becomes % and two uppercase
    // hex digits.
    EXPECT_EQ(encodeRequestName("dir/a-b_c.~txt"), "dir/a-b_c.~txt");
    EXPECT_EQ(encodeRequestName("a b%#?\\"), "a%20b%25%23%3F%5C");
    // Each byte of a multi-byte UTF-8 character is encoded on its own.
    EXPECT_EQ(encodeRequestName("\xe7\x94\xbb.png"), "%E7%94%BB.png");
}

TEST(UpdaterParts, TerminalAnswers) {
    // Answers are trimmed and compared without regard to case, and the Japanese yes counts; "yess"
    // fails, so the whole word must match.
    for (const char* yes : {"y", "Y", "yes", " YES\r", "はい"})
        EXPECT_TRUE(isYesAnswer(yes)) << yes;
    for (const char* no : {"", "n", "no", "yess", "maybe"}) EXPECT_FALSE(isYesAnswer(no)) << no;
    // Input that is not a terminal answers No without reading.
    std::FILE* in = std::tmpfile();
    std::fputs("y\n", in);
    std::rewind(in);
    std::FILE* out = std::tmpfile();
    CTerminalDialogs dialogs(in, out);
    EXPECT_FALSE(dialogs.askYesNo("Updater", "question"));
    std::fclose(in);
    std::fclose(out);
}

}  // namespace
}  // namespace vantrel
