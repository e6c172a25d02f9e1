/*
 * Maps updater run codes to the result file's text, a prefix of a fixed digit string whose length
 * encodes the code, and to the exit status.
 */
#include "updater/result_file.h"

#include "file/atomic_write.h"

namespace vantrel {

std::string resultFileText(int code) {
    static const std::string digits = "12345678901234567890";
    int length = code + 10;
    // Codes below -10 give empty text; codes above 10 give all 20 characters.
    if (length < 0) length = 0;
    if (length > static_cast<int>(digits.size())) length = static_cast<int>(digits.size());
    return digits.substr(0, static_cast<size_t>(length));
}

bool writeResultFile(const std::string& path, int code) {
    return writeFileAtomically(path, resultFileText(code));
}

int exitStatusOf(int code) {
    return code & 0xff;
}

}  // namespace vantrel
