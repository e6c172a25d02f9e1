#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "file/pack_file.h"
#include "file/pack_writer.h"
#include "support/temp_dir.h"

namespace vantrel::test {

using Entries = std::vector<std::pair<std::string, std::string>>;

// Runs each test in a fresh temporary folder as the current directory and
// puts the process-wide archive state (root path, key, caches) back afterwards.
class PackTest : public ::testing::Test {
  protected:
    void SetUp() override {
        m_oldCwd = std::filesystem::current_path();
        std::filesystem::current_path(m_dir.path());
        m_oldRoot = CPackFile::rootPath();
        m_oldKey = CPackFile::archiveKey();
        CPackFile::clearCache();
    }
    void TearDown() override {
        std::filesystem::current_path(m_oldCwd);
        CPackFile::setRootPath(m_oldRoot);
        CPackFile::setArchiveKey(m_oldKey);
        CPackFile::clearCache();
    }

    static std::vector<CPackWriter::CSource> sources(const Entries& entries) {
        std::vector<CPackWriter::CSource> out;
        for (const auto& [name, data] : entries) out.push_back({name, "", data});
        return out;
    }

    // Writes an archive (relative to the temporary folder) with the writer
    // that vantrel-pack uses.
    static void makeArchive(const std::string& path, const Entries& entries, int version = 2,
                            uint64_t splitLimit = 0) {
        CPackWriter::COptions options;
        options.version = version;
        options.splitLimit = splitLimit;
        options.key = CPackFile::archiveKey();
        CPackWriter::CResult result;
        std::string error;
        ASSERT_FALSE(CPackWriter::writeArchive(path, sources(entries), options, result, error))
            << error;
    }

    static std::string readAll(CFile& file) {
        std::string out(static_cast<size_t>(std::max(0L, file.size())), '\0');
        out.resize(file.read(out.data(), out.size()));
        return out;
    }

    // The content of a game file opened by name, or "<missing>".
    static std::string openAndRead(const std::string& name) {
        CVantrelPackFile file;
        if (file.open(name)) return "<missing>";
        return readAll(file);
    }

    TempDir m_dir;

  private:
    std::filesystem::path m_oldCwd;
    std::string m_oldRoot;
    CPackFile::ArchiveKey m_oldKey{};
};

}  // namespace vantrel::test
