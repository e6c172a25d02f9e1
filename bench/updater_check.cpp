// links: vantrel_updater vantrel_net_loopback
// Updater: digest throughput of a file read in 1 MiB blocks (beside hashing
// the same bytes in memory), and checking an up-to-date game folder with a
// filled digest cache against a loopback server.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "loopback_server.h"
#include "updater/digest_cache.h"
#include "updater/file_digest.h"
#include "updater/updater.h"

namespace {

using namespace vantrel;
namespace fs = std::filesystem;

// A folder under the temporary folder, removed at the end.
class BenchFolder {
  public:
    BenchFolder() {
        std::string pattern = (fs::temp_directory_path() / "vantrel-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        path = pattern;
    }
    ~BenchFolder() {
        std::error_code error;
        fs::remove_all(path, error);
    }
    void write(const std::string& name, const std::string& bytes) const {
        fs::create_directories((path / name).parent_path());
        std::ofstream(path / name, std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    fs::path path;
};

std::string pattern(size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 2654435761u + seed) >> 13);
    return bytes;
}

void BM_FileDigest(benchmark::State& state) {
    BenchFolder folder;
    std::string bytes = pattern(64u << 20, 1);
    folder.write("big.bin", bytes);
    std::string path = (folder.path / "big.bin").string();
    for (auto _ : state) benchmark::DoNotOptimize(digestOfFile(path));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_FileDigest)->Unit(benchmark::kMillisecond);

// Yardstick: the same bytes hashed in memory, without reading a file.
void BM_MemoryDigest(benchmark::State& state) {
    std::string bytes = pattern(64u << 20, 1);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    for (auto _ : state) {
        EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha1(), nullptr);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_MemoryDigest)->Unit(benchmark::kMillisecond);

// An up-to-date folder of N files whose digests are all in the cache: one
// list request and one look at each file.
void BM_WarmCheck(benchmark::State& state) {
    BenchFolder folder;
    CDigestCache cache;
    std::string list;
    for (int i = 0; i < state.range(0); ++i) {
        std::string name = "data" + std::to_string(i % 100) + "/file" + std::to_string(i) + ".bin";
        std::string bytes = pattern(256, static_cast<unsigned>(i));
        folder.write(name, bytes);
        std::string digest = *digestOfFile((folder.path / name).string());
        cache.entries()[name] = digest;
        list += name + "," + digest + "\n";
    }
    cache.save((folder.path / "cache.dat").string());
    std::string response =
        "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(list.size()) + "\r\n\r\n" + list;
    loopback::CLoopbackServer server([&](loopback::CLoopbackConnection& connection) {
        std::string request;
        while (connection.readRequest(request)) {
            if (!connection.send(response)) return;
        }
    });
    for (auto _ : state) {
        CUpdater::COptions options;
        options.root = folder.path.string();
        options.console = nullptr;
        CUpdater updater(
            readUpdaterArguments({{"crc", "cache.dat"},
                                  {"host", "127.0.0.1:" + std::to_string(server.port())},
                                  {"dir", "/"},
                                  {"check", ""},
                                  {"silent", ""}}),
            options);
        if (updater.run() != 2) state.SkipWithError("the folder was not up to date");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WarmCheck)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
