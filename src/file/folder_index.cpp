/*
 * Answers case-insensitive name lookups from per-folder listings kept in a most-recently-used
 * list, with a map from folder string to list node; one mutex guards both. A listing is filled
 * again when the folder's device, inode or modification time differs from its stored stamp.
 * Folders are keyed by the string as given, so "a" and "a/" are kept apart.
 */
#include "file/folder_index.h"

#include <sys/stat.h>

#include <ctime>
#include <list>
#include <mutex>
#include <unordered_map>

#include "file/disk_path.h"

namespace vantrel {

namespace {

std::string lowerAscii(const std::string& text) {
    std::string out = text;
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

struct Stamp {
    dev_t device = 0;
    ino_t inode = 0;
    timespec modified{};
    bool operator==(const Stamp& o) const {
        return device == o.device && inode == o.inode && modified.tv_sec == o.modified.tv_sec &&
               modified.tv_nsec == o.modified.tv_nsec;
    }
};

struct Listing {
    Stamp stamp;
    // Lower-cased name -> the smallest entry with that spelling.
    std::unordered_map<std::string, std::string> names;
};

// Kept listings by folder, the most recently used first.
struct Index {
    std::mutex lock;
    std::list<std::pair<std::string, Listing>> order;
    std::unordered_map<std::string, std::list<std::pair<std::string, Listing>>::iterator> byFolder;
};

Index& index() {
    static Index instance;
    return instance;
}

bool readStamp(const std::string& folder, Stamp& stamp) {
    struct stat st;
    if (::stat(folder.empty() ? "." : folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.modified = st.st_mtim;
    return true;
}

// Changed so recently that a later change might keep the same time.
bool recentlyChanged(const Stamp& stamp) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // Only whole seconds are compared: a folder modified at 100.9 s, checked at 102.1 s, gives 2
    // and is not recent. A modification time in the future gives a negative difference and counts
    // as recent.
    return now.tv_sec - stamp.modified.tv_sec < 2;
}

void fill(Listing& listing, const std::string& folder) {
    listing.names.clear();
    for (std::string& entry : folderEntries(folder)) {
        // try_emplace keeps the first spelling, and a smaller one replaces it, so the result does
        // not depend on readdir order. For example, "A.txt" and "a.txt" share the key "a.txt", and
        // "A.txt" (0x41 < 0x61) is kept.
        auto [it, added] = listing.names.try_emplace(lowerAscii(entry), entry);
        if (!added && entry < it->second) it->second = std::move(entry);
    }
}

std::string lookUp(const Listing& listing, const std::string& name) {
    const auto it = listing.names.find(lowerAscii(name));
    return it == listing.names.end() ? std::string() : it->second;
}

}  // namespace

std::string findInFolderIgnoringCase(const std::string& folder, const std::string& name) {
    Stamp stamp;
    if (!readStamp(folder, stamp)) return {};
    // The fresh listing is local, so it needs no lock and leaves the kept listing untouched.
    if (recentlyChanged(stamp)) {
        Listing fresh;
        fill(fresh, folder);
        return lookUp(fresh, name);
    }
    Index& kept = index();
    std::lock_guard<std::mutex> guard(kept.lock);
    auto found = kept.byFolder.find(folder);
    if (found != kept.byFolder.end()) {
        // splice moves the node to the front without invalidating the iterator stored in byFolder.
        kept.order.splice(kept.order.begin(), kept.order, found->second);
    } else {
        kept.order.emplace_front(folder, Listing{});
        kept.byFolder[folder] = kept.order.begin();
        // The new entry is at the front, so the entry dropped is the least recently used one.
        if (kept.order.size() > kFolderIndexCapacity) {
            kept.byFolder.erase(kept.order.back().first);
            kept.order.pop_back();
        }
    }
    Listing& listing = kept.order.front().second;
    // A new Listing has no names, so it is filled here. A folder with no entries is listed again
    // on each lookup.
    if (!(listing.stamp == stamp) || listing.names.empty()) {
        listing.stamp = stamp;
        fill(listing, folder);
    }
    return lookUp(listing, name);
}

void clearFolderIndex() {
    Index& kept = index();
    std::lock_guard<std::mutex> guard(kept.lock);
    kept.order.clear();
    kept.byFolder.clear();
}

}  // namespace vantrel
