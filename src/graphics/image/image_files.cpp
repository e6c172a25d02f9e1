/*
 * Copies every file that loading an image by name may open into memory through the registry's file
 * factory. It also records each name's presence and identity, so imageFilesUnchanged can later
 * reopen the same names and confirm that the copy still matches.
 */
#include "graphics/image/image_files.h"

#include <vector>

#include "file/file_factory.h"
#include "graphics/image/graphic_loaders.h"

namespace vantrel {

bool readImageFiles(CGraphicLoaders& loaders, const std::string& name, size_t limit,
                    CImageFiles& out) {
    // Reset first, so an early return leaves only what was gathered before it.
    out = CImageFiles();
    const std::shared_ptr<CFileFactory>& factory = loaders.GetFileFactory();
    if (!factory) return true;
    bool any = false;
    for (std::string& candidateName : loaders.CandidateNames(name)) {
        CImageFiles::Candidate candidate;
        candidate.name = std::move(candidateName);
        std::unique_ptr<CFile> file = factory->create();
        // open returns false when the file opened. Names that do not open are still recorded as
        // absent, so a file appearing later is noticed.
        if (!file->open(candidate.name)) {
            const long size = file->size();
            if (size < 0 || file->identity(candidate.identity)) return true;
            out.byteCount += size_t(size);
            // Summed before the check: with a 10 MB limit and files of 6 MB and 5 MB, the second
            // raises the total to 11 MB and stops the read before its bytes are allocated.
            if (out.byteCount > limit) return true;
            auto bytes = std::make_shared<std::vector<uint8_t>>(size_t(size));
            if (file->seek(0, SEEK_SET) != 0 ||
                file->read(bytes->data(), bytes->size()) != bytes->size())
                return true;
            out.files->add(candidate.name, std::move(bytes));
            candidate.present = true;
            any = true;
        }
        out.candidates.push_back(std::move(candidate));
    }
    // Returns true only when no candidate opened.
    return !any;
}

bool imageFilesUnchanged(CFileFactory& factory, const CImageFiles& files) {
    for (const CImageFiles::Candidate& candidate : files.candidates) {
        std::unique_ptr<CFile> file = factory.create();
        const bool present = !file->open(candidate.name);
        // A file that appeared or vanished since the read counts as changed.
        if (present != candidate.present) return false;
        if (!present) continue;
        CFileIdentity identity;
        // A file whose identity can no longer be read also counts as changed.
        if (file->identity(identity) || !(identity == candidate.identity)) return false;
    }
    return true;
}

}  // namespace vantrel
