#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace vantrel {

// One element of a scenario: a tag, a text line ("print" with the parameter
// `data`), an "@" click wait. Parameters form an ordered map (byte-wise key
// order); an absent key reads as "". Blocks are copied by value.
//
// Storage is packed into one string: the name, then every key and value in
// key order, each written as its length (7-bit groups) followed by its bytes
// and a NUL. A scenario of many thousands of blocks therefore costs little
// more than its text, and every view handed out is NUL-terminated, so
// `name().data()` and `get(key).data()` can go straight into printf-style
// formats.
//
// Save data writes the fields line (2), name (3) and parameters (4); an old
// text block is marked by field 1 = 0 and converted with adoptOldStyleText().
// The field-numbered reader and writer belong to the save-data code and use
// the accessors below.
class CScriptBlock {
  public:
    using ParamMap = std::map<std::string, std::string>;

    static constexpr int kFieldOldKind = 1;
    static constexpr int kFieldLine = 2;
    static constexpr int kFieldName = 3;
    static constexpr int kFieldParams = 4;

    struct Param {
        std::string_view key;
        std::string_view value;
    };

    // Walks the parameters in key order.
    class Iterator {
      public:
        using value_type = Param;
        using difference_type = std::ptrdiff_t;
        Iterator() = default;
        Param operator*() const;
        Iterator& operator++();
        Iterator operator++(int) {
            Iterator old = *this;
            ++*this;
            return old;
        }
        bool operator==(const Iterator& other) const { return m_pos == other.m_pos; }

      private:
        friend class CScriptBlock;
        Iterator(const char* pos) : m_pos(pos) {}
        const char* m_pos = nullptr;
    };

    CScriptBlock();
    explicit CScriptBlock(std::string_view name, int line = 0);
    CScriptBlock(std::string_view name, const ParamMap& params, int line);
    // A block with one parameter, such as a text block.
    CScriptBlock(std::string_view name, std::string_view key, std::string_view value, int line);

    std::string_view name() const;
    void setName(std::string_view name);

    int line() const { return m_line; }
    void setLine(int line) { m_line = line; }

    bool has(std::string_view key) const;
    // The value of `key`, "" when absent; NUL-terminated.
    std::string_view get(std::string_view key) const;
    // The value read with decimal conversion (leading blanks and a sign
    // accepted, digits up to the first other byte, 0 when there are none).
    int getInt(std::string_view key) const;
    // Adds the key or replaces its value.
    void set(std::string_view key, std::string_view value);
    // Returns true when the key was present.
    bool erase(std::string_view key);
    void clearParams();
    void setParams(const ParamMap& params);

    size_t paramCount() const;
    bool hasParams() const { return paramCount() != 0; }
    Iterator begin() const;
    Iterator end() const;
    ParamMap paramMap() const;

    // name, then ",key,value" per parameter with "," inside values written "\,".
    std::string flatText() const;
    // file "(" line "): [" name { " " key "=\"" value "\"" } "] " message.
    std::string diagnosticText(std::string_view file, std::string_view message) const;

    // Old save data kept text in the name: the name becomes the parameter
    // `data` and the block becomes "print".
    void adoptOldStyleText();

    // Bytes held on the heap by this block (0 while the packed data fits the
    // string's inline buffer); used to measure scenario memory.
    size_t heapBytes() const;

    bool operator==(const CScriptBlock& other) const {
        return m_line == other.m_line && m_data == other.m_data;
    }

  private:
    // Position just after the name, where the first key starts.
    size_t paramsOffset() const;
    // Finds `key`; returns the offset of its entry or of the first larger key.
    size_t find(std::string_view key, bool& found) const;

    std::string m_data;
    int m_line = 0;
};

}  // namespace vantrel
