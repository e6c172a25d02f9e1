/*
 * Splits the stored path on demand. Each accessor searches it again with rfind, so changing the
 * path or the separator affects every later call.
 */
#include "file/file_name.h"

namespace vantrel {

std::string CFileName::directory() const {
    const size_t pos = m_path.rfind(m_separator);
    return pos == std::string::npos ? std::string() : m_path.substr(0, pos);
}

std::string CFileName::directoryWithSeparator() const {
    std::string dir = directory();
    if (!dir.empty()) dir += m_separator;
    return dir;
}

std::string CFileName::fileName() const {
    const size_t pos = m_path.rfind(m_separator);
    return pos == std::string::npos ? m_path : m_path.substr(pos + 1);
}

std::string CFileName::baseName() const {
    const std::string name = fileName();
    // The dot is searched in the file name only. With `\` as separator, "a.b\c" has no extension,
    // and "c.tar.gz" has base "c.tar" and extension "gz".
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string CFileName::directoryWithSeparatorAndBaseName() const {
    return directoryWithSeparator() + baseName();
}

std::string CFileName::extension() const {
    const std::string name = fileName();
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

}  // namespace vantrel
