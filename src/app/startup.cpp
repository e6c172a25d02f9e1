/*
 * Starts and runs the engine. It reads the command line into RunOptions and the property bag, and
 * turns relative file options into absolute paths while still in the starting folder. It then
 * moves into the game folder, selects the root archive, reads system.ini through it, and builds
 * and runs the main window. Option problems are collected in one list and reported only after
 * system.ini has set up the log sink. Every return after CVideoSystem::start goes through
 * shutdownProcess.
 */
#include "app/startup.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "app/configuration.h"
#include "app/main_window.h"
#include "app/root_archive.h"
#include "app/run_options.h"
#include "base/clock.h"
#include "base/command_line.h"
#include "base/dynamic_variables.h"
#include "base/ini.h"
#include "debug/log.h"
#include "file/file.h"
#include "file/pack_file.h"
#include "file/read_game_file.h"
#include "graphics/tween/tween_registry.h"
#include "input/input.h"
#include "input/input_script.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/video_system.h"
#include "platform/window_geometry.h"

namespace vantrel {

namespace {
const char* const kStartupError =
    "ウィンドウの生成に失敗したか、起動スクリプトの読み込みに失敗したため、エンジンを起動できません"
    "。";
const char* const kStartupErrorCaption = "起動エラー";
const char* const kWindowClassName = "Vantrel";

const char* const kUsage =
    "Usage: vantrel [GAME_FOLDER] [OPTIONS]\n"
    "\n"
    "Runs the game in GAME_FOLDER (default: the folder of the executable).\n"
    "Options start with - or /; put the game folder first.\n"
    "\n"
    "  -fsr               draw with the software renderer\n"
    "  -archivekey HEX40  20-byte key (40 hexadecimal digits) for pf3 archives\n"
    "  -headless          no window and no audio device; a virtual clock that\n"
    "                     advances one frame period per frame\n"
    "  -frames N          end the run cleanly after N frames\n"
    "  -log FILE          append the log to FILE (errors always, the rest as\n"
    "                     DEBUG_MODE and DEBUG_LEVEL in system.ini say)\n"
    "  -input FILE        play keyboard and mouse input back from FILE\n"
    "  -dumpvars FILE     write every variable to FILE when the program ends\n"
    "  -shot LIST         write the pictures of the listed frames (1,2,...) as\n"
    "                     frame-NNNNNN.png\n"
    "  -shotdir DIR       the folder of those pictures\n"
    "  -warp FILE:LABEL   start at LABEL of the scenario FILE instead of the\n"
    "                     start of the boot scenario (for testing a scene)\n"
    "  -p, -s, -c         screen-saver switches (with SCREEN_SAVER=1)\n"
    "  --help             print this text and end\n"
    "  --version          print the version and end\n"
    "\n"
    "Errors in the game (scenario, settings, files) are written to standard\n"
    "error. Exit status: 0 after a normal end, 1 when the game cannot start.\n"
    "The author's guide is docs/README.md in the source tree.\n";
constexpr int kShowDefault = 10;

// The probe of a root archive candidate: it opens for reading.
bool opensForReading(const std::string& path) {
    // A false result from open is what counts as a readable candidate here.
    CFile probe;
    return !probe.open(path);
}

// Applies -archivekey; its value is a key, so a message tells its length, never its digits.
void applyArchiveKey(const std::optional<std::string>& text, std::vector<std::string>& problems) {
    if (!text) return;
    CPackFile::ArchiveKey key{};
    // A true result from parseArchiveKey is taken as a bad key. The message then gives only the
    // length of the text, and setArchiveKey is skipped, so the default key stays.
    if (CPackFile::parseArchiveKey(*text, key)) {
        problems.push_back("-archivekey の値が正しくありません (16進数40桁が必要ですが " +
                           std::to_string(text->size()) + " 文字でした)。既定の鍵を使います。");
        return;
    }
    CPackFile::setArchiveKey(key);
}

// Releases the process-wide objects in order.
void shutdownProcess() {
    // Called on each exit after the video system has started. The message queue is cleared last,
    // after the video system has stopped.
    CDynamicVariables::destroy();
    CInput::destroy();
    CTimerResolution::destroy();
    DestroyTweens();
    CPackFile::clearCache();
    CVideoSystem::stop();
    CMessageQueue::instance().clear();
}
}  // namespace

std::string chooseRootArchive(const std::string& applicationPath, const std::string& gameDataPath) {
    std::string root = applicationPath;
    std::vector<std::string> probes;
    // Probes in order: the executable's own name with .pfs beside it, then that name in the game
    // folder, then root.pfs there. Example: "/opt/v/run" with game folder "/home/g" probes
    // "/opt/v/run.pfs", "/home/g/run.pfs" and "/home/g/root.pfs".
    std::string own = replaceExtension(applicationPath, ".pfs");
    probes.push_back(own);
    size_t slash = own.rfind('/');
    std::string ownName = slash == std::string::npos ? own : own.substr(slash + 1);
    // When the game folder is the executable's folder, the second probe would repeat the first, so
    // it is left out.
    if (parentFolder(applicationPath) != gameDataPath)
        probes.push_back(gameDataPath + "/" + ownName);
    probes.push_back(gameDataPath + "/root.pfs");

    bool found = false;
    for (const auto& p : probes) {
        if (opensForReading(p)) {
            root = p;
            found = true;
            break;
        }
    }
    if (!found) {
        std::vector<std::string> names;
        // If the folder cannot be opened, the iterator comes out empty instead of throwing. With
        // no names, or no single choice, the root stays the executable path.
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(gameDataPath, ec))
            if (entry.is_regular_file(ec)) names.push_back(entry.path().filename().string());
        std::string windowsArchive = chooseWindowsGameArchive(names);
        if (!windowsArchive.empty()) root = gameDataPath + "/" + windowsArchive;
    }
    // Set before readConfiguration, which reads system.ini through the pack-file layer and so may
    // find it in this archive.
    CPackFile::setRootPath(root);
    return root;
}

