// The `var` tag: dispatch, and its functions on variables, strings and
// character sets.
#include "engine/tags/var_tag.h"

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string_view>

#include "base/text_encoding.h"
#include "engine/vantrel.h"
#include "script/explode.h"
#include "variable/digests.h"
#include "variable/text_codecs.h"

namespace vantrel {

namespace {
// Reported by substr when the position or length is negative, or when the two together run past
// the end of the source.
const char* const kSubstrOutOfRange =
    "positionパラメータとlengthパラメータの合計が、sourceパラメータの長さを超えています。";
// Reported by convertEncoding when `from` or `to` is absent or empty; the check on both comes
// before either name is looked up.
const char* const kEncodingMissing =
    "[var system=\"convert_encoding\"] "
    "変換元文字コード(from)または変換先文字コード(to)の指定がありません。";
// Reported when `to` names no known encoding, and also when `to` is the same text as `from`.
const char* const kUnknownTarget =
    "[var system=\"convert_encoding\"] 変換先文字コード(to)に未知の文字コードが指定されています。";
const char* const kUnknownSource =
    "[var system=\"convert_encoding\"] "
    "変換元文字コード(from)に未知の文字コードが指定されています。";
}  // namespace

// In the order in which `system` is compared with them.
const CVarTag::CEntry CVarTag::kFunctions[] = {
    {"var_exist", &CVarTag::varExist},
    {"delete", &CVarTag::erase},
    {"array", &CVarTag::array},
    {"random", &CVarTag::random},
    {"length", &CVarTag::length},
    {"find", &CVarTag::find},
    {"substr", &CVarTag::substr},
    {"implode", &CVarTag::implode},
    {"explode", &CVarTag::explode},
    {"convert_encoding", &CVarTag::convertEncoding},
    {"to_utf8", &CVarTag::toUtf8},
    {"to_sjis", &CVarTag::toSjis},
    {"character_reference_to_utf8", &CVarTag::characterReferenceToUtf8},
    {"url_encode", &CVarTag::urlEncode},
    {"url_decode", &CVarTag::urlDecode},
    {"base64_encode", &CVarTag::base64Encode},
    {"hmac_sha1_base64", &CVarTag::hmacSha1Base64},
    {"date", &CVarTag::date},
    {"unixtime", &CVarTag::unixTime},
    {"os", &CVarTag::os},
    {"screen_width", &CVarTag::screenWidth},
    {"screen_height", &CVarTag::screenHeight},
    {"fullscreen", &CVarTag::fullScreen},
    {"get_message_layer_width", &CVarTag::messageLayerWidth},
    {"get_message_layer_height", &CVarTag::messageLayerHeight},
    {"get_message_tags", &CVarTag::messageTags},
    {"get_backlog_size", &CVarTag::backlogSize},
    {"get_backlog_tags", &CVarTag::backlogTags},
    {"get_layer_info", &CVarTag::layerInfo},
    {"get_sound_info", &CVarTag::soundInfo},
    {"file_exist", &CVarTag::fileExist},
    {"file_update_time", &CVarTag::fileUpdateTime},
    {"file_crc", &CVarTag::fileCrc},
    {"get_font", &CVarTag::font},
};

// The replay flag is ignored, so a replayed `var` runs exactly as a fresh one does.
void CVantrel::tagVar(CScriptBlock& block, bool) {
    CVarTag(*this, block).run();
}

// The block is held by reference, so a CVarTag must not outlive the block it was built from;
// `name` is copied once here.
CVarTag::CVarTag(CVantrel& engine, const CScriptBlock& block)
    : m_engine(engine),
      m_variables(engine.variables()),
      m_block(block),
      m_name(block.get("name")) {}

void CVarTag::run() {
    // `data` takes precedence: a tag with both `data` and `system` only stores the data text.
    if (m_block.has("data")) {
        m_variables.setString(m_name, m_block.get("data"));
        return;
    }
    if (!m_block.has("system")) return;
    const std::string_view system = m_block.get("system");
    // A linear search for the first entry whose name equals `system`; a name missing from the
    // table falls through and the tag does nothing.
    for (const CEntry& entry : kFunctions) {
        if (system == entry.name) {
            (this->*entry.function)();
            return;
        }
    }
}

// The fallback is used only when the key is absent; a key present with an empty value gives "".
std::string CVarTag::text(std::string_view key, std::string_view fallback) const {
    return std::string(m_block.has(key) ? m_block.get(key) : fallback);
}

int CVarTag::number(std::string_view key) const {
    return m_block.getInt(key);
}

// Any value other than "0", even an empty one, turns the flag on.
bool CVarTag::flag(std::string_view key) const {
    return m_block.has(key) && m_block.get(key) != "0";
}

// For example, name "list" with suffix ".size" gives "list.size".
std::string CVarTag::target(std::string_view suffix) const {
    std::string name = m_name;
    name += suffix;
    return name;
}

// Elements are written first and the count last; an empty list writes only name.size = 0.
void CVarTag::storeArray(const std::vector<std::string>& items) {
    for (size_t i = 0; i < items.size(); ++i)
        m_variables.setString(target("." + std::to_string(i)), items[i]);
    m_variables.setNumber(target(".size"), static_cast<int32_t>(items.size()));
}

void CVarTag::error(const char* message) const {
    m_engine.scenarioError(m_block, message);
}

int CVarTag::charset() const {
    return m_engine.scenarioCharset();
}

void CVarTag::varExist() {
    const std::string name = text("target");
    bool exists;
    if (flag("local")) {
        // With `local` set, only the innermost local frame is searched, and with no frame at all
        // the result is 0.
        CVantrelVariables* frame = m_variables.topLocalFrame();
        exists = frame && frame->findVariable(name);
    } else {
        exists = m_variables.findVariable(name) != nullptr;
    }
    m_variables.setNumber(m_name, exists ? 1 : 0);
}

void CVarTag::erase() {
    m_variables.eraseVariable(m_name);
}

void CVarTag::array() {
    // Only the count is set; elements already stored under the name are not touched.
    m_variables.setNumber(target(".size"), 0);
}

void CVarTag::random() {
    const int r = m_engine.nextRandom();
    if (!m_block.has("min") && !m_block.has("max")) {
        m_variables.setNumber(m_name, r);
        return;
    }
    // Bounds given the wrong way round are swapped, so the result always
    // lies between them (and an empty range cannot divide by zero).
    int64_t low = number("min"), high = number("max");
    if (high < low) std::swap(low, high);
    m_variables.setNumber(m_name, static_cast<int32_t>(r % (high - low + 1) + low));
}

void CVarTag::length() {
    // The length is counted in bytes of the source, not in characters.
    m_variables.setNumber(m_name, static_cast<int32_t>(m_block.get("source").size()));
}

void CVarTag::find() {
    // The result is a byte offset, or -1 when `string` does not occur; an empty `string` is found
    // at 0.
    const size_t at = m_block.get("source").find(m_block.get("string"));
    m_variables.setNumber(m_name, at == std::string_view::npos ? -1 : static_cast<int32_t>(at));
}

void CVarTag::substr() {
    const std::string_view source = m_block.get("source");
    // 64-bit values keep position + length from overflowing. For example, with source "abcdef",
    // position 4 and length 3, the sum 7 exceeds 6, so the error is reported.
    const int64_t position = number("position"), length = number("length");
    // A negative position or length is outside the source as well.
    if (position < 0 || length < 0 || position + length > static_cast<int64_t>(source.size())) {
        error(kSubstrOutOfRange);
        return;
    }
    m_variables.setString(
        m_name, source.substr(static_cast<size_t>(position), static_cast<size_t>(length)));
}

void CVarTag::implode() {
    if (!m_block.has("source")) return;
    const std::string source(m_block.get("source"));
    const std::string delimiter = text("delimiter", ",");
    // An absent size reads through getNumber, and any index at or above it is left out.
    const int32_t count = m_variables.getNumber(source + ".size");
    // Only the elements that exist are walked, in index order: the size is
    // whatever the script says and may be far larger than the array.
    std::set<int32_t> indices;
    const std::string prefix = source + ".";
    // For example, with a.size=3 and only a.0 and a.2 set, indices holds {0, 2} and the result is
    // "x,z": missing elements add no empty fields.
    auto collect = [&](const CVariables::Table& table) {
        for (const auto& entry : table) {
            const std::string& name = entry.first;
            // The name must be strictly longer than the prefix, so a variable named "a." itself is
            // never taken as an element.
            if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
                continue;
            const std::string_view digits = std::string_view(name).substr(prefix.size());
            int32_t index = 0;
            const auto [end, error] =
                std::from_chars(digits.data(), digits.data() + digits.size(), index);
            // Only the canonical decimal form names an element ("1", not "01").
            if (error != std::errc() || end != digits.data() + digits.size() || index < 0 ||
                index >= count || std::to_string(index) != digits)
                continue;
            indices.insert(index);
        }
    };
    collect(m_variables.variables());
    // Elements from the innermost local frame join the global ones; the set keeps an index that
    // appears in both from being joined twice.
    if (CVantrelVariables* frame = m_variables.topLocalFrame()) collect(frame->variables());
    std::string joined;
    bool first = true;
    for (const int32_t index : indices) {
        if (!first) joined += delimiter;
        first = false;
        joined += m_variables.getString(prefix + std::to_string(index));
    }
    m_variables.setString(m_name, joined);
}

void CVarTag::explode() {
    if (!m_block.has("source")) return;
    // The delimiter defaults to "," and the escape to a backslash; the scenario's character set is
    // passed along so that multibyte text can be split.
    storeArray(vantrel::explode(m_block.get("source"), text("delimiter", ","), text("escape", "\\"),
                                charset()));
}

void CVarTag::convertEncoding() {
    const std::string from = text("from"), to = text("to");
    if (from.empty() || to.empty()) {
        error(kEncodingMissing);
        return;
    }
    // Both names are mapped through scenarioEncodingName, and a null result means the name is
    // unknown; the source is checked before the target.
    const char* fromName = scenarioEncodingName(from);
    if (!fromName) {
        error(kUnknownSource);
        return;
    }
    const char* toName = scenarioEncodingName(to);
    if (!toName || to == from) {
        error(kUnknownTarget);
        return;
    }
    m_variables.setString(m_name,
                          convertEncodingSkippingErrors(toName, fromName, m_block.get("source")));
}

void CVarTag::toUtf8() {
    // The conversion always runs from CP932 to UTF-8, whatever the scenario's own character set
    // is.
    m_variables.setString(m_name,
                          convertEncodingSkippingErrors("UTF-8", "CP932", m_block.get("source")));
}

void CVarTag::toSjis() {
    // The reverse of to_utf8: it always runs from UTF-8 to CP932.
    m_variables.setString(m_name,
                          convertEncodingSkippingErrors("CP932", "UTF-8", m_block.get("source")));
}

void CVarTag::characterReferenceToUtf8() {
    m_variables.setString(m_name, vantrel::characterReferenceToUtf8(m_block.get("source")));
}

void CVarTag::urlEncode() {
    m_variables.setString(m_name, vantrel::urlEncode(m_block.get("source")));
}

void CVarTag::urlDecode() {
    m_variables.setString(m_name, vantrel::urlDecode(m_block.get("source")));
}

void CVarTag::base64Encode() {
    m_variables.setString(m_name, vantrel::base64Encode(m_block.get("source")));
}

void CVarTag::hmacSha1Base64() {
    // Both `message` and `key` are passed as their raw bytes, with no change of encoding.
    m_variables.setString(m_name,
                          vantrel::hmacSha1Base64(m_block.get("message"), m_block.get("key")));
}

}  // namespace vantrel
