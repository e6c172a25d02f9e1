/*
 * Converts the engine's state objects into nested field records of a save slot and back again.
 * Each record class holds a pointer to one engine object and implements ISerializable, writing and
 * reading it under fixed field numbers. The free writeX and readX functions wrap these records in
 * writeObject and readObject, or in a count followed by items that all use field 0. Each
 * collection reader fills a local container and moves it into the target only when every item has
 * been read. A failed read therefore leaves the target as it was.
 */
#include "engine/slot_records.h"

#include <any>

#include "file/serializer.h"
#include "save/save_records.h"

namespace vantrel::slot {

namespace {

// Any nonzero byte reads as true. When readByte fails, the target is left untouched and the
// function returns false.
bool readFlag(IFieldReader& in, uint32_t field, bool& target) {
    uint8_t value = 0;
    if (!in.readByte(field, value)) return false;
    target = value != 0;
    return true;
}

// The script position. While a timed, text, tween, sound or video wait is
// pending it is written as running, with the status as the previous one:
// none of these waits is saved, so a loaded game goes on instead of waiting
// for something that never comes.
class CCaretRecord : public ISerializable {
  public:
    // Only the pointer is kept, so the caret must outlive the record.
    explicit CCaretRecord(CVantrel::CCaret& caret) : m_caret(&caret) {}
    void write(IFieldWriter& out) const override {
        const CVantrel::CCaret& c = *m_caret;
        // Example: a timed wait running under status S with previous status P is written as status
        // kRunning with previous status S. After loading, the caret runs on, and S is what it
        // returns to.
        const bool waiting = c.waitEndTime != 0 || c.waitShow || c.waitHide || c.waitTween != 0 ||
                             c.waitSound || c.waitVideo;
        out.writeInt(1, waiting ? CVantrel::kRunning : c.status);
        out.writeInt(2, waiting ? c.status : c.previousStatus);
        out.writeString(3, c.file);
        out.writeInt(4, static_cast<int32_t>(c.index));
        writeBlocks(out, 6, c.pending);
        out.writeByte(7, c.input ? 1 : 0);
    }
    void read(IFieldReader& in) override {
        CVantrel::CCaret& c = *m_caret;
        // The results of these reads are not checked, so readCaret's result depends only on
        // readObject.
        in.readInt(1, c.status);
        in.readInt(2, c.previousStatus);
        in.readString(3, c.file);
        int32_t index = 0;
        // The index is read through a local int32_t, so c.index changes only when field 4 is read
        // successfully. It is then converted back to unsigned.
        if (in.readInt(4, index)) c.index = static_cast<unsigned>(index);
        int32_t waitEnd = 0;
        if (in.readInt(5, waitEnd)) c.waitEndTime = static_cast<uint32_t>(waitEnd);
        readBlocks(in, 6, c.pending);
        // Field 7 holds the input flag as a byte. readFlag leaves it unchanged when the field is
        // absent.
        readFlag(in, 7, c.input);
        // Only a running game, a click wait and a stop can go on after a
        // load: every other status waits for something that is not saved
        // (a transition, a video, a dialog ...) and would never end.
        for (int* status : {&c.status, &c.previousStatus})
            if (*status != CVantrel::kRunning && *status != CVantrel::kClickWait &&
                *status != CVantrel::kStop)
                *status = CVantrel::kRunning;
    }

  private:
    CVantrel::CCaret* m_caret;
};

// Nine fields in total: three flags, two layer names and two coordinate pairs. Existing slots
// identify each value by these numbers, so changing a number makes older slots read the wrong
// value.
class CGlyphRecord : public ISerializable {
  public:
    explicit CGlyphRecord(CVantrel::CGlyphInfo& glyph) : m_glyph(&glyph) {}
    void write(IFieldWriter& out) const override {
        const CVantrel::CGlyphInfo& g = *m_glyph;
        out.writeByte(1, g.homing ? 1 : 0);
        out.writeByte(2, g.glyphSet ? 1 : 0);
        out.writeByte(3, g.pageGlyphSet ? 1 : 0);
        out.writeString(4, g.layer);
        out.writeString(5, g.pageLayer);
        out.writeInt(6, g.x);
        out.writeInt(7, g.y);
        out.writeInt(8, g.pageX);
        out.writeInt(9, g.pageY);
    }
    void read(IFieldReader& in) override {
        CVantrel::CGlyphInfo& g = *m_glyph;
        readFlag(in, 1, g.homing);
        readFlag(in, 2, g.glyphSet);
        readFlag(in, 3, g.pageGlyphSet);
        in.readString(4, g.layer);
        in.readString(5, g.pageLayer);
        in.readInt(6, g.x);
        in.readInt(7, g.y);
        in.readInt(8, g.pageX);
        in.readInt(9, g.pageY);
    }

