/*
 * Stores a block as one string of packed entries, each being a length in 7-bit groups, its bytes
 * and a NUL. The name entry always comes first, because every constructor writes it, so
 * paramsOffset can skip one entry to reach the parameters. The parameters follow as key/value
 * pairs in rising key order. find walks them and stops at the first key that is not smaller than
 * the one asked for. get, set and erase work from the offset find returns, and set inserts there
 * to keep the order. The iterator reads pairs straight from the string.
 */
#include "script/script_block.h"

#include <climits>
#include <cstdlib>

namespace vantrel {
namespace {

void appendPacked(std::string& out, std::string_view text) {
    size_t n = text.size();
    do {
        // The low seven bits come first, and the high bit is set while more groups follow: length
        // 300 gives the bytes 0xAC, 0x02.
        unsigned char byte = n & 0x7F;
        n >>= 7;
        if (n) byte |= 0x80;
        out += static_cast<char>(byte);
    } while (n);
    out.append(text.data(), text.size());
    out += '\0';
}

size_t packedSize(std::string_view text) {
    size_t header = 1;
    // One header byte per 7-bit group: for length 300, 300 >> 7 is 2, so the header is 2 bytes and
    // the entry is 2 + 300 + 1 = 303 bytes.
    for (size_t n = text.size() >> 7; n; n >>= 7) ++header;
    return header + text.size() + 1;
}

// Reads one packed string at `pos` and moves `pos` past it.
std::string_view readPacked(const char*& pos) {
    size_t n = 0;
    int shift = 0;
    unsigned char byte;
    do {
        byte = static_cast<unsigned char>(*pos++);
        n |= static_cast<size_t>(byte & 0x7F) << shift;
        shift += 7;
    } while (byte & 0x80);
    std::string_view text(pos, n);
    // Also steps over the NUL written after the text.
    pos += n + 1;
    return text;
}

void skipPacked(const char*& pos) {
    readPacked(pos);
}

}  // namespace

CScriptBlock::CScriptBlock() {
    // Even the default block holds a packed empty name, since every reader skips the name entry
    // first.
    appendPacked(m_data, "");
}

CScriptBlock::CScriptBlock(std::string_view name, int line) : m_line(line) {
    m_data.reserve(packedSize(name));
    appendPacked(m_data, name);
}

CScriptBlock::CScriptBlock(std::string_view name, const ParamMap& params, int line) : m_line(line) {
    size_t size = packedSize(name);
    // std::map already yields the keys in the byte order find expects, so they can be written as
    // they come.
    for (const auto& [key, value] : params) size += packedSize(key) + packedSize(value);
    m_data.reserve(size);
    appendPacked(m_data, name);
    for (const auto& [key, value] : params) {
        appendPacked(m_data, key);
        appendPacked(m_data, value);
    }
}

CScriptBlock::CScriptBlock(std::string_view name, std::string_view key, std::string_view value,
                           int line)
    : m_line(line) {
    m_data.reserve(packedSize(name) + packedSize(key) + packedSize(value));
    appendPacked(m_data, name);
    appendPacked(m_data, key);
    appendPacked(m_data, value);
}

std::string_view CScriptBlock::name() const {
    const char* pos = m_data.data();
    return readPacked(pos);
}

void CScriptBlock::setName(std::string_view name) {
    std::string data;
    data.reserve(m_data.size() + name.size());
    appendPacked(data, name);
    // Copies every parameter, unchanged, after the new name entry.
    data.append(m_data, paramsOffset());
    m_data.swap(data);
}

size_t CScriptBlock::paramsOffset() const {
    const char* pos = m_data.data();
    skipPacked(pos);
    return static_cast<size_t>(pos - m_data.data());
}

size_t CScriptBlock::find(std::string_view key, bool& found) const {
    const char* base = m_data.data();
    const char* end = base + m_data.size();
    const char* pos = base + paramsOffset();
    while (pos < end) {
        const char* entry = pos;
        std::string_view current = readPacked(pos);
        // Keys are in rising order, so the first key that is not smaller ends the search; the rest
        // of the parameters are never read.
        int order = current.compare(key);
        if (order >= 0) {
            found = order == 0;
            return static_cast<size_t>(entry - base);
        }
        skipPacked(pos);
    }
    found = false;
    // An absent key larger than all others is reported at the end of the data, which is where set
    // appends it.
    return m_data.size();
}

bool CScriptBlock::has(std::string_view key) const {
    bool found;
    find(key, found);
    return found;
}

std::string_view CScriptBlock::get(std::string_view key) const {
    bool found;
    size_t offset = find(key, found);
    // A view of a string literal, so its data is NUL-terminated like the stored values.
    if (!found) return std::string_view("", 0);
    const char* pos = m_data.data() + offset;
    skipPacked(pos);
    return readPacked(pos);
}

int CScriptBlock::getInt(std::string_view key) const {
    // The packed value is NUL-terminated, so the C conversion stops in time.
    const char* text = get(key).data();
    // Text with no digits gives 0. strtol clamps to the long range, and the lines below clamp that
    // to int.
    long value = std::strtol(text, nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

void CScriptBlock::set(std::string_view key, std::string_view value) {
    bool found;
    size_t offset = find(key, found);
    if (!found && offset == m_data.size()) {
        // A key after every other (blocks are mostly built in key order):
        // appended in place, without a temporary entry.
        m_data.reserve(m_data.size() + packedSize(key) + packedSize(value));
        appendPacked(m_data, key);
        appendPacked(m_data, value);
        return;
    }
    // For a found key, its old key and value entries are replaced. Otherwise nothing is removed
    // and the new pair is inserted before the larger key, which keeps the order.
    size_t removeLength = 0;
    if (found) {
        const char* pos = m_data.data() + offset;
        skipPacked(pos);
        skipPacked(pos);
        removeLength = static_cast<size_t>(pos - (m_data.data() + offset));
    }
    std::string entry;
    entry.reserve(packedSize(key) + packedSize(value));
    appendPacked(entry, key);
    appendPacked(entry, value);
    m_data.replace(offset, removeLength, entry);
}

bool CScriptBlock::erase(std::string_view key) {
    bool found;
    size_t offset = find(key, found);
    if (!found) return false;
    const char* pos = m_data.data() + offset;
    skipPacked(pos);
    skipPacked(pos);
    m_data.erase(offset, static_cast<size_t>(pos - (m_data.data() + offset)));
    return true;
}

void CScriptBlock::clearParams() {
    // Cutting at the end of the name entry drops all parameters.
    m_data.resize(paramsOffset());
}

void CScriptBlock::setParams(const ParamMap& params) {
    *this = CScriptBlock(name(), params, m_line);
}

size_t CScriptBlock::paramCount() const {
    size_t count = 0;
    // Counted by walking the pairs, as the packed form stores no count.
    for (auto it = begin(); it != end(); ++it) ++count;
    return count;
}

CScriptBlock::Iterator CScriptBlock::begin() const {
    return Iterator(m_data.data() + paramsOffset());
}

CScriptBlock::Iterator CScriptBlock::end() const {
    return Iterator(m_data.data() + m_data.size());
}

CScriptBlock::Param CScriptBlock::Iterator::operator*() const {
    const char* pos = m_pos;
    Param param;
    param.key = readPacked(pos);
    param.value = readPacked(pos);
    return param;
}

CScriptBlock::Iterator& CScriptBlock::Iterator::operator++() {
    // One step skips both the key entry and the value entry.
    skipPacked(m_pos);
    skipPacked(m_pos);
    return *this;
}

CScriptBlock::ParamMap CScriptBlock::paramMap() const {
    ParamMap map;
    // Pairs come in key order, so each one goes in at the end of the map.
    for (Param param : *this) map.emplace_hint(map.end(), param.key, param.value);
    return map;
}

std::string CScriptBlock::flatText() const {
    std::string out(name());
    for (Param param : *this) {
        out += ',';
        out += param.key;
        out += ',';
        for (char c : param.value) {
            // Only commas are escaped here; backslashes are copied as they are.
            if (c == ',') out += '\\';
            out += c;
        }
    }
    return out;
}

std::string CScriptBlock::diagnosticText(std::string_view file, std::string_view message) const {
    std::string out(file);
    out += '(';
    out += std::to_string(m_line);
    out += "): [";
    out += name();
    for (Param param : *this) {
        out += ' ';
        out += param.key;
        out += "=\"";
        out += param.value;
        out += '"';
    }
    out += "] ";
    out += message;
    return out;
}

void CScriptBlock::adoptOldStyleText() {
    // The name is copied first because name() views the data that setName replaces.
    std::string text(name());
    setName("print");
    set("data", text);
}

size_t CScriptBlock::heapBytes() const {
    // An inline (short) string keeps its bytes inside the object itself.
    const char* data = m_data.data();
    const char* self = reinterpret_cast<const char*>(&m_data);
    // When the data pointer lies inside the string object, the text is held inline and nothing is
    // on the heap. The extra byte below counts the terminating NUL.
    if (data >= self && data < self + sizeof m_data) return 0;
    return m_data.capacity() + 1;
}

}  // namespace vantrel
