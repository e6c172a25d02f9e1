#include "file/serializer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <map>
#include <string>
#include <vector>

namespace vantrel {
namespace {

std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out += static_cast<char>(v);
    return out;
}

// An object of two versions: the newer one has a third field.
class CRecord : public ISerializable {
  public:
    int32_t number = 0;
    uint8_t flag = 0;
    std::string name;
    bool newer = true;

    void write(IFieldWriter& out) const override {
        out.writeInt(1, number);
        if (newer) out.writeString(3, name);
        out.writeByte(2, flag);
    }
    void read(IFieldReader& in) override {
        in.readString(3, name);
        in.readInt(1, number);
        in.readByte(2, flag);
    }
};

TEST(Serializer, SystemDataExampleBytes) {
    // The object of a system data file holding only s.a = "1": the map is field 1.
    CSerializer out;
    out.writeStringMap(1, {{"s.a", "1"}});
    EXPECT_EQ(out.finish(),
              bytes({0x01, 0, 0,    0, 0x01, 0, 0,    0,    0x0C, 0,    0, 0, 0x01, 0,
                     0,    0, 0x03, 0, 0,    0, 0x73, 0x2E, 0x61, 0x01, 0, 0, 0,    0x31}));
}

TEST(Serializer, NumberedFieldsReadInAnyOrderAndMissingOnesKeepTheirValue) {
    CRecord written;
    written.number = -5;
    written.flag = 7;
    written.name = "abc";
    CSerializer out;
    out.writeObject(4, written);
    out.writeInt(9, 42);
    std::string object = out.finish();
    // Index of two fields (offsets counted from the object's start), then the
    // nested object as a length and its own 40 bytes (three index pairs and
    // 12 bytes of data).
    EXPECT_EQ(object.substr(0, 20),
              bytes({2, 0, 0, 0, 4, 0, 0, 0, 20, 0, 0, 0, 9, 0, 0, 0, 20 + 4 + 40, 0, 0, 0}));

    CSerializer in;
    ASSERT_TRUE(in.load(object));
    int32_t nine = 0;
    EXPECT_TRUE(in.readInt(9, nine));
    EXPECT_EQ(nine, 42);
    CRecord read;
    ASSERT_TRUE(in.readObject(4, read));
    EXPECT_EQ(read.number, -5);
    EXPECT_EQ(read.flag, 7);
    EXPECT_EQ(read.name, "abc");
    EXPECT_FALSE(in.readInt(5, nine));
    EXPECT_EQ(nine, 42);

    // An older writer without field 3: the reader keeps its value.
    CRecord older;
    older.newer = false;
    older.number = 1;
    CSerializer oldOut;
    oldOut.writeObject(4, older);
    CSerializer oldIn;
    ASSERT_TRUE(oldIn.load(oldOut.finish()));
    CRecord target;
    target.name = "kept";
    ASSERT_TRUE(oldIn.readObject(4, target));
    EXPECT_EQ(target.name, "kept");
    EXPECT_EQ(target.number, 1);
}

TEST(Serializer, DamagedBytesReadAsMissing) {
    CSerializer out;
    out.writeString(1, "hello");
    out.writeStringMap(2, {{"k", "v"}});
    std::string object = out.finish();
    for (size_t cut = 0; cut < object.size(); ++cut) {
        CSerializer in;
        if (!in.load(object.substr(0, cut))) continue;
        std::string text = "before";
        std::map<std::string, std::string> map = {{"x", "y"}};
        if (!in.readString(1, text)) {
            EXPECT_EQ(text, "before") << cut;
        }
        if (!in.readStringMap(2, map)) {
            EXPECT_EQ(map.size(), 1u) << cut;
        }
    }
    // An index claiming more pairs than there are bytes.
    CSerializer in;
    EXPECT_FALSE(in.load(bytes({0xff, 0xff, 0xff, 0x7f, 1, 0, 0, 0})));
}

TEST(Serializer, UnindexedWriterWritesNoIndex) {
    CSerializer out(false);
    out.writeInt(3, 1);
    out.writeByte(0, 2);
    EXPECT_EQ(out.finish(), bytes({1, 0, 0, 0, 2}));
}

// An object that nests itself `depth` times below its field 1.
class CNested : public ISerializable {
  public:
    int depth = 0;
    int readDepth = 0;
    void write(IFieldWriter& out) const override {
        out.writeInt(2, depth);
        if (depth > 0) {
            CNested inner;
            inner.depth = depth - 1;
            out.writeObject(1, inner);
        }
    }
    void read(IFieldReader& in) override {
        int32_t d = 0;
        in.readInt(2, d);
        readDepth = d;
        CNested inner;
        if (in.readObject(1, inner)) readDepth = std::max(readDepth, inner.readDepth);
    }
};

TEST(Serializer, CollectionsAndDamage) {
    CSerializer out;
    writeStrings(out, 1, {"a", "bc", ""});
    writeStrings(out, 2, {"x"});
    std::string object = out.finish();

    CSerializer in;
    ASSERT_TRUE(in.load(object));
    std::vector<std::string> items = {"kept"};
    ASSERT_TRUE(readStrings(in, 1, items));
    EXPECT_EQ(items, (std::vector<std::string>{"a", "bc", ""}));
    EXPECT_FALSE(in.damaged());
    // A field not in the index is missing, not damage.
    EXPECT_FALSE(readStrings(in, 9, items));
    EXPECT_FALSE(in.damaged());

    // A count larger than the bytes left could hold is refused before any
    // element is read (and before anything is reserved for it).
    std::string huge = object;
    const size_t countAt = 4 + 8 * 2;
    huge[countAt] = huge[countAt + 1] = huge[countAt + 2] = static_cast<char>(0xff);
    CSerializer damaged;
    ASSERT_TRUE(damaged.load(huge));
    items = {"kept"};
    EXPECT_FALSE(readStrings(damaged, 1, items));
    EXPECT_EQ(items, std::vector<std::string>{"kept"});
    EXPECT_TRUE(damaged.damaged());
}

TEST(Serializer, NestingBeyondTheLimitReadsAsDamaged) {
    for (int depth : {CSerializer::kMaxDepth - 1, CSerializer::kMaxDepth + 5}) {
        CNested outer;
        outer.depth = depth;
        CSerializer out;
        out.writeObject(1, outer);
        CSerializer in;
        ASSERT_TRUE(in.load(out.finish()));
        CNested read;
        EXPECT_TRUE(in.readObject(1, read) == (depth < CSerializer::kMaxDepth)) << depth;
        EXPECT_EQ(in.damaged(), depth >= CSerializer::kMaxDepth) << depth;
    }
}

// Dynamically typed values go through the first extension that takes them.
class CIntExtension : public ISerializerExtension {
  public:
    bool write(CSerializer& out, const std::any& value) override {
        const int* v = std::any_cast<int>(&value);
        if (!v) return false;
        out.writeInt(7, *v);
        return true;
    }
    bool read(CSerializer& in, std::any& value) override {
        int* v = std::any_cast<int>(&value);
        if (!v) return false;
        int32_t read = 0;
        in.readInt(7, read);
        *v = read;
        return true;
    }
};

TEST(Serializer, ValuesThroughExtensions) {
    static CIntExtension extension;
    registerSerializerExtension(&extension);
    CSerializer out;
    EXPECT_TRUE(out.writeValue(1, std::any(41)));
    EXPECT_FALSE(out.writeValue(2, std::any(std::string("no extension"))));
    CSerializer in;
    ASSERT_TRUE(in.load(out.finish()));
    std::any value = 0;
    ASSERT_TRUE(in.readValue(1, value));
    EXPECT_EQ(std::any_cast<int>(value), 41);
    EXPECT_FALSE(in.hasField(2));
}

}  // namespace
}  // namespace vantrel