  private:
    CVantrel::CGlyphInfo* m_glyph;
};

// Two fields: the presence flag as a byte and the layer name.
class CIconRecord : public ISerializable {
  public:
    explicit CIconRecord(CVantrel::CIconInfo& icon) : m_icon(&icon) {}
    void write(IFieldWriter& out) const override {
        out.writeByte(1, m_icon->present ? 1 : 0);
        out.writeString(2, m_icon->layer);
    }
    void read(IFieldReader& in) override {
        readFlag(in, 1, m_icon->present);
        in.readString(2, m_icon->layer);
    }

  private:
    CVantrel::CIconInfo* m_icon;
};

// The key configuration: one field, the role-to-keys map.
class CKeyMapRecord : public ISerializable {
  public:
    // The object holds a pointer to a map that the caller owns.
    explicit CKeyMapRecord(CKeyConfig::KeyMap& keys) : m_keys(&keys) {}
    void write(IFieldWriter& out) const override {
        // Field 1 carries the role count. Each role follows as its role number, a count and its
        // keys, all under field 0. Example: {3: {10, 11}} writes count 1, then 3, count 2, 10, 11.
        out.writeCount(1, static_cast<uint32_t>(m_keys->size()));
        for (const auto& [role, keys] : *m_keys) {
            out.writeInt(0, role);
            out.writeCount(0, static_cast<uint32_t>(keys.size()));
            for (int key : keys) out.writeInt(0, key);
        }
    }
    // The read is nested: an outer collection of roles, each holding an inner collection of keys.
    // A key that appears twice for one role collapses into the set. A role that appears twice
    // merges its keys into the same set.
    void read(IFieldReader& in) override {
        CKeyConfig::KeyMap read;
        if (!readCollection(in, 1, [&read](IFieldReader& i) {
                int32_t role = 0;
                if (!i.readInt(0, role)) return false;
                std::set<int>& keys = read[role];
                return readCollection(i, 0, [&keys](IFieldReader& j) {
                    int32_t key = 0;
                    if (!j.readInt(0, key)) return false;
                    keys.insert(key);
                    return true;
                });
            })) {
            // read() cannot return a result, so a failure is recorded in m_ok, which readKeyMap
            // checks. The target map is left unchanged.
            m_ok = false;
            return;
        }
        *m_keys = std::move(read);
    }
    bool ok() const { return m_ok; }

