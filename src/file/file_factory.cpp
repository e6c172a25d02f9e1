/*
 * Each factory returns a new unopened file object: a plain CFile, or a CVantrelPackFile from the
 * pack factory.
 */
#include "file/file_factory.h"

#include "file/pack_file.h"

namespace vantrel {

CFileFactory::~CFileFactory() = default;

std::unique_ptr<CFile> CFileFactory::create() {
    return std::make_unique<CFile>();
}

CVantrelPackFileFactory::~CVantrelPackFileFactory() = default;

std::unique_ptr<CFile> CVantrelPackFileFactory::create() {
    return std::make_unique<CVantrelPackFile>();
}

}  // namespace vantrel
