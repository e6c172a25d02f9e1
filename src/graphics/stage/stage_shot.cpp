// Writing the presented picture to a PNG file.
#include <cstdio>

#include "debug/log.h"
#include "graphics/image/png_codec.h"
#include "graphics/memory_surface.h"
#include "graphics/stage/stage.h"

namespace vantrel {

bool CStage::WriteScreenPng(const std::string& path) {
    CSurface picture;
    m_renderer->Capture(&picture);
    CPng::CBuffer buffer(size_t(1) << 20);
    // A capture of width 0 counts as failure, just as an encoding error does; the encode buffer
    // starts at 1 MiB.
    if (picture.GetWidth() <= 0 || m_png->Save(&picture, buffer, -1)) {
        log(1, "画面を PNG にできません: %s", path.c_str());
        return true;
    }
    std::FILE* out = std::fopen(path.c_str(), "wb");
    bool failed = !out;
    if (out) {
        failed = std::fwrite(buffer.Data(), 1, buffer.Size(), out) != buffer.Size();
        // fclose is always called and its result counts too, so an error at close is reported even
        // after a complete fwrite.
        failed = std::fclose(out) != 0 || failed;
    }
    if (failed) log(1, "画面の PNG を書き込めません: %s", path.c_str());
    return failed;
}

}  // namespace vantrel
