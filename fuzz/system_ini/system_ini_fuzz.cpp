// system.ini: the INI reader in each character set and the configuration
// read from its WINDOWS section. Input: one byte choosing the character set,
// then the file.
#include <cstdint>

#include "app/configuration.h"
#include "base/ini.h"
#include "support/fuzz_support.h"

using namespace vantrel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    fuzz::enableLog();
    CIni ini(data[0] % 3);
    const std::string_view text = fuzz::asText(data + 1, size - 1);
    ini.parse(text.data(), text.size());
    setConfigurationDefaults();
    applyConfiguration(ini);
    ini.getInt("WINDOWS", "WIDTH", 640);
    ini.getBool("WINDOWS", "FULLSCREEN", false);
    fuzz::dropLog();
    return 0;
}
