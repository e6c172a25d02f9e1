#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "file/file.h"
#include "file/file_factory.h"

namespace vantrel {

// The bytes of one file, read once and shared.
using FileBytes = std::shared_ptr<const std::vector<uint8_t>>;

// A fixed set of files held in memory by name. Decoders on another thread
// read game files through it, so that only the thread that owns the file
// layer ever opens a game file.
class CMemoryFileSet {
  public:
    void add(const std::string& name, FileBytes bytes) { m_files[name] = std::move(bytes); }
    // The bytes of `name`; null when the set does not hold it.
    FileBytes find(const std::string& name) const;
    bool empty() const { return m_files.empty(); }

  private:
    std::map<std::string, FileBytes> m_files;
};

// A file of a CMemoryFileSet: it opens exactly the names the set holds and
// reads, seeks and measures like a file on disk.
class CMemoryFile : public CFile {
  public:
    explicit CMemoryFile(std::shared_ptr<const CMemoryFileSet> set) : m_set(std::move(set)) {}

    std::unique_ptr<CFile> duplicate(bool share) const override;
    bool open(const std::string& path) override;
    size_t read(void* buffer, size_t length) override;
    int seek(long offset, int origin) override;
    long tell() override;
    long size() override;
    int close() override;
    const std::string& path() const override { return m_path; }
    bool identity(CFileIdentity&) override { return true; }

  private:
    std::shared_ptr<const CMemoryFileSet> m_set;
    FileBytes m_bytes;
    std::string m_path;
    size_t m_position = 0;
};

// Hands out files of one memory set.
class CMemoryFileFactory : public CFileFactory {
  public:
    explicit CMemoryFileFactory(std::shared_ptr<const CMemoryFileSet> set)
        : m_set(std::move(set)) {}
    std::unique_ptr<CFile> create() override { return std::make_unique<CMemoryFile>(m_set); }

  private:
    std::shared_ptr<const CMemoryFileSet> m_set;
};

}  // namespace vantrel
