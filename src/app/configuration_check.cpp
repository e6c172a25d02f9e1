// Names the mistakes of a system.ini that the reader otherwise passes over in
// silence: a section whose name differs from "WINDOWS" only in letter case,
// unknown keys, values that are not numbers where a number is expected, and
// an unknown character set. Each gets one level-1 message with its line; the
// settings themselves are read as before.
#include <cctype>
#include <string>
#include <string_view>

#include "app/configuration.h"
#include "base/ini.h"
#include "base/text_encoding.h"
#include "debug/log.h"

namespace vantrel {

namespace {
const char* const kFile = "system.ini";
const char* const kSection = "WINDOWS";

bool equalIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// An optional sign and at least one digit, with spaces around.
bool isNumber(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    size_t digits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
    while (i < text.size() && text[i] == ' ') ++i;
    return digits > 0 && i == text.size();
}

const ConfigurationEntry* findEntry(std::string_view key, bool ignoreCase) {
    size_t count = 0;
    const ConfigurationEntry* table = configurationTable(&count);
    for (size_t i = 0; i < count; ++i)
        if (ignoreCase ? equalIgnoringCase(key, table[i].iniKey) : key == table[i].iniKey)
            return &table[i];
    return nullptr;
}
}  // namespace

void reportConfigurationMistakes(const CIni& ini) {
    // Keys and values are shown in UTF-8 whether the file is UTF-8 or Shift_JIS.
    auto shown = [](const std::string& text) { return displayName(text); };
    for (const auto& [name, keys] : ini.sections()) {
        if (name == kSection || name.empty()) continue;
        if (equalIgnoringCase(name, kSection))
            log(1,
                "%s(%d): セクション名 [%s] は [WINDOWS] と大文字・小文字が違うため読まれません。",
                kFile, ini.sectionLine(name), shown(name).c_str());
    }
    auto section = ini.sections().find(kSection);
    if (section == ini.sections().end()) return;
    for (const auto& [key, value] : section->second) {
        const int line = ini.keyLine(kSection, key);
        const ConfigurationEntry* entry = findEntry(key, false);
        if (!entry) {
            if (const ConfigurationEntry* near = findEntry(key, true))
                log(1, "%s(%d): キー %s は %s と大文字・小文字が違うため読まれません。", kFile,
                    line, shown(key).c_str(), near->iniKey);
            else
                log(1, "%s(%d): [WINDOWS] の未知のキー %s は読まれません。", kFile, line,
                    shown(key).c_str());
            continue;
        }
        if (value.empty()) continue;
        if (entry->type != ConfigurationEntry::Type::String && !isNumber(value)) {
            log(1, "%s(%d): %s の値「%s」は数値ではありません。数値として %d と読みます。", kFile,
                line, entry->iniKey, shown(value).c_str(), decimalValue(value));
        } else if (std::string_view(entry->iniKey) == "CHARSET" &&
                   !equalIgnoringCase(value, "Shift_JIS") && !equalIgnoringCase(value, "UTF-8")) {
            log(1,
                "%s(%d): CHARSET の値「%s」は使えません。Shift_JIS か UTF-8 を指定してください。"
                "Shift_JIS として読みます。",
                kFile, line, shown(value).c_str());
        }
    }
}

}  // namespace vantrel
