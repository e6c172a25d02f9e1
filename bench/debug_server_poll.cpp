// links: vantrel_debugserver
//
// What the debug server costs a frame: one poll with the server idle, with
// 62 silent connections open (the most it serves at once besides its
// listening sockets), and one poll that answers a whole request arriving in
// it. The poll runs once per frame, so each figure is what a frame pays.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "debugserver/http_actor.h"
#include "debugserver/server_socket.h"

namespace {

class Answer : public vantrel::CHttpActor {
  public:
    using CHttpActor::CHttpActor;
    void onGet(const std::string& target) override { respondOk(target.data(), target.size()); }
    void onPost(const std::string&, const std::string& body) override {
        respondOk(body.data(), body.size());
    }
};

class Factory : public vantrel::CActorFactory {
  public:
    std::unique_ptr<vantrel::CActor> create(int socket, const std::string& peer) override {
        return std::make_unique<Answer>(socket, peer);
    }
};

int connectTo(uint16_t port) {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(s);
        return -1;
    }
    return s;
}

void BM_PollIdle(benchmark::State& state) {
    vantrel::CServerSocket server(std::make_unique<Factory>(), 0);
    server.poll();
    std::vector<int> peers;
    for (int i = 0; i < state.range(0); ++i) peers.push_back(connectTo(server.port()));
    for (int i = 0; i < 100; ++i) server.poll();  // all accepted
    for (auto _ : state) server.poll();
    state.counters["connections"] = static_cast<double>(server.connections());
    for (int s : peers) ::close(s);
}
BENCHMARK(BM_PollIdle)->Arg(0)->Arg(62);

void BM_PollAnswersARequest(benchmark::State& state) {
    vantrel::CServerSocket server(std::make_unique<Factory>(), 0);
    server.poll();
    const int peer = connectTo(server.port());
    for (int i = 0; i < 10; ++i) server.poll();
    const std::string request =
        "GET /var/s.name HTTP/1.1\r\nHost: localhost:" + std::to_string(server.port()) + "\r\n\r\n";
    char buffer[4096];
    for (auto _ : state) {
        state.PauseTiming();
        ::send(peer, request.data(), request.size(), MSG_NOSIGNAL);
        state.ResumeTiming();
        server.poll();
        state.PauseTiming();
        while (::recv(peer, buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
        }
        state.ResumeTiming();
    }
    ::close(peer);
}
BENCHMARK(BM_PollAnswersARequest);

}  // namespace

BENCHMARK_MAIN();