void readConfiguration() {
    setConfigurationDefaults();
    // Through the pack-file layer: system.ini may come from the root archive.
    std::string text;
    // A true result is taken as "not read", and the defaults set above then stand. The text is
    // split with the Shift_JIS lead-byte rule.
    if (readGameFile("system.ini", text)) return;
    CIni ini(kShiftJis);
    ini.parse(text.data(), text.size());
    reportConfigurationMistakes(ini);
    applyConfiguration(ini);
}

int runEngine(int argc, const char* const* argv) {
    // --help and --version are found at any position and answered before any process-wide object
    // is created, so these returns need no shutdown.
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--version" || arg == "-version") {
            std::printf("vantrel %s\n", VANTREL_VERSION);
            return 0;
        }
    }
    auto& dv = CDynamicVariables::instance();
    auto args = parseCommandLine(joinCommandLine(argc, argv));
    dv.setStringMap("ApplicationArguments", args);
    RunOptions options = readRunOptions(args);
    // Like -log, a relative file is taken from the folder the program started in.
    std::error_code ec;
    // Both conversions happen before the chdir below, so a relative name still means the starting
    // folder.
    if (!options.dumpVarsFile.empty())
        options.dumpVarsFile = std::filesystem::absolute(options.dumpVarsFile, ec).string();
    if (!options.waveOutFile.empty())
        options.waveOutFile = std::filesystem::absolute(options.waveOutFile, ec).string();
    std::vector<std::string> problems = options.problems;
    // A true result from setCopyFile is taken as failure to open the log file.
    if (!options.logFile.empty() && CLogSink::instance().setCopyFile(options.logFile))
        problems.push_back("ログファイルを開けません: " + options.logFile);

    // The shot folder is taken relative to where the engine was started, not
    // to the game folder it moves into.
    std::string shotFolder;
    if (!options.shotFrames.empty()) {
        std::error_code ec;
        std::filesystem::path folder = options.shotDir.empty()
                                           ? std::filesystem::current_path(ec)
                                           : std::filesystem::absolute(options.shotDir, ec);
        // The folder is created only if its path was found. Any error leaves shotFolder empty, and
        // setFrameShots is then never called, so no shots are written.
        if (!ec) std::filesystem::create_directories(folder, ec);
        if (ec)
            problems.push_back("-shotdir のフォルダを使えません: " + options.shotDir);
        else
            shotFolder = folder.string();
    }

    // Read before the game folder becomes the current directory, so that a
    // relative name means what it meant where the engine was started.
    std::optional<CInputScript> inputScript;
    if (!options.inputFile.empty()) {
        inputScript.emplace();
        // load appends its own messages to problems. On a true result the script is dropped and
        // the run goes on without it.
        if (inputScript->load(options.inputFile, problems)) inputScript.reset();
    }

    std::string applicationPath = executablePath();
    dv.setString("ApplicationPath", applicationPath);
    // The argument stored under key "0" is the game folder candidate. Without one,
    // chooseGameDataPath gets an empty string.
    auto first = args.find("0");
    std::string candidate = first == args.end() ? std::string() : first->second;
    std::string gameDataPath = chooseGameDataPath(candidate, applicationPath);
    // Reported when a folder was named but is not a directory and the chosen path is the
    // executable's folder.
    if (!candidate.empty() && gameDataPath == parentFolder(applicationPath) &&
        !std::filesystem::is_directory(candidate))
        problems.push_back("ゲームフォルダが見つかりません: " + candidate);
    // A failed chdir is only reported, and the run continues in the current folder.
    if (!gameDataPath.empty() && ::chdir(gameDataPath.c_str()) != 0)
        problems.push_back("ゲームフォルダに移動できません: " + gameDataPath);
    dv.setString("GameDataPath", gameDataPath);

    // The key is applied before system.ini and the game files are read through the pack-file
    // layer.
    applyArchiveKey(options.archiveKey, problems);
    std::string root = chooseRootArchive(applicationPath, gameDataPath);

    readConfiguration();
    CLogSink::instance().setDebugMode(dv.getInt("ini.DebugMode"));
    CLogSink::instance().setDebugLevel(dv.getInt("ini.DebugLevel"));
    // The problems are reported only now, after DebugMode and DebugLevel from system.ini have
    // reached the log sink.
    for (const auto& p : problems) reportToConsole(p);
    log(3, "ゲームフォルダ: %s、ルートアーカイブ: %s", gameDataPath.c_str(), root.c_str());

    // Started before the screen-saver branch, whose early returns therefore call shutdownProcess.
    CVideoSystem::start(options.headless);

    if (dv.getBool("ini.ScreenSaver")) {
        // Only with ini.ScreenSaver set: p or P ends at once, and a start with no s or S shows
        // ini.ScreenSaverTitle in a message box and ends. Both return status 0.
        switch (screenSaverStart(args)) {
            case ScreenSaverStart::Preview:
                shutdownProcess();
                return 0;
            case ScreenSaverStart::Settings:
                showMessageBox(dv.getString("ini.ScreenSaverTitle"), "");
                shutdownProcess();
                return 0;
            case ScreenSaverStart::Show:
                break;
        }
    }

    dv.setString("SaveDataPath", chooseSaveDataPath(gameDataPath, dv.getString("ini.SavePath"),
                                                    dv.getInt("ini.SavePathCSIDL")));

    auto window = std::make_unique<CMainWindow>();
    uint32_t style = mainWindowStyle(dv.getBool("ini.Frameless"), dv.getBool("ini.Resizable"));
    // A headless run switches to the virtual clock. A frames value of 0 passes a limit of 0, which
    // RunOptions documents as no limit.
    if (options.headless) window->useVirtualClock();
    window->setFrameLimit(static_cast<uint64_t>(options.frames));
    if (inputScript) window->setInputScript(std::move(*inputScript));
    window->setDumpVariablesFile(options.dumpVarsFile);
    window->setWarp(options.warpFile, options.warpLabel);
    window->setWaveOutFile(options.waveOutFile);
    if (!shotFolder.empty()) window->setFrameShots(options.shotFrames, shotFolder);
    int status = 0;
    // A true result from createFitted is treated as failure: an error box and exit status 1
    // instead of the message loop.
    if (window->createFitted(kCenterPosition, kCenterPosition, dv.getInt("ini.Width"),
                             dv.getInt("ini.Height"), kWindowClassName, "", style, kShowDefault,
                             nullptr)) {
        showMessageBox(kStartupError, kStartupErrorCaption, MessageBoxIcon::Error);
        status = 1;
    } else {
        window->run();
    }

    window->destroy();
    window.reset();
    shutdownProcess();
    return status;
}

}  // namespace vantrel
