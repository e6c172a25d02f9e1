/*
 * Builds six thousand scenario texts from a fixed seed, each mixing random bytes with marker
 * fragments and closing on one of several endings, and parses each one. Runs alternate between
 * having tag settings and having none, and they cycle through three character set values. Each run
 * must finish, and every resulting block must report a line no lower than 1 and no higher than one
 * past the line count. The work runs on its own thread so that a hang shows up as a failure.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <random>
#include <string>

#include "base/charset.h"
#include "base/ini.h"
#include "script/vantrel_parser.h"

namespace vantrel {
namespace {

// Pieces that steer the generator into the parser's interesting corners.
const char* const kPieces[] = {
    "[",
    "]",
    "@",
    "*",
    "\\",
    "\"",
    "=",
    ";",
    "//",
    "/*",
    "*/",
    "\n",
    "\r\n",
    "\t",
    " ",
    "a",
    "bg ",
    "&",
    ",",
    "[lua]",
    "[/lua]",
    "[&linetag allow=1 prefix=#]",
    "#",
    "[&autoinsert target=linehead command=\"[x]\"]",
    "[&autoinsert target=lineend command=@]",
    "[&autoinsert target=blankline command=\"a\\n\"]",
    "[&scpsupport mode=add command=r]",
    "[&scpsupport mode=add char=\x81\x76 command=@]",
    "\x81\x76",
    "\x83\x5C",
    "\xE3\x82",
    "[t a=\"",
    "[t a=1 b",
    "*label\n",
    "[&unknown]",
};
// Appended after the random body, so most inputs end in the middle of a construct; the empty entry
// leaves the body as it stands.
const char* const kEndings[] = {"", "[t a=\"open", "/* open", "[t a=1", "\\", "[lua]x", "\xE3"};

std::string generate(std::mt19937& rng) {
    std::uniform_int_distribution<int> length(0, 120);
    std::uniform_int_distribution<int> kind(0, 3);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<size_t> piece(0, std::size(kPieces) - 1);
    std::uniform_int_distribution<size_t> ending(0, std::size(kEndings) - 1);
    std::string text;
    // The drawn length counts steps, not bytes: each step adds one raw byte when kind is 0 (one
    // chance in four) and otherwise adds a whole piece, so a text can be far longer than 120
    // bytes.
    for (int n = length(rng); n > 0; --n) {
        if (kind(rng) == 0)
            text += static_cast<char>(byte(rng));  // any byte, NUL included
        else
            text += kPieces[piece(rng)];
    }
    text += kEndings[ending(rng)];
    return text;
}

// Parses thousands of generated inputs under every character set. Every run
// must end, and every block must carry a line of the text.
void fuzz() {
    // A fixed seed makes every run produce the same inputs, so the index streamed with a failed
    // assertion points back to the input that caused it.
    std::mt19937 rng(20240611);
    const char ini[] = "[bg]\n0=file\n[a]\n0=x\n1=y\n";
    auto tagIni = std::make_shared<CIni>(kShiftJis);
    tagIni->parse(ini, sizeof ini - 1);
    for (int i = 0; i < 6000; ++i) {
        std::string text = generate(rng);
        // With i % 3 and i % 2 both cycling, every six iterations cover each of the six pairings
        // of character set value and tag settings present or absent.
        int charset = i % 3;
        CVantrelParser parser(i % 2 ? std::shared_ptr<const CIni>(tagIni) : nullptr);
        parser.setText(text.c_str(), charset);
        parser.parse();
        // Inserted commands hold no newlines of the text, so lines stay in range.
        int lines = 1;
        // Counting stops at the first NUL because setText receives a C string; for "a\nb\0\n" the
        // count is 2.
        for (char c : text) {
            if (c == '\0') break;
            lines += c == '\n';
        }
        for (const CScriptBlock& block : parser.blocks()) {
            ASSERT_GE(block.line(), 1) << i;
            ASSERT_LE(block.line(), lines + 1) << i;
        }
    }
}

TEST(ParserFuzzTest, GeneratedInputsNeverCrashOrHang) {
    // A separate thread lets the main thread give up after the time limit instead of waiting
    // forever.
    auto done = std::async(std::launch::async, fuzz);
    if (done.wait_for(std::chrono::seconds(120)) != std::future_status::ready) {
        ADD_FAILURE() << "the parser did not finish: it hangs on some input";
        // Exits the process at once, because destroying or waiting on a future from std::async
        // would block on the hung worker.
        std::_Exit(1);
    }
    done.get();
}

}  // namespace
}  // namespace vantrel
