// The backlog's save-data record: field 1 the font states of every page,
// field 2 the blocks of every page, fields 3 to 6 the page-turn tween lists.
// Collections are a u32 count and their elements as field 0; a font state, a
// block and a tween are nested objects of their own.
#include <cstdint>

#include "file/serializable.h"
#include "save/backlog.h"
#include "save/save_records.h"

namespace vantrel {

namespace {

enum Field : uint32_t { kFieldFonts = 1, kFieldBlocks = 2, kFieldFirstTweenList = 3 };

// One display tween, written the way the tween-info extension writes it.
class CTweenRecord : public ISerializable {
  public:
    explicit CTweenRecord(CTweenInfo& info) : m_info(info) {}
    void write(IFieldWriter& out) const override { writeTweenInfo(out, m_info); }
    void read(IFieldReader& in) override { readTweenInfo(in, m_info); }

  private:
    CTweenInfo& m_info;
};

}  // namespace

void CBackLog::write(IFieldWriter& out) const {
    out.writeCount(kFieldFonts, static_cast<uint32_t>(m_pageFonts.size()));
    for (const FontStack& fonts : m_pageFonts) writeFontStack(out, 0, fonts);
    out.writeCount(kFieldBlocks, static_cast<uint32_t>(m_pageBlocks.size()));
    for (const BlockList& blocks : m_pageBlocks) writeBlocks(out, 0, blocks);
    for (int kind = 0; kind < kTweenKindCount; ++kind) {
        out.writeCount(kFieldFirstTweenList + kind, static_cast<uint32_t>(m_tweens[kind].size()));
        for (const CTweenInfo& info : m_tweens[kind]) {
            CTweenInfo copy = info;
            out.writeObject(0, CTweenRecord(copy));
        }
    }
}

void CBackLog::read(IFieldReader& in) {
    // A record never holds more than kMaxPages pages; a larger count is
    // damage, and reading stops at the first page that is not there whole,
    // so a damaged count costs no more than the bytes that are present.
    uint32_t count = 0;
    if (in.readCount(kFieldFonts, count)) {
        std::deque<FontStack> pages;
        for (uint32_t page = 0; page < count && page < kMaxPages; ++page)
            if (!readFontStack(in, 0, pages.emplace_back())) {
                pages.pop_back();
                break;
            }
        m_pageFonts = std::move(pages);
    }
    if (in.readCount(kFieldBlocks, count)) {
        std::deque<BlockList> pages;
        for (uint32_t page = 0; page < count && page < kMaxPages; ++page)
            if (!readBlocks(in, 0, pages.emplace_back())) {
                pages.pop_back();
                break;
            }
        m_pageBlocks = std::move(pages);
    }
    for (int kind = 0; kind < kTweenKindCount; ++kind) {
        if (!in.readCount(kFieldFirstTweenList + kind, count)) continue;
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
