// Images decoded ahead of need: starting the predictor and feeding it.
#include <cstdlib>

#include "base/dynamic_variables.h"
#include "graphics/image/graphic_loaders.h"
#include "graphics/image/jpg_codec.h"
#include "graphics/image/png_codec.h"
#include "graphics/image/psd_loader.h"
#include "graphics/stage/image_predictor.h"
#include "graphics/stage/stage.h"
#include "graphics/stage/surface_manager.h"

namespace vantrel {

void CStage::StartPrediction() {
    const int64_t budget = CDynamicVariables::instance().getInt("ini.PredictCacheSize");
    const char* forced = std::getenv("VANTREL_PREDICT");
    if (budget <= 0 || (forced && std::string(forced) == "0")) return;
    // The worker decodes with loaders of its own, registered in the same
    // order as the stage's.
    auto makeLoaders = [] {
        auto loaders = std::make_shared<CGraphicLoaders>(nullptr);
        loaders->AddLoader(std::make_shared<CPng>());
        loaders->AddLoader(std::make_shared<CJpg>());
        loaders->AddLoader(std::make_shared<CPsdLoader>());
        return loaders;
    };
    m_predictor =
        std::make_unique<CImagePredictor>(m_loaders, makeLoaders, m_surfaceFactory, budget);
    m_surfaceManager->SetPredictor(m_predictor.get());
}

void CStage::PredictImages(const std::vector<std::string>& names) {
    if (!m_predictor) return;
    std::vector<std::string> wanted;
    for (const std::string& name : names)
        if (!m_surfaceManager->Holds(name)) wanted.push_back(name);
    m_predictor->Predict(wanted);
}

void CStage::PumpPrediction() {
    if (m_predictor) m_predictor->Pump();
}

}  // namespace vantrel
