#include "engine/http/service_answer.h"

#include <cstdlib>
#include <vector>

namespace vantrel {

namespace {

const char* const kBadInfo = "情報取得中にサーバが不正な応答を返しました";
const char* const kBadUpload = "アップロード中にサーバが不正な応答を返しました";

std::vector<std::string> splitAtCommas(std::string_view text) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        fields.emplace_back(text.substr(
            start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return fields;
}

// "NG," with nothing after the comma is still a refusal: an empty message
// would read as success.
std::string refusal(const std::string& message, const char* fallback) {
    return message.empty() ? fallback : message;
}

}  // namespace

std::string readInfoAnswer(std::string_view body, long& serverTime) {
    const std::vector<std::string> fields = splitAtCommas(body);
    if (fields[0] == "NG" && fields.size() > 1) return refusal(fields[1], kBadInfo);
    if (fields[0] == "OK" && fields.size() > 1) {
        // strtol, unlike atol, has a defined result for any digits.
        serverTime = std::strtol(fields[1].c_str(), nullptr, 10);
        return "";
    }
    return kBadInfo;
}

std::string readUploadAnswer(std::string_view body) {
    const std::vector<std::string> fields = splitAtCommas(body);
    if (fields[0] == "NG" && fields.size() > 1) return refusal(fields[1], kBadUpload);
    if (fields[0] != "OK") return kBadUpload;
    return "";
}

}  // namespace vantrel
