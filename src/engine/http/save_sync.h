#pragma once

#include <string>

namespace vantrel {

// What the `unison` tag sends to a save-data service.
struct SaveSyncRequest {
    std::string file;    // the save file, relative to `saveFolder`
    std::string server;  // the service URL, with a path and no query
    std::string appname;
    std::string id;
    std::string pass;
    std::string saveFolder;
};

// Brings one save file in line with the service: asks for the service's
// modification time, then downloads the file when the service's copy is newer
// or uploads it when the local one is. Blocks until done. Returns "" on
// success, else the message for the script. A download replaces the local
// file (crash-safe) only with the complete body of a 200 response; any other
// outcome leaves it untouched.
std::string syncSaveFile(const SaveSyncRequest& request);

// The longest a synchronisation waits for the service before it gives up.
constexpr int kSaveSyncTimeoutMs = 30000;

}  // namespace vantrel
