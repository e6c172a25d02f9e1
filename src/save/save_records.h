#pragma once

#include <cstdint>
#include <deque>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "file/serializable.h"
#include "script/script_block.h"
#include "text/message/font_property.h"

namespace vantrel {

class CVantrelVariables;

// The saved form of a scenario block: line (2), name (3) and parameters (4,
// a string-to-string map). Reading also takes field 1 of old files: 0 marks
// an old text block, whose name is its text.
class CBlockRecord : public ISerializable {
  public:
    explicit CBlockRecord(CScriptBlock& block) : m_block(&block) {}
    explicit CBlockRecord(const CScriptBlock& block) : m_block(const_cast<CScriptBlock*>(&block)) {}
    void write(IFieldWriter& out) const override;
    void read(IFieldReader& in) override;

  private:
    CScriptBlock* m_block;
};

// A block as a nested object under `field`, and a block read from one
// (false when missing or damaged; the block is then unchanged).
void writeBlock(IFieldWriter& out, uint32_t field, const CScriptBlock& block);
bool readBlock(IFieldReader& in, uint32_t field, CScriptBlock& block);

// Collections of blocks (a count and the blocks as field-0 nested objects).
template <typename Container>
void writeBlocks(IFieldWriter& out, uint32_t field, const Container& blocks);
bool readBlocks(IFieldReader& in, uint32_t field, std::vector<CScriptBlock>& blocks);
bool readBlocks(IFieldReader& in, uint32_t field, std::deque<CScriptBlock>& blocks);

// A font stack: a count and the CFontProperty records as nested objects.
void writeFontStack(IFieldWriter& out, uint32_t field, const FontStack& fonts);
bool readFontStack(IFieldReader& in, uint32_t field, FontStack& fonts);

// The variable store in a save slot: record 1 the evaluator's quote
// characters, record 2 the game variables (no "g.", "s." or "t." prefix) as
// texts, record 3 the local frames, each written the same way. Reading
// removes every variable of the store first (so "g." and "s." values are gone
// until their files are read again) and restores all as strings.
class CVariablesRecord : public ISerializable {
  public:
    explicit CVariablesRecord(CVantrelVariables& variables) : m_variables(&variables) {}
    void write(IFieldWriter& out) const override;
    void read(IFieldReader& in) override;

  private:
    CVantrelVariables* m_variables;
};

// One group of variables ("g." or "s.") as a string-to-string map record, and
// such a map set into the store (nothing removed first).
void writePrefixed(IFieldWriter& out, const CVantrelVariables& variables, const char* prefix,
                   uint32_t field);
bool readVariables(IFieldReader& in, CVantrelVariables& variables, uint32_t field);

// The record of executed blocks: file name -> the set of block indices.
using ReadBlockMap = std::unordered_map<std::string, std::set<unsigned>>;
void writeReadBlocks(IFieldWriter& out, uint32_t field, const ReadBlockMap& blocks);
bool readReadBlocks(IFieldReader& in, uint32_t field, ReadBlockMap& blocks);

template <typename Container>
void writeBlocks(IFieldWriter& out, uint32_t field, const Container& blocks) {
    out.writeCount(field, static_cast<uint32_t>(blocks.size()));
    for (const CScriptBlock& block : blocks) writeBlock(out, 0, block);
}

}  // namespace vantrel
