#pragma once

#include <string>

namespace vantrel {

// A path split into its parts at a separator character (`\` unless told).
// Parts are found byte by byte: the separator is the last separator byte of
// the path, the extension dot the last `.` of the file name.
class CFileName {
  public:
    static constexpr char kDefaultSeparator = '\\';

    CFileName() = default;
    explicit CFileName(std::string path, char separator = kDefaultSeparator)
        : m_path(std::move(path)), m_separator(separator) {}

    const std::string& path() const { return m_path; }
    void setPath(std::string path) { m_path = std::move(path); }
    char separator() const { return m_separator; }
    void setSeparator(char separator) { m_separator = separator; }

    // Everything before the last separator; "" when there is none.
    std::string directory() const;
    // The directory followed by the separator; "" when the directory is empty.
    std::string directoryWithSeparator() const;
    // Everything after the last separator (the whole path when there is none).
    std::string fileName() const;
    // The file name up to its last `.`; the whole file name when it has none.
    std::string baseName() const;
    // directoryWithSeparator() + baseName(): the path without its extension.
    std::string directoryWithSeparatorAndBaseName() const;
    // After the last `.` of the file name; "" when there is none.
    std::string extension() const;

  private:
    std::string m_path;
    char m_separator = kDefaultSeparator;
};

}  // namespace vantrel
