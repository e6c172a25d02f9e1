#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace vantrel {

// Which bytes an open file reads: the physical file (device, inode, size,
// modification time) and the range of it. Two opens of one name that give
// equal identities read the same bytes, unless the file was rewritten within
// one tick of its clock without changing its size.
struct CFileIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
    int64_t modified = 0;  // nanoseconds
    int64_t start = 0;
    int64_t length = -1;
    bool operator==(const CFileIdentity&) const = default;
};

// A file on disk opened for binary reading. Names may use `\` or `/`; a name
// that does not open as written is looked up ignoring letter case and, for
// Shift_JIS names, in its UTF-8 form (see disk_path.h).
class CFile {
  public:
    CFile() = default;
    // Closes the file when this object holds the last reference to its stream.
    virtual ~CFile();
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // A new object of the same class. With `share` set it also takes over the
    // path and refers to the same open stream (and entry); the stream is
    // closed once, by whichever holder lets go of it last.
    virtual std::unique_ptr<CFile> duplicate(bool share) const;

    // Closes a previous file and opens `path` for binary reading. Returns true
    // when it did not open.
    virtual bool open(const std::string& path);
    // Bytes read into `buffer` (0 when not open).
    virtual size_t read(void* buffer, size_t length);
    // `origin` is SEEK_SET, SEEK_CUR or SEEK_END. 0 on success, -1 on failure
    // or when not open.
    virtual int seek(long offset, int origin);
    // The position; -1 when not open.
    virtual long tell();
    // The file length (the position is kept); -1 on failure.
    virtual long size();
    // The fclose result (0 while other holders keep the stream), -1 when not
    // open. Clears the path.
    virtual int close();
    // The path the file was opened with.
    virtual const std::string& path() const { return m_path; }

    // The identity of the open file; true when there is none (not open, or
    // a file that is not on disk).
    virtual bool identity(CFileIdentity& out);

    bool isOpen() const { return m_stream != nullptr; }

  protected:
    // An open C stream shared by duplicates; closed when the last holder goes.
    struct CStream {
        explicit CStream(std::FILE* f) : file(f) {}
        ~CStream();
        CStream(const CStream&) = delete;
        CStream& operator=(const CStream&) = delete;
        std::FILE* file;
    };

    std::FILE* stream() const { return m_stream ? m_stream->file : nullptr; }
    // Takes over an open stream (closing the previous one) and the path.
    void attachStream(std::FILE* file, const std::string& path);
    // Makes `target` share this object's stream and path.
    void shareInto(CFile& target) const;

  private:
    std::shared_ptr<CStream> m_stream;
    std::string m_path;
};

}  // namespace vantrel
