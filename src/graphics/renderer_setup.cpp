/*
 * Chooses between the OpenGL and software back ends and builds the registry that tries them.
 * SoftwareRenderChosen checks, in order: an explicit request by command-line switch or property,
 * then VANTREL_RENDERER, then automatic detection, which is skipped once SetOpenGlNeeded(true) has
 * been called. Detection reads Mesa's environment variables and probes device nodes, so it works
 * before any OpenGL library is loaded. CreateGraphicRenderer registers OpenGL first unless
 * software is forced, then always the software compositor.
 */
#include "graphics/renderer_setup.h"

#include <strings.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <variant>

#include "base/dynamic_variables.h"
#include "graphics/gl/gl_renderer.h"
#include "graphics/layer/layer.h"
#include "graphics/software/software_renderer.h"

namespace vantrel {

bool SoftwareRenderRequested() {
    const CDynamicVariables& vars = CDynamicVariables::instance();
    // An argument value that is not a string map throws; it then counts as no switch.
    try {
        if (vars.getStringMap("ApplicationArguments").count("fsr") != 0) return true;
    } catch (const std::bad_variant_access&) {
    }
    try {
        // The property may be stored as a bool or an int; the int form is tried only when the bool
        // access throws, and a failure there propagates.
        return vars.getBool("ini.ForceSoftwareRender");
    } catch (const std::bad_variant_access&) {
        return vars.getInt("ini.ForceSoftwareRender") != 0;
    }
}

namespace {

bool equalsNoCase(const char* a, const char* b) {
    // A null string never matches, so an unset variable equals nothing.
    return a && strcasecmp(a, b) == 0;
}

// A device node OpenGL could draw with in hardware.
bool graphicsDevicePresent() {
    std::error_code ec;
    // The error_code overload turns a missing or unreadable /dev/dri into an empty loop instead of
    // an exception.
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
        const std::string name = entry.path().filename().string();
        // rfind at position 0 is a prefix test; the node counts only when it is both readable and
        // writable.
        if (name.rfind("renderD", 0) == 0 && ::access(entry.path().c_str(), R_OK | W_OK) == 0)
            return true;
    }
    return ::access("/dev/nvidiactl", R_OK | W_OK) == 0;
}

}  // namespace

bool IsSoftwareRasteriserName(const char* name) {
    if (!name) return false;
    std::string lower = name;
    // ASCII-only lowercasing, independent of locale, so "SWRAST" in a renderer name matches
    // swrast.
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    for (const char* known : {"llvmpipe", "softpipe", "swrast", "software rasterizer"})
        if (lower.find(known) != std::string::npos) return true;
    return false;
}

bool SoftwareRasteriserExpected() {
    const char* always = std::getenv("LIBGL_ALWAYS_SOFTWARE");
    // A set, non-empty value other than "0" or "false" in any case, such as "1" or "yes", turns
    // software rasterising on.
    if (always && *always && std::strcmp(always, "0") != 0 && !equalsNoCase(always, "false"))
        return true;
    const char* gallium = std::getenv("GALLIUM_DRIVER");
    if (equalsNoCase(gallium, "llvmpipe") || equalsNoCase(gallium, "softpipe") ||
        equalsNoCase(gallium, "swrast"))
        return true;
    // Without a usable hardware device node OpenGL is assumed to fall back to software.
    return !graphicsDevicePresent();
}

RendererPreference RendererPreferenceFromEnvironment() {
    const char* value = std::getenv("VANTREL_RENDERER");
    if (equalsNoCase(value, "opengl")) return RendererPreference::OpenGl;
    if (equalsNoCase(value, "software")) return RendererPreference::Software;
    return RendererPreference::Automatic;
}

namespace {
bool g_openGlNeeded = false;
}  // namespace

void SetOpenGlNeeded(bool needed) {
    g_openGlNeeded = needed;
}

bool OpenGlKeptOnSoftwareRasteriser() {
    // True when SetOpenGlNeeded(true) was called or VANTREL_RENDERER is opengl.
    return g_openGlNeeded || RendererPreferenceFromEnvironment() == RendererPreference::OpenGl;
}

bool SoftwareRenderChosen() {
    // An explicit request wins over the environment: VANTREL_RENDERER=opengl does not override the
    // fsr switch.
    if (SoftwareRenderRequested()) return true;
    switch (RendererPreferenceFromEnvironment()) {
        case RendererPreference::OpenGl:
            return false;
        case RendererPreference::Software:
            return true;
        case RendererPreference::Automatic:
            break;
    }
    // Needing OpenGL suppresses only automatic detection; an explicit software request above still
    // wins.
    return !g_openGlNeeded && SoftwareRasteriserExpected();
}

std::shared_ptr<CGraphicRenderer> CreateGraphicRenderer(bool forceSoftware, int headlessWidth,
                                                        int headlessHeight) {
    // The order of AddRenderer calls is the order in which back ends are tried.
    auto registry = std::make_shared<CGraphicRenderer>();
    if (!forceSoftware) {
        auto gl = std::make_shared<CGlRenderer>();
        registry->AddRenderer(gl, std::make_shared<CGlLayerFactory>(gl),
                              std::make_shared<CGlSurfaceFactory>(gl));
    }
    auto software = std::make_shared<CSoftwareRenderer>();
    // Only the software back end receives the headless size.
    software->SetHeadlessSize(headlessWidth, headlessHeight);
    registry->AddRenderer(software, std::make_shared<CLayerFactory>(software),
                          std::make_shared<CSurfaceFactory>());
    return registry;
}

}  // namespace vantrel
