/*
 * Converts scenario blocks, font stacks, the variable store and the executed-block record to and
 * from field-numbered records. Each collection is a count followed by its elements under field 0.
 * The readers build into temporaries and replace their target only when readCollection succeeds,
 * so a damaged record leaves the target as it was. CBlockRecord and CVariablesRecord hold a
 * pointer to the object they read into or write from, and that object must outlive them. The free
 * functions wrap those records as nested objects.
 */
#include "save/save_records.h"

#include <algorithm>
#include <map>
#include <memory>

#include "file/serializer.h"
#include "variable/vantrel_variables.h"

namespace vantrel {

namespace {
// Field numbers inside a CVariablesRecord object. Local frames reuse them, because each frame is a
// nested record of its own.
constexpr uint32_t kQuotes = 1;
constexpr uint32_t kGameVariables = 2;
constexpr uint32_t kLocalFrames = 3;

// A string-to-string map: a count, then key and value per entry.
template <typename Map>
void writeStringMap(IFieldWriter& out, uint32_t field, const Map& map) {
    out.writeCount(field, static_cast<uint32_t>(map.size()));
    for (const auto& [key, value] : map) {
        out.writeString(0, key);
        out.writeString(0, value);
    }
}

// When a key repeats, the last value read is kept.
template <typename Map>
bool readStringMap(IFieldReader& in, uint32_t field, Map& map) {
    Map read;
    if (!readCollection(in, field, [&read](IFieldReader& i) {
            std::string key, value;
            if (!i.readString(0, key) || !i.readString(0, value)) return false;
            read[std::move(key)] = std::move(value);
            return true;
        }))
        return false;
    map = std::move(read);
    return true;
}

// Shared by both readBlocks overloads, so a vector and a deque are read the same way.
template <typename Container>
bool readBlockList(IFieldReader& in, uint32_t field, Container& blocks) {
    Container read;
    if (!readCollection(in, field, [&read](IFieldReader& i) {
            CScriptBlock block;
            if (!readBlock(i, 0, block)) return false;
            read.push_back(std::move(block));
            return true;
        }))
        return false;
    blocks = std::move(read);
    return true;
}
}  // namespace

// The old-kind field is never written, so only older files take the old-style path on reading.
void CBlockRecord::write(IFieldWriter& out) const {
    out.writeInt(CScriptBlock::kFieldLine, m_block->line());
    out.writeString(CScriptBlock::kFieldName, m_block->name());
    out.writeCount(CScriptBlock::kFieldParams, static_cast<uint32_t>(m_block->paramCount()));
    for (const CScriptBlock::Param& p : *m_block) {
        out.writeString(0, p.key);
        out.writeString(0, p.value);
    }
}

// Each field is applied only when present, so a record missing the line, name or parameters keeps
// the block's own. kind stays -1 unless the old-kind field is there, so adoptOldStyleText runs
// only for an old file's 0, and only after the name and parameters have been set from the record.
void CBlockRecord::read(IFieldReader& in) {
    int32_t kind = -1;
    in.readInt(CScriptBlock::kFieldOldKind, kind);
    int32_t line = m_block->line();
    if (in.readInt(CScriptBlock::kFieldLine, line)) m_block->setLine(line);
    std::string name;
    if (in.readString(CScriptBlock::kFieldName, name)) m_block->setName(name);
    CScriptBlock::ParamMap params;
    if (readStringMap(in, CScriptBlock::kFieldParams, params)) m_block->setParams(params);
    if (kind == 0) m_block->adoptOldStyleText();
}

void writeBlock(IFieldWriter& out, uint32_t field, const CScriptBlock& block) {
    out.writeObject(field, CBlockRecord(block));
}

bool readBlock(IFieldReader& in, uint32_t field, CScriptBlock& block) {
    CBlockRecord record(block);
    return in.readObject(field, record);
}

bool readBlocks(IFieldReader& in, uint32_t field, std::vector<CScriptBlock>& blocks) {
    return readBlockList(in, field, blocks);
}

bool readBlocks(IFieldReader& in, uint32_t field, std::deque<CScriptBlock>& blocks) {
    return readBlockList(in, field, blocks);
}

void writeFontStack(IFieldWriter& out, uint32_t field, const FontStack& fonts) {
    out.writeCount(field, static_cast<uint32_t>(fonts.size()));
    for (const CFontProperty& font : fonts) out.writeObject(0, font);
}

// Each element must read as a nested CFontProperty object; on any failure the stack is left as it
// was.
bool readFontStack(IFieldReader& in, uint32_t field, FontStack& fonts) {
    FontStack read;
    if (!readCollection(in, field, [&read](IFieldReader& i) {
            CFontProperty font;
            if (!i.readObject(0, font)) return false;
            read.push_back(std::move(font));
            return true;
        }))
        return false;
    fonts = std::move(read);
    return true;
}

void CVariablesRecord::write(IFieldWriter& out) const {
    const auto& quotes = m_variables->quoteCharacters();
    out.writeCount(kQuotes, static_cast<uint32_t>(quotes.size()));
    for (unsigned char c : quotes) out.writeByte(0, c);
    // The game variables straight from the table (no copy of it): the ones
    // without a "g.", "s." or "t." prefix.
    const auto& table = m_variables->variables();
    auto isGame = [](const std::string& name) {
        return !CVantrelVariables::startsWith(name, "g.") &&
               !CVantrelVariables::startsWith(name, "s.") &&
               !CVantrelVariables::startsWith(name, "t.");
    };
    // The count comes before the entries, so the game variables are counted in one pass and
    // written in a second pass with the same filter; the count is correct only if both passes
    // agree.
    uint32_t count = 0;
    for (const auto& entry : table)
        if (isGame(entry.first)) ++count;
    out.writeCount(kGameVariables, count);
    for (const auto& [name, value] : table) {
        if (!isGame(name)) continue;
        out.writeString(0, name);
        out.writeString(0, value.text());
    }
    const auto& frames = m_variables->localFrames();
    out.writeCount(kLocalFrames, static_cast<uint32_t>(frames.size()));
    // Each local frame is written recursively as a nested CVariablesRecord, so it carries its own
    // quote characters, game variables and frames.
    for (const auto& frame : frames) out.writeObject(0, CVariablesRecord(*frame));
}

void CVariablesRecord::read(IFieldReader& in) {
    std::vector<unsigned char> quotes;
    // Quote characters are added only when the whole collection reads, and they are added to those
    // already present.
    if (readCollection(in, kQuotes, [&quotes](IFieldReader& i) {
            uint8_t c = 0;
            if (!i.readByte(0, c)) return false;
            quotes.push_back(c);
            return true;
        }))
        for (unsigned char c : quotes) m_variables->addQuoteCharacter(c);
    CVantrelVariables::StringMap values;
    // The result is ignored: on a missing or damaged record `values` stays empty, and setVariables
    // is given nothing to set.
    readStringMap(in, kGameVariables, values);
    m_variables->eraseVariable("");
    m_variables->setVariables(values);
    // popLocalFrame is called until it reports none left, which drops every local frame before the
    // saved ones are appended.
    while (m_variables->popLocalFrame()) {
    }
    // Frames are made with the store's character set and held by unique_ptr until they are
    // appended. Every frame that read whole is appended in order, whatever readCollection returns.
    std::vector<std::unique_ptr<CVantrelVariables>> frames;
    readCollection(in, kLocalFrames, [this, &frames](IFieldReader& i) {
        auto frame = std::make_unique<CVantrelVariables>(m_variables->characterSet());
        CVariablesRecord record(*frame);
        if (!i.readObject(0, record)) return false;
        frames.push_back(std::move(frame));
        return true;
    });
    for (auto& frame : frames) m_variables->appendLocalFrame(std::move(frame));
}

void writePrefixed(IFieldWriter& out, const CVantrelVariables& variables, const char* prefix,
                   uint32_t field) {
    writeStringMap(out, field, variables.prefixedVariables(prefix));
}

// Unlike CVariablesRecord::read, nothing is removed; on a damaged record nothing is set.
bool readVariables(IFieldReader& in, CVantrelVariables& variables, uint32_t field) {
    CVantrelVariables::StringMap values;
    if (!readStringMap(in, field, values)) return false;
    variables.setVariables(values);
    return true;
}

void writeReadBlocks(IFieldWriter& out, uint32_t field, const ReadBlockMap& blocks) {
    // Sorted by name, so that the same record gives the same bytes.
    std::map<std::string, const std::set<unsigned>*> sorted;
    // The std::map holds pointers into `blocks`, which lives for the whole call, so no set is
    // copied. Each index set is already in order because it is a std::set.
    for (const auto& [file, indices] : blocks) sorted[file] = &indices;
    out.writeCount(field, static_cast<uint32_t>(sorted.size()));
    for (const auto& [file, indices] : sorted) {
        out.writeString(0, file);
        out.writeCount(0, static_cast<uint32_t>(indices->size()));
        for (unsigned index : *indices) out.writeInt(0, static_cast<int32_t>(index));
    }
}

// A file name that repeats merges its indices into one set. The whole map replaces `blocks` only
// when every file and every index has read.
bool readReadBlocks(IFieldReader& in, uint32_t field, ReadBlockMap& blocks) {
    ReadBlockMap read;
    if (!readCollection(in, field, [&read](IFieldReader& i) {
            std::string file;
            if (!i.readString(0, file)) return false;
            std::set<unsigned>& indices = read[file];
            return readCollection(i, 0, [&indices](IFieldReader& j) {
                int32_t index = 0;
                if (!j.readInt(0, index)) return false;
                indices.insert(static_cast<unsigned>(index));
                return true;
            });
        }))
        return false;
    blocks = std::move(read);
    return true;
}

}  // namespace vantrel
