// The expression evaluator. Input: one byte choosing the character set and
// whether the text goes through parameter expansion ("$" prefixes), then the
// expression text.
#include <cstdint>
#include <string>

#include "support/fuzz_support.h"
#include "variable/compute.h"

using namespace vantrel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    CCompute compute;
    compute.setCharacterSet(data[0] % 3);
    compute.addQuoteCharacter('"');
    compute.addQuoteCharacter('\'');
    compute.findOrCreate("a")->setString("text");
    compute.findOrCreate("n")->setNumber(42);
    const std::string_view text = fuzz::asText(data + 1, size - 1);
    if (data[0] & 0x80)
        compute.expandParameter(text);
    else
        compute.compute(text);
    return 0;
}
