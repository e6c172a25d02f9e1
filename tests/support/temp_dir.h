#pragma once

#include <filesystem>
#include <string>

namespace vantrel::test {

// A fresh folder under the system temporary folder, removed with its content
// when the object goes away.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::string str() const { return m_path.string(); }
    // Writes `content` to the relative path `name`, creating folders on the way.
    std::filesystem::path write(const std::string& name, const std::string& content) const;
    std::string read(const std::string& name) const;

private:
    std::filesystem::path m_path;
};

// Reads a whole file; "" when it does not open.
std::string readFile(const std::filesystem::path& path);

}  // namespace vantrel::test
