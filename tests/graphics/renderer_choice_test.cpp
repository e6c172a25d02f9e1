// Which back end a window gets: asked for by switch, setting or environment,
// or chosen because OpenGL would rasterise in software.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>

#include "base/dynamic_variables.h"
#include "graphics/renderer_setup.h"

namespace vantrel {
namespace {

// Sets (or, for nullopt, clears) an environment variable for one scope.
class ScopedEnv {
  public:
    // The previous value is saved before the variable is changed so that the destructor can put it
    // back. Only the name pointer is kept, so the string it points to must outlive this object;
    // string literals do.
    ScopedEnv(const char* name, std::optional<std::string> value) : m_name(name) {
        if (const char* old = getenv(name)) m_old = old;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    // Restores the state from before the constructor ran: it sets the saved value back, or removes
    // the variable if it did not exist then.
    ~ScopedEnv() {
        if (m_old)
            setenv(m_name, m_old->c_str(), 1);
        else
            unsetenv(m_name);
    }

  private:
    const char* m_name;
    std::optional<std::string> m_old;
};

// The matching is expected to ignore case ("LLVMPIPE") and allow text around the name ("llvmpipe
// (LLVM …)"). Hardware names, the empty string and a null pointer must all give false.
TEST(RendererChoice, SoftwareRasteriserNames) {
    for (const char* name : {"llvmpipe (LLVM 15.0.6, 256 bits)", "softpipe", "Software Rasterizer",
                             "Mesa swrast", "LLVMPIPE"})
        EXPECT_TRUE(IsSoftwareRasteriserName(name)) << name;
    for (const char* name : {"AMD Radeon RX 6600 (radeonsi, navi23)", "Mesa Intel(R) UHD 620",
                             "NVIDIA GeForce RTX 3060/PCIe/SSE2", ""})
        EXPECT_FALSE(IsSoftwareRasteriserName(name)) << name;
    EXPECT_FALSE(IsSoftwareRasteriserName(nullptr));
}

TEST(RendererChoice, EnvironmentAndSettingsDecide) {
    // Destroying the singleton first means the next instance() starts fresh. With
    // ForceSoftwareRender false and VANTREL_RENDERER cleared, only the variables set below can
    // decide the result.
    CDynamicVariables::destroy();
    CDynamicVariables::instance().setBool("ini.ForceSoftwareRender", false);
    ScopedEnv noPreference("VANTREL_RENDERER", std::nullopt);
    {
        // LIBGL_ALWAYS_SOFTWARE=1 alone makes software expected and chosen. An explicit
        // VANTREL_RENDERER=OpenGL then overrides it, also in mixed case.
        ScopedEnv mesa("LIBGL_ALWAYS_SOFTWARE", "1");
        EXPECT_TRUE(SoftwareRasteriserExpected());
        EXPECT_TRUE(SoftwareRenderChosen());
        ScopedEnv opengl("VANTREL_RENDERER", "OpenGL");
        EXPECT_FALSE(SoftwareRenderChosen());
    }
    // Each of these Gallium driver names on its own counts as a software rasteriser being
    // expected.
    for (const char* driver : {"llvmpipe", "softpipe", "swrast"}) {
        ScopedEnv gallium("GALLIUM_DRIVER", driver);
        EXPECT_TRUE(SoftwareRasteriserExpected()) << driver;
    }
    {
        ScopedEnv software("VANTREL_RENDERER", "software");
        EXPECT_TRUE(SoftwareRenderChosen());
    }
    {
        // The switch and the setting win over VANTREL_RENDERER=opengl.
        ScopedEnv opengl("VANTREL_RENDERER", "opengl");
        // The setting forces software even against an explicit opengl request. Once the setting is
        // cleared, the request decides again: LIBGL_ALWAYS_SOFTWARE was unset when its scope
        // ended, so the result is false.
        CDynamicVariables::instance().setBool("ini.ForceSoftwareRender", true);
        EXPECT_TRUE(SoftwareRenderChosen());
        CDynamicVariables::instance().setBool("ini.ForceSoftwareRender", false);
        EXPECT_FALSE(SoftwareRenderChosen());
    }
}

}  // namespace
}  // namespace vantrel
