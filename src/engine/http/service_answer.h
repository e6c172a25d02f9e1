#pragma once

#include <string>
#include <string_view>

namespace vantrel {

// The save-data service's answers: comma-separated fields, "OK" or "NG"
// first.

// The answer to an info request: "" with `serverTime` set from "OK,SECONDS",
// else the message for the script ("NG,MESSAGE" gives MESSAGE).
std::string readInfoAnswer(std::string_view body, long& serverTime);
// The answer to an upload: "" for "OK...", MESSAGE for "NG,MESSAGE", else the
// message for a bad answer.
std::string readUploadAnswer(std::string_view body);

}  // namespace vantrel
