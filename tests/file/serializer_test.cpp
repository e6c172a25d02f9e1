#include "file/serializer.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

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

}  // namespace
}  // namespace vantrel
