/*
 * Runs the built vantrel on a game folder with extra arguments. It adds -log and -dumpvars files
 * in the data folder, then reads them back into the returned EngineRun. framePicture gives the
 * name of the screenshot file for a frame.
 */
#include "support/engine_run.h"

#include <cstdio>
#include <sstream>

#include "support/temp_dir.h"

namespace vantrel::test {

namespace fs = std::filesystem;

EngineRun runEngine(const fs::path& game, const std::vector<std::string>& args,
                    const fs::path& dataDir,
                    const std::map<std::string, std::optional<std::string>>& environment,
                    int timeoutSeconds) {
    const fs::path logPath = dataDir / "run.log";
    const fs::path varsPath = dataDir / "vars.txt";
    // Removes earlier files, so a run that writes none reads back nothing stale.
    fs::remove(logPath);
    fs::remove(varsPath);
    std::vector<std::string> argv{builtProgram("vantrel"), game.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.insert(argv.end(), {"-log", logPath.string(), "-dumpvars", varsPath.string()});
    EngineRun run;
    run.process = runProcess(argv, environment, timeoutSeconds);
    run.log = readFile(logPath);
    std::istringstream lines(readFile(varsPath));
    std::string line;
    while (std::getline(lines, line)) {
        // Splits at the first '=', so a value may contain '='. Lines without one are skipped. A
        // repeated name keeps its last value in vars but appears twice in varOrder.
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        run.vars[line.substr(0, eq)] = line.substr(eq + 1);
        run.varOrder.push_back(line.substr(0, eq));
    }
    return run;
}

fs::path framePicture(const fs::path& shotDir, int frame) {
    char name[32];
    // Zero-padded to six digits, e.g. frame 290 gives frame-000290.png.
    std::snprintf(name, sizeof name, "frame-%06d.png", frame);
    return shotDir / name;
}

}  // namespace vantrel::test
