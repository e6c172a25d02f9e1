#include "graphics/renderer_setup.h"

#include <variant>

#include "base/dynamic_variables.h"
#include "graphics/gl/gl_renderer.h"
#include "graphics/layer/layer.h"
#include "graphics/software/software_renderer.h"

namespace vantrel {

bool SoftwareRenderRequested() {
    const CDynamicVariables& vars = CDynamicVariables::instance();
    try {
        if (vars.getStringMap("ApplicationArguments").count("fsr") != 0) return true;
    } catch (const std::bad_variant_access&) {
    }
    try {
        return vars.getBool("ini.ForceSoftwareRender");
    } catch (const std::bad_variant_access&) {
        return vars.getInt("ini.ForceSoftwareRender") != 0;
    }
}

std::shared_ptr<CGraphicRenderer> CreateGraphicRenderer(bool forceSoftware, int headlessWidth,
                                                        int headlessHeight) {
    auto registry = std::make_shared<CGraphicRenderer>();
    if (!forceSoftware) {
        auto gl = std::make_shared<CGlRenderer>();
        registry->AddRenderer(gl, std::make_shared<CGlLayerFactory>(gl),
                              std::make_shared<CGlSurfaceFactory>(gl));
    }
    auto software = std::make_shared<CSoftwareRenderer>();
    software->SetHeadlessSize(headlessWidth, headlessHeight);
    registry->AddRenderer(software, std::make_shared<CLayerFactory>(software),
                          std::make_shared<CSurfaceFactory>());
    return registry;
}

}  // namespace vantrel
