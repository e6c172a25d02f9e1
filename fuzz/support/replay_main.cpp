// Runs every file of the folders given on the command line (missing folders
// are skipped) once through the target's entry point, as libFuzzer would, so
// that the seed corpus and every fixed crasher are checked by the normal
// tests. A crash or sanitizer report fails the test, and so do the resource
// faults libFuzzer would report: an input that keeps more than kMemoryLimit
// allocated at once, or that runs longer than kTimeLimitSeconds. The name of
// each file is printed before it runs.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

// No input of the corpus may hold more than this at once: the largest
// picture the engine accepts is 1 GiB, and small files never justify it.
constexpr size_t kMemoryLimit = size_t(1) << 30;
constexpr unsigned kTimeLimitSeconds = 20;

char g_current[4096] = "";

void writeError(const char* what) {
    const char* parts[] = {"replay: ", what, ": ", g_current, "\n"};
    for (const char* part : parts) {
        ssize_t ignored = ::write(2, part, std::strlen(part));
        (void)ignored;
    }
}

void onAlarm(int) {
    writeError("input ran too long");
    std::abort();
}

}  // namespace

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VANTREL_REPLAY_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define VANTREL_REPLAY_ASAN 1
#endif

#ifdef VANTREL_REPLAY_ASAN
// Under AddressSanitizer its allocator refuses (and reports) any single
// allocation beyond the limit.
extern "C" const char* __asan_default_options() {
    return "max_allocation_size_mb=1024:allocator_may_return_null=0";
}
#else
// Without a sanitizer the allocation functions are wrapped to count the bytes
// held; glibc exports its own under these names.
#include <errno.h>
#include <malloc.h>
extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);
extern "C" void* __libc_memalign(size_t, size_t);
extern "C" void __libc_free(void*);

namespace {
// Signed: blocks allocated before the count began may be freed under it.
std::atomic<int64_t> g_held{0};

void* counted(void* p) {
    if (!p) return p;
    const int64_t bytes = int64_t(malloc_usable_size(p));
    if (g_held.fetch_add(bytes) + bytes > int64_t(kMemoryLimit)) {
        writeError("input holds more than 1 GiB");
        std::abort();
    }
    return p;
}
bool refuse(size_t bytes) {
    if (bytes <= kMemoryLimit) return false;
    writeError("input asked for an allocation of more than 1 GiB");
    std::abort();
}
}  // namespace

extern "C" void* malloc(size_t bytes) {
    refuse(bytes);
    return counted(__libc_malloc(bytes));
}
extern "C" void* calloc(size_t count, size_t bytes) {
    if (bytes && count > SIZE_MAX / bytes) return nullptr;
    refuse(count * bytes);
    return counted(__libc_calloc(count, bytes));
}
extern "C" void* realloc(void* p, size_t bytes) {
    refuse(bytes);
    if (p) g_held -= int64_t(malloc_usable_size(p));
    void* q = __libc_realloc(p, bytes);
    if (!q && p && bytes) {
        g_held += int64_t(malloc_usable_size(p));
        return nullptr;
    }
    return counted(q);
}
extern "C" void free(void* p) {
    if (p) g_held -= int64_t(malloc_usable_size(p));
    __libc_free(p);
}
extern "C" void* memalign(size_t alignment, size_t bytes) {
    refuse(bytes);
    return counted(__libc_memalign(alignment, bytes));
}
extern "C" void* aligned_alloc(size_t alignment, size_t bytes) {
    return memalign(alignment, bytes);
}
extern "C" int posix_memalign(void** out, size_t alignment, size_t bytes) {
    refuse(bytes);
    void* p = counted(__libc_memalign(alignment, bytes));
    if (!p) return ENOMEM;
    *out = p;
    return 0;
}
#endif

int main(int argc, char** argv) {
    if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
    std::vector<std::filesystem::path> files;
    for (int i = 1; i < argc; ++i) {
        std::error_code error;
        if (!std::filesystem::is_directory(argv[i], error)) continue;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(argv[i], error))
            if (entry.is_regular_file()) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    if (files.empty()) {
        std::fprintf(stderr, "no input files\n");
        return 1;
    }
    ::signal(SIGALRM, onAlarm);
    for (const auto& path : files) {
        std::snprintf(g_current, sizeof g_current, "%s", path.c_str());
        std::fprintf(stderr, "%s\n", path.c_str());
        std::ifstream in(path, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
        // libFuzzer never passes a null pointer, not even for an empty input.
        static const uint8_t kNone = 0;
        ::alarm(kTimeLimitSeconds);
        LLVMFuzzerTestOneInput(bytes.empty() ? &kNone : bytes.data(), bytes.size());
        ::alarm(0);
    }
    std::fprintf(stderr, "%zu inputs replayed\n", files.size());
    return 0;
}
