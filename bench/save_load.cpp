// links: vantrel_app
//
// Saving and loading a slot of a large game: 200 image layers (each made by
// `lyc` and moved by `lyprop`), 5,000 game variables and a full message
// page, in an engine inside a headless main window (software back end).
// `save` is the whole slot written to its file (built, flushed to the disk
// and renamed over the old one); `load` reads it and restores the game,
// replaying every record. Targets: save <= 5 ms, load <= 50 ms on one core.
// The save folder is on /dev/shm when there is one, so the numbers are the
// engine's and not the disk's; `save_on_disk` writes to a folder on disk.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/configuration.h"
#include "app/main_window.h"
#include "base/dynamic_variables.h"
#include "engine/vantrel.h"
#include "graphics/memory_surface.h"
#include "input/input.h"
#include "platform/video_system.h"
#include "platform/window_geometry.h"
#include "platform/window_messages.h"

namespace {

using namespace vantrel;
namespace fs = std::filesystem;

constexpr int kLayers = 200;
constexpr int kVariables = 5000;

void writePng(const fs::path& path);

class Game {
  public:
    explicit Game(const fs::path& base) {
        m_folder = base / ("vantrel-bench-save-" + std::to_string(::getpid()));
        fs::create_directories(m_folder);
        writePng(m_folder / "tile.png");
        std::ofstream(m_folder / "main.iet") << "[stop]\n";
        fs::current_path(m_folder);
        CDynamicVariables::destroy();
        setConfigurationDefaults();
        auto& dv = CDynamicVariables::instance();
        dv.setString("GameDataPath", m_folder.string());
        dv.setInt("ini.Width", 640);
        dv.setInt("ini.Height", 480);
        CMessageQueue::instance().clear();
        if (CVideoSystem::start(true) ||
            m_window.createFitted(kCenterPosition, kCenterPosition, 640, 480, "Vantrel", "",
                                  mainWindowStyle(false, false), 10, nullptr))
            std::abort();
        m_window.update();
        CVantrel& e = engine();
        for (int n = 0; n < kLayers; ++n) {
            const std::string id = "l" + std::to_string(n);
            e.dispatch(CScriptBlock("lyc", {{"id", id}, {"file", "tile"}}, 1), false);
            e.dispatch(CScriptBlock("lyprop",
                                    {{"id", id},
                                     {"left", std::to_string(n * 3)},
                                     {"top", std::to_string(n * 2)},
                                     {"alpha", "200"}},
                                    1),
                       false);
        }
        for (int n = 0; n < kVariables; ++n)
            e.variables().setString("v" + std::to_string(n), "value " + std::to_string(n));
        e.dispatch(CScriptBlock("font", {{"size", "20"}, {"rubysize", "0"}}, 1), false);
        for (int line = 0; line < 12; ++line) {
            e.dispatch(CScriptBlock("print", "data", std::string(30, 'M'), 1), false);
            e.dispatch(CScriptBlock("rt", 1), false);
        }
        e.dispatch(CScriptBlock("flip", 1), false);
        m_window.update();
    }
    ~Game() {
        m_window.destroy();
        CInput::destroy();
        CMessageQueue::instance().clear();
        CVideoSystem::stop();
        std::error_code ec;
        fs::remove_all(m_folder, ec);
    }
    CVantrel& engine() { return *m_window.engine(); }

  private:
    fs::path m_folder;
    CMainWindow m_window;
};

void writePng(const fs::path& path) {
    // A minimal 1x1 RGBA PNG.
    static const unsigned char kPng[] = {
        0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48,
        0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00,
        0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x44, 0x41, 0x54, 0x78,
        0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0xF0, 0x1F, 0x00, 0x05, 0x00, 0x01, 0xFF, 0x89, 0x99,
        0x3D, 0x1D, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(kPng), sizeof kPng);
}

fs::path fastFolder() {
    std::error_code ec;
    if (fs::is_directory("/dev/shm", ec)) return "/dev/shm";
    return fs::temp_directory_path();
}

Game& game() {
    static Game* g = new Game(fastFolder());
    return *g;
}

void BM_Save(benchmark::State& state) {
    CVantrel& e = game().engine();
    for (auto _ : state) e.saveState("slot.dat", true);
    state.counters["bytes"] = double(fs::file_size("slot.dat"));
}
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond);

void BM_Load(benchmark::State& state) {
    CVantrel& e = game().engine();
    e.saveState("slot.dat", true);
    for (auto _ : state)
        if (e.loadFile("slot.dat")) state.SkipWithError("the slot did not load");
    state.counters["layers"] = double(e.saveData().layerBlocks().size());
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond);

void BM_SaveOnDisk(benchmark::State& state) {
    CVantrel& e = game().engine();
    const fs::path disk = fs::current_path().parent_path() == "/dev/shm"
                              ? fs::path("/var/tmp/vantrel-bench-save-disk")
                              : fs::temp_directory_path() / "vantrel-bench-save-disk";
    fs::create_directories(disk);
    auto& dv = CDynamicVariables::instance();
    dv.setString("SaveDataPath", disk.string());
    for (auto _ : state) e.saveState("slot.dat", true);
    dv.setString("SaveDataPath", "");
    std::error_code ec;
    fs::remove_all(disk, ec);
}
BENCHMARK(BM_SaveOnDisk)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
