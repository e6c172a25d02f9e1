// The backlog's save-data record: field 1 the font states of every page,
// field 2 the blocks of every page, fields 3 to 6 the page-turn tween lists.
// Collections are a u32 count and their elements as field 0; a font state, a
// block and a tween are nested objects of their own.
#include <cstdint>

#include "file/serializer.h"
#include "save/backlog.h"

namespace vantrel {

namespace {

enum Field : uint32_t { kFieldFonts = 1, kFieldBlocks = 2, kFieldFirstTweenList = 3 };

// One scenario block as save data stores it: line (2), name (3) and
// parameters (4); an old text block (field 1 = 0) kept its text in the name.
class CBlockRecord : public ISerializable {
  public:
    explicit CBlockRecord(CScriptBlock& block) : m_block(block) {}
    void write(IFieldWriter& out) const override {
        auto& s = static_cast<CSerializer&>(out);
        s.writeInt(CScriptBlock::kFieldLine, m_block.line());
        s.writeString(CScriptBlock::kFieldName, m_block.name());
        s.writeStringMap(CScriptBlock::kFieldParams, m_block.paramMap());
    }
    void read(IFieldReader& in) override {
        auto& s = static_cast<CSerializer&>(in);
        int32_t oldKind = -1, line = 0;
        std::string name;
        std::map<std::string, std::string> params;
        s.readInt(CScriptBlock::kFieldOldKind, oldKind);
        s.readInt(CScriptBlock::kFieldLine, line);
        s.readString(CScriptBlock::kFieldName, name);
        s.readStringMap(CScriptBlock::kFieldParams, params);
        m_block = CScriptBlock(name, params, line);
        if (oldKind == 0) m_block.adoptOldStyleText();
    }

  private:
    CScriptBlock& m_block;
};

// One display tween, written the way the tween-info extension writes it.
class CTweenRecord : public ISerializable {
  public:
    explicit CTweenRecord(CTweenInfo& info) : m_info(info) {}
    void write(IFieldWriter& out) const override { writeTweenInfo(out, m_info); }
    void read(IFieldReader& in) override { readTweenInfo(in, m_info); }

  private:
    CTweenInfo& m_info;
};

// Collections: every element is read until one fails, so a damaged count
// stops at the end of the data instead of reserving room for it.
bool readCount(CSerializer& in, uint32_t field, uint32_t& count) {
    return in.readUint32(field, count);
}

}  // namespace

void CBackLog::write(IFieldWriter& out) const {
    // Only the save container holds nested objects and collections.
    if (auto* serializer = dynamic_cast<CSerializer*>(&out)) writeFields(*serializer);
}

void CBackLog::read(IFieldReader& in) {
    if (auto* serializer = dynamic_cast<CSerializer*>(&in)) readFields(*serializer);
}

void CBackLog::writeFields(CSerializer& out) const {
    out.writeUint32(kFieldFonts, static_cast<uint32_t>(m_pageFonts.size()));
    for (const FontStack& fonts : m_pageFonts) {
        out.writeUint32(0, static_cast<uint32_t>(fonts.size()));
        for (const CFontProperty& font : fonts) out.writeObject(0, font);
    }
    out.writeUint32(kFieldBlocks, static_cast<uint32_t>(m_pageBlocks.size()));
    for (const BlockList& blocks : m_pageBlocks) {
        out.writeUint32(0, static_cast<uint32_t>(blocks.size()));
        for (const CScriptBlock& block : blocks) {
            CScriptBlock copy = block;
            out.writeObject(0, CBlockRecord(copy));
        }
    }
    for (int kind = 0; kind < kTweenKindCount; ++kind) {
        out.writeUint32(kFieldFirstTweenList + kind, static_cast<uint32_t>(m_tweens[kind].size()));
        for (const CTweenInfo& info : m_tweens[kind]) {
            CTweenInfo copy = info;
            out.writeObject(0, CTweenRecord(copy));
        }
    }
}

void CBackLog::readFields(CSerializer& in) {
    // A record never holds more than kMaxPages pages; a larger count is
    // damage, and reading stops at the first element that is not there, so
    // a damaged count costs no more than the bytes that are present.
    uint32_t count = 0;
    if (readCount(in, kFieldFonts, count)) {
        std::deque<FontStack> pages;
        bool whole = true;
        for (uint32_t page = 0; whole && page < count && page < kMaxPages; ++page) {
            uint32_t states = 0;
            if (!readCount(in, 0, states)) break;
            FontStack& fonts = pages.emplace_back();
            for (uint32_t i = 0; i < states; ++i) {
                CFontProperty font;
                if (!in.readObject(0, font)) {
                    whole = false;
                    break;
                }
                fonts.push_back(font);
            }
        }
        m_pageFonts = std::move(pages);
    }
    if (readCount(in, kFieldBlocks, count)) {
        std::deque<BlockList> pages;
        bool whole = true;
        for (uint32_t page = 0; whole && page < count && page < kMaxPages; ++page) {
            uint32_t blocks = 0;
            if (!readCount(in, 0, blocks)) break;
            BlockList& list = pages.emplace_back();
            for (uint32_t i = 0; i < blocks; ++i) {
                CScriptBlock block;
                CBlockRecord record(block);
                if (!in.readObject(0, record)) {
                    whole = false;
                    break;
                }
                list.push_back(std::move(block));
            }
        }
        m_pageBlocks = std::move(pages);
    }
    for (int kind = 0; kind < kTweenKindCount; ++kind) {
        if (!readCount(in, kFieldFirstTweenList + kind, count)) continue;
        TweenInfoList list;
        for (uint32_t i = 0; i < count; ++i) {
            CTweenInfo info;
            CTweenRecord record(info);
            if (!in.readObject(0, record)) break;
            list.push_back(info);
        }
        m_tweens[kind] = std::move(list);
    }
    // Both lists describe the same pages: a damaged record that gives them
    // different lengths keeps the pages that have blocks (a page without
    // font states is laid out in the layer's font).
    m_pageFonts.resize(m_pageBlocks.size());
    m_pageIndex = -1;
}

}  // namespace vantrel
