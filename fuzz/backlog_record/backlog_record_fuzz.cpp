// The backlog's save-slot record as a save file brings it: the bytes of one
// object of the save container. What is read is written again and read back,
// which must give the same pages.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "file/serializer.h"
#include "save/backlog.h"
#include "support/fuzz_support.h"

using namespace vantrel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CSerializer in;
    if (!in.load(std::string(fuzz::asText(data, size)))) return 0;
    CBackLog backlog;
    backlog.read(in);
    if (backlog.size() > CBackLog::kMaxPages || backlog.pageFonts().size() != backlog.size())
        std::abort();

    CSerializer out;
    backlog.write(out);
    CSerializer again;
    if (!again.load(out.finish())) std::abort();
    CBackLog copy;
    copy.read(again);
    if (copy.size() != backlog.size()) std::abort();
    for (size_t page = 0; page < backlog.size(); ++page)
        if (!(copy.pageBlocks()[page] == backlog.pageBlocks()[page])) std::abort();
    // Paging without a layer is refused, whatever was read.
    if (!copy.enterBacklog(nullptr)) std::abort();
    return 0;
}
