// The debugger channel with both ends in this process: the order of
// messages, the queue while a reply is awaited, and what a damaged length
// in the shared memory can do.
#include "debugserver/process_communication.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

namespace vantrel {
namespace {

// A name of its own for every channel, so tests running at the same time on
// this machine never meet.
std::string channelName() {
    static int count = 0;
    return "VantrelTest_" + std::to_string(getpid()) + "_" + std::to_string(++count);
}

class Recorder : public CProcessCommunication {
  public:
    using CProcessCommunication::CProcessCommunication;
    std::vector<std::string> requests;
    std::vector<std::string> replies;
    std::string answer = "ok";

  protected:
    void onRequest(uint8_t* bytes, size_t& length) override {
        requests.emplace_back(reinterpret_cast<char*>(bytes), length);
        std::memcpy(bytes, answer.data(), answer.size());
        length = answer.size();
    }
    void onReply(const uint8_t* bytes, size_t length) override {
        replies.emplace_back(reinterpret_cast<const char*>(bytes), length);
    }
};

TEST(ProcessCommunication, MessagesSentWhileAwaitingAReplyFollowIt) {
    const std::string name = channelName();
    Recorder server(name, 256);
    Recorder client(name, 0);
    ASSERT_TRUE(server.valid());
    ASSERT_TRUE(client.valid());
    EXPECT_EQ(client.capacity(), 252u);

    EXPECT_FALSE(client.send("first", 5));
    EXPECT_TRUE(client.awaitingReply());
    EXPECT_FALSE(client.send("second", 6));
    EXPECT_FALSE(client.send("third", 5));
    EXPECT_EQ(client.queuedMessages(), 2u);

    client.poll();  // no reply yet: nothing moves
    EXPECT_EQ(client.queuedMessages(), 2u);
    server.poll();
    ASSERT_EQ(server.requests.size(), 1u);
    server.poll();  // one request, one answer
    EXPECT_EQ(server.requests.size(), 1u);

    for (int i = 0; i < 4; ++i) {
        client.poll();
        server.poll();
    }
    EXPECT_EQ(server.requests, (std::vector<std::string>{"first", "second", "third"}));
    EXPECT_EQ(client.replies, (std::vector<std::string>{"ok", "ok", "ok"}));
    EXPECT_FALSE(client.awaitingReply());
}

TEST(ProcessCommunication, RolesAndSizesThatCannotSend) {
    const std::string name = channelName();
    Recorder missing(name, 0);
    EXPECT_FALSE(missing.valid()) << "no debugger has made the channel";
    EXPECT_TRUE(missing.send("x", 1));

    Recorder server(name, 64);
    EXPECT_TRUE(server.send("x", 1)) << "the server does not send";
    Recorder client(name, 0);
    ASSERT_TRUE(client.valid());
    const std::string tooLong(client.capacity() + 1, 'x');
    EXPECT_TRUE(client.send(tooLong.data(), tooLong.size()));
    EXPECT_FALSE(client.send(tooLong.data(), client.capacity()));
}

// The other process may write any length: it is cut to the shared memory.
TEST(ProcessCommunication, LengthBeyondTheMemoryIsCut) {
    const std::string name = channelName();
    Recorder server(name, 64);
    Recorder client(name, 0);
    client.send("hello", 5);
    server.answer = "";
    server.poll();
    // A debugger that writes a length of 4 GB as its reply.
    const int fd = shm_open(("/" + name + "_map").c_str(), O_RDWR, 0);
    ASSERT_GE(fd, 0);
    void* view = mmap(nullptr, 64, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    ASSERT_NE(view, MAP_FAILED);
    std::memset(view, 0xFF, 4);
    munmap(view, 64);
    client.poll();
    ASSERT_EQ(client.replies.size(), 1u);
    EXPECT_EQ(client.replies[0].size(), 60u);
}

TEST(ProcessCommunication, FlushGivesUpWithoutAnswer) {
    const std::string name = channelName();
    Recorder server(name, 64);
    Recorder client(name, 0);
    client.send("a", 1);
    client.send("b", 1);
    client.flush(50);  // nobody answers: returns after the time
    EXPECT_TRUE(client.awaitingReply());
    EXPECT_EQ(client.queuedMessages(), 1u);
}

}  // namespace
}  // namespace vantrel
