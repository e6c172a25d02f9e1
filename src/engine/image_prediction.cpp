// Image prediction: at a wait, the images of the blocks ahead are decoded
// ahead of need by the stage's predictor.
#include "engine/image_scan.h"
#include "engine/vantrel.h"
#include "graphics/stage/stage.h"

namespace vantrel {

void CVantrel::predictImages() {
    if (!m_stage || !m_stage->GetPredictor()) return;
    const int status = m_caret.status;
    const bool waiting = status == kClickWait || status == kStop || status == kWait;
    // While skipping, waits pass at once and the scan would only cost time.
    if (waiting && !isSkipping() &&
        !(m_predicted && m_predictedFile == m_caret.file && m_predictedIndex == m_caret.index)) {
        m_predicted = true;
        m_predictedFile = m_caret.file;
        m_predictedIndex = m_caret.index;
        CImageScanSource source;
        source.blocks = [this](const std::string& file) { return m_scenarios.blocks(file); };
        source.labelIndex = [this](const std::string& file, const std::string& label) {
            return m_scenarios.labelIndex(file, label);
        };
        source.isTag = [this](std::string_view name) { return m_tags.find(name) != nullptr; };
        source.macroFiles = m_macroFiles;
        std::vector<CScanPosition> returns;
        for (const CCaret& frame : m_callStack) returns.push_back({frame.file, frame.index});
        m_stage->PredictImages(scanImagesAhead(source, {m_caret.file, m_caret.index}, returns));
        // The frame that reached the wait did its work already (a scene
        // change, new text): the files are read from the next one on.
        return;
    }
    m_stage->PumpPrediction();
}

}  // namespace vantrel
