/*
 * Tests a stream that keeps written bytes in a list of blocks. Each new block is at least twice
 * the last one. Writes can go to the front in a block of their own. The blocks can be flattened
 * into one block, read from a set position, pointed at outside memory, or moved into another
 * stream. The helpers observe the stream through blocks() and flatten(), which is what most checks
 * compare.
 */
#include "file/binary_stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantrel {
namespace {

// Lists each block's length in order, front block first, so a test can see how writes were split.
std::vector<size_t> blockLengths(const CBinaryStream& stream) {
    std::vector<size_t> lengths;
    for (const auto& block : stream.blocks()) lengths.push_back(block.length);
    return lengths;
}

// flatten() gives null for an empty stream, which becomes an empty string here.
std::string contents(CBinaryStream& stream) {
    const CBinaryStream::CMemoryInfo* block = stream.flatten();
    return block ? std::string(reinterpret_cast<const char*>(block->data), block->length) : "";
}

TEST(BinaryStreamTest, BlocksGrowToTwiceTheLastOne) {
    CBinaryStream stream;
    const std::string a(1000, 'a'), b(100, 'b'), c(10000, 'c');
    stream.write(a.data(), a.size());
    EXPECT_EQ(blockLengths(stream), std::vector<size_t>{1000});
    EXPECT_EQ(stream.used(), 1000u);
    EXPECT_EQ(stream.freeBytes(), 24u);  // first block: at least 1024

    // 24 bytes fill the first block, the rest opens a block of 2 x 1024.
    stream.write(b.data(), b.size());
    EXPECT_EQ(blockLengths(stream), (std::vector<size_t>{1024, 76}));
    // The free bytes are what the 2048-byte block still lacks: 2048 - 76 = 1972.
    EXPECT_EQ(stream.freeBytes(), 2048u - 76u);

    // Larger than twice the previous block: the new block takes the rest whole.
    stream.write(c.data(), c.size());
    const size_t firstPart = 2048 - 76;
    // The 10000 bytes first fill the 1972 free bytes, leaving 8028; that is more than 2 x 2048, so
    // the third block holds exactly 8028 and none are free.
    EXPECT_EQ(blockLengths(stream), (std::vector<size_t>{1024, 2048, c.size() - firstPart}));
    EXPECT_EQ(stream.freeBytes(), 0u);
    // Position and size both equal 1000 + 100 + 10000 = 11100, because every write here appended.
    EXPECT_EQ(stream.position(), 11100u);
    EXPECT_EQ(stream.size(), 11100u);
    EXPECT_EQ(contents(stream), a + b + c);
}

TEST(BinaryStreamTest, ToFrontGoesBeforeEverything) {
    CBinaryStream stream;
    stream.write("data", 4);
    // With the third argument true, the 3 bytes get their own exact-size block placed before the
    // existing one.
    stream.write("IDX", 3, true);
    EXPECT_EQ(blockLengths(stream), (std::vector<size_t>{3, 4}));
    stream.write("more", 4);  // still appends to the last block
    // Position counts the bytes of all blocks: 3 + 4 + 4 = 11.
    EXPECT_EQ(stream.position(), 11u);
    EXPECT_EQ(contents(stream), "IDXdatamore");

    CBinaryStream onlyFront;
    onlyFront.write("xy", 2, true);
    onlyFront.write("z", 1);  // the exact-size block is full: a new one follows
    EXPECT_EQ(blockLengths(onlyFront), (std::vector<size_t>{2, 1}));
    EXPECT_EQ(contents(onlyFront), "xyz");
}

TEST(BinaryStreamTest, FlattenJoinsIntoOneOwnedReadBlock) {
    CBinaryStream empty;
    EXPECT_EQ(empty.flatten(), nullptr);

    CBinaryStream stream;
    const std::string big(3000, 'q');
    stream.write(big.data(), big.size());
    stream.write("tail", 4);
    stream.write("head", 4, true);
    // The three blocks become one block owned by the stream: 4 + 3000 + 4 = 3008 bytes.
    const auto* block = stream.flatten();
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(block->owned);
    EXPECT_EQ(block->length, 3008u);
    EXPECT_EQ(stream.blocks().size(), 1u);

    // Writes left the position at the end, so it is set back to 0 before reading.
    stream.setPosition(0);
    char head[4];
    ASSERT_EQ(stream.read(head, 4), 4u);
    EXPECT_EQ(std::string(head, 4), "head");
}

TEST(BinaryStreamTest, AttachReadsForeignMemoryAndShortReadsCopyNothing) {
    const char memory[] = "0123456789";
    CBinaryStream stream;
    stream.write("old", 3);
    // attach replaces the earlier "old" bytes and resets the position; the single block points at
    // the caller's memory and is not owned.
    stream.attach(memory, 10);
    EXPECT_EQ(stream.position(), 0u);
    ASSERT_EQ(stream.blocks().size(), 1u);
    EXPECT_EQ(stream.blocks()[0].data, reinterpret_cast<const uint8_t*>(memory));
    EXPECT_FALSE(stream.blocks()[0].owned);

    char buffer[8] = {'-', '-', '-', '-', '-', '-', '-', '-'};
    ASSERT_EQ(stream.read(buffer, 6), 6u);
    EXPECT_EQ(std::string(buffer, 6), "012345");
    // A read asking for more than remains returns 0, moves nothing and leaves the buffer as it
    // was.
    EXPECT_EQ(stream.read(buffer, 5), 0u);  // only 4 left
    EXPECT_EQ(stream.position(), 6u);
    EXPECT_EQ(std::string(buffer, 6), "012345");
    ASSERT_EQ(stream.read(buffer, 4), 4u);
    EXPECT_EQ(std::string(buffer, 4), "6789");

    // Writing after attach never touches the foreign memory.
    stream.write("!", 1);
    EXPECT_EQ(std::string(memory), "0123456789");
    // The written byte follows the attached data, while the caller's memory above stays unchanged.
    EXPECT_EQ(contents(stream), "0123456789!");

    // clear drops every block, so size and position return to 0 and any read gives 0 bytes.
    stream.clear();
    EXPECT_EQ(stream.size(), 0u);
    EXPECT_EQ(stream.position(), 0u);
    EXPECT_EQ(stream.read(buffer, 1), 0u);
}

TEST(BinaryStreamTest, AppendMovesBlocksToEitherEnd) {
    CBinaryStream body, front, back;
    body.write("body", 4);
    front.write("F1", 2);
    front.write("F0", 2, true);
    back.write("back", 4);

    // With true, front's blocks go before body's, and front is left with no blocks and size 0.
    body.append(front, true);
    EXPECT_EQ(front.size(), 0u);
    EXPECT_TRUE(front.blocks().empty());
    body.append(back);
    // 12 = 4 + 4 + 4, the end after both appends.
    EXPECT_EQ(body.position(), 12u);
    // The appended stream's last block is now written to; the partly filled
    // blocks before it keep only their data.
    body.write("+", 1);
    EXPECT_EQ(contents(body), "F0F1bodyback+");

    CBinaryStream empty;
    // Appending into an empty stream takes over all of body's blocks in their order.
    empty.append(body);
    EXPECT_EQ(contents(empty), "F0F1bodyback+");
}

}  // namespace
}  // namespace vantrel
