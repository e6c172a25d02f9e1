// Fuzz target for the save-data service's answers read by unison: the same
// bytes as an answer to an info request and to an upload. Checks that an
// answer is either accepted or turned into a message, never both.
#include "engine/http/service_answer.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    long serverTime = -1;
    const std::string info = vantrel::readInfoAnswer(body, serverTime);
    if (info.empty() && body.substr(0, 3) != "OK,") std::abort();
    if (!info.empty() && serverTime != -1) std::abort();
    const std::string upload = vantrel::readUploadAnswer(body);
    if (upload.empty() && body.substr(0, 2) != "OK") std::abort();
    return 0;
}