  private:
    CKeyConfig::KeyMap* m_keys;
    bool m_ok = true;
};

// Maps from a message-layer name to one nested object each.
template <typename Map, typename Record>
void writeNamedObjects(IFieldWriter& out, uint32_t field, const Map& map) {
    // The count is written first, then each entry as its name followed by the nested object, both
    // under field 0.
    out.writeCount(field, static_cast<uint32_t>(map.size()));
    for (const auto& [name, item] : map) {
        out.writeString(0, name);
        // Record takes a non-const reference, so the const_cast is needed here. Writing only reads
        // from the item.
        auto& mutableItem = const_cast<typename Map::mapped_type&>(item);
        out.writeObject(0, Record(mutableItem));
    }
}

// A name that appears twice in the data uses the same map slot, so the second object is read over
// the first one's fields.
template <typename Map, typename Record>
bool readNamedObjects(IFieldReader& in, uint32_t field, Map& map) {
    Map read;
    if (!readCollection(in, field, [&read](IFieldReader& i) {
            std::string name;
            if (!i.readString(0, name)) return false;
            Record record(read[name]);
            return i.readObject(0, record);
        }))
        return false;
    // The target map is replaced only after every entry has been read.
    map = std::move(read);
    return true;
}

}  // namespace

// CCaretRecord takes a non-const reference, and write() only reads from it.
void writeCaret(IFieldWriter& out, uint32_t field, const CVantrel::CCaret& caret) {
    out.writeObject(field, CCaretRecord(const_cast<CVantrel::CCaret&>(caret)));
}

// The result is only readObject's result. The individual field reads inside CCaretRecord::read are
// not reflected in it.
bool readCaret(IFieldReader& in, uint32_t field, CVantrel::CCaret& caret) {
    CCaretRecord record(caret);
    return in.readObject(field, record);
}

// Carets are written front to back, each as a nested object under field 0, so the stack order is
// kept.
void writeCallStack(IFieldWriter& out, uint32_t field, const std::deque<CVantrel::CCaret>& stack) {
    out.writeCount(field, static_cast<uint32_t>(stack.size()));
    for (const CVantrel::CCaret& caret : stack) writeCaret(out, 0, caret);
}

bool readCallStack(IFieldReader& in, uint32_t field, std::deque<CVantrel::CCaret>& stack) {
    std::deque<CVantrel::CCaret> read;
    if (!readCollection(in, field, [&read](IFieldReader& i) {
            // An empty caret is appended first and then filled. If any read fails, the whole local
            // deque is discarded.
            read.emplace_back();
            return readCaret(i, 0, read.back());
        }))
        return false;
    stack = std::move(read);
    return true;
}

// These wrappers fix the map and record types for the named-object helpers.
void writeGlyphs(IFieldWriter& out, uint32_t field,
                 const std::map<std::string, CVantrel::CGlyphInfo>& glyphs) {
    writeNamedObjects<std::map<std::string, CVantrel::CGlyphInfo>, CGlyphRecord>(out, field,
                                                                                 glyphs);
}

bool readGlyphs(IFieldReader& in, uint32_t field,
                std::map<std::string, CVantrel::CGlyphInfo>& glyphs) {
    return readNamedObjects<std::map<std::string, CVantrel::CGlyphInfo>, CGlyphRecord>(in, field,
                                                                                       glyphs);
}

void writeIcons(IFieldWriter& out, uint32_t field,
                const std::map<std::string, CVantrel::CIconInfo>& icons) {
    writeNamedObjects<std::map<std::string, CVantrel::CIconInfo>, CIconRecord>(out, field, icons);
}

bool readIcons(IFieldReader& in, uint32_t field,
               std::map<std::string, CVantrel::CIconInfo>& icons) {
    return readNamedObjects<std::map<std::string, CVantrel::CIconInfo>, CIconRecord>(in, field,
                                                                                     icons);
}

void writeKeyMap(IFieldWriter& out, uint32_t field, const CKeyConfig::KeyMap& keys) {
    out.writeObject(field, CKeyMapRecord(const_cast<CKeyConfig::KeyMap&>(keys)));
}

bool readKeyMap(IFieldReader& in, uint32_t field, CKeyConfig::KeyMap& keys) {
    CKeyMapRecord record(keys);
    // Both the nested object and every role inside it must read successfully.
    return in.readObject(field, record) && record.ok();
}

// Each handler is written as its key number followed by its block, both under field 0.
void writeKeyHandlers(IFieldWriter& out, uint32_t field, const std::map<int, CScriptBlock>& keys) {
    out.writeCount(field, static_cast<uint32_t>(keys.size()));
    for (const auto& [key, record] : keys) {
        out.writeInt(0, key);
        writeBlock(out, 0, record);
    }
}

bool readKeyHandlers(IFieldReader& in, uint32_t field, std::map<int, CScriptBlock>& keys) {
    std::map<int, CScriptBlock> read;
    if (!readCollection(in, field, [&read](IFieldReader& i) {
            int32_t key = 0;
            // read[key] creates the entry before readBlock runs. If the key itself fails, the &&
            // stops evaluation and no block is read.
            return i.readInt(0, key) && readBlock(i, 0, read[key]);
        }))
        return false;
    keys = std::move(read);
    return true;
}

void writeTweenLists(IFieldWriter& out, uint32_t field,
                     const CMessageLayerState::TweenListMap& lists) {
    out.writeCount(field, static_cast<uint32_t>(lists.size()));
    for (const auto& [name, list] : lists) {
        out.writeString(0, name);
        out.writeCount(0, static_cast<uint32_t>(list.size()));
        // Each tween is handed to the serializer as a std::any holding a CTweenInfo.
        for (const CTweenInfo& info : list) out.writeValue(0, std::any(info));
    }
}

bool readTweenLists(IFieldReader& in, uint32_t field, CMessageLayerState::TweenListMap& lists) {
    CMessageLayerState::TweenListMap read;
    if (!readCollection(in, field, [&read](IFieldReader& i) {
            std::string name;
            if (!i.readString(0, name)) return false;
            TweenInfoList& list = read[name];
            return readCollection(i, 0, [&list](IFieldReader& j) {
                // If readValue leaves a different type in value, std::any_cast<CTweenInfo> throws
                // std::bad_any_cast.
                std::any value = CTweenInfo();
                if (!j.readValue(0, value)) return false;
                list.push_back(std::any_cast<CTweenInfo>(value));
                return true;
            });
        }))
        return false;
    lists = std::move(read);
    return true;
}

}  // namespace vantrel::slot
