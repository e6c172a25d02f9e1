/*
 * Loads font files from the game data through CFileFactory and renders their glyphs with FreeType
 * into 8-bit coverage. Whole files are read into memory and the last four are kept in a
 * process-wide list, most recent first, shared by every instance; a face's own buffer is also held
 * in m_data. create opens and sizes a memory face and swaps it in only on success; getGlyph
 * renders one code directly, with no style synthesis.
 */
#include "text/freetype_font.h"

#include <cstdio>
#include <list>
#include <utility>

#include "file/file_factory.h"
#include "text/char_codes.h"

namespace vantrel {

namespace {

// Reads the whole game file `name`; null when it does not open or read.
std::shared_ptr<std::vector<uint8_t>> readWhole(CFileFactory& factory, const std::string& name) {
    std::unique_ptr<CFile> file = factory.create();
    // open reports failure with a non-zero result.
    if (!file || file->open(name)) return nullptr;
    const long size = file->size();
    // An empty file, or one whose size is unknown, is refused.
    if (size <= 0) return nullptr;
    auto data = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(size));
    // A short read rejects the file rather than handing FreeType a partial font.
    if (file->seek(0, SEEK_SET) != 0 || file->read(data->data(), data->size()) != data->size())
        return nullptr;
    return data;
}

// Font files read lately, most recent first: a message layer switches
// between its text face and its ruby face for every ruby group, and each
// switch would otherwise read the whole file again.
constexpr size_t kRecentFiles = 4;
using RecentFiles = std::list<std::pair<std::string, std::shared_ptr<std::vector<uint8_t>>>>;

// A function-local static, so the list is shared by all instances and lives for the process.
RecentFiles& recentFiles() {
    static RecentFiles files;
    return files;
}

std::shared_ptr<std::vector<uint8_t>> recentFile(const std::string& name) {
    RecentFiles& files = recentFiles();
    for (auto it = files.begin(); it != files.end(); ++it) {
        if (it->first != name) continue;
        // splice moves the hit to the front without copying its buffer.
        files.splice(files.begin(), files, it);
        return files.front().second;
    }
    return nullptr;
}

// Any entry of the same name is dropped first so each name appears once; a fifth distinct file
// then pushes out the least recent.
void rememberFile(const std::string& name, std::shared_ptr<std::vector<uint8_t>> data) {
    RecentFiles& files = recentFiles();
    for (auto it = files.begin(); it != files.end(); ++it)
        if (it->first == name) {
            files.erase(it);
            break;
        }
    files.emplace_front(name, std::move(data));
    if (files.size() > kRecentFiles) files.pop_back();
}

}  // namespace

// Only the list is emptied; faces already made keep their buffers through m_data.
void CFreeTypeFont::forgetFiles() {
    recentFiles().clear();
}

CFreeTypeFont::CFreeTypeFont(std::shared_ptr<CFileFactory> fileFactory)
    : m_fileFactory(std::move(fileFactory)) {}

CFreeTypeFont::~CFreeTypeFont() {
    if (m_face) FT_Done_Face(m_face);
}

bool CFreeTypeFont::create(const std::string& face, int, uint8_t size, bool, bool) {
    // Charset, bold and italic are ignored; an empty name is refused.
    if (!m_library.get() || !m_fileFactory || face.empty()) return true;
    std::shared_ptr<std::vector<uint8_t>> data = recentFile(face);
    if (!data) data = readWhole(*m_fileFactory, face);
    if (!data) return true;
    FT_Face newFace = nullptr;
    // FreeType reads from the buffer for the face's lifetime without copying it, which is why
    // m_data keeps it alive.
    if (FT_New_Memory_Face(m_library.get(), data->data(), static_cast<FT_Long>(data->size()), 0,
                           &newFace) != 0)
        return true;
    FT_Size_RequestRec request{};
    request.type = FT_SIZE_REQUEST_TYPE_CELL;
    request.width = 0;
    request.height = static_cast<FT_Long>(size) * 64;
    request.horiResolution = 0;
    request.vertResolution = 0;
    // A zero size is refused only after the face opens, so the new face must be released here to
    // keep the previous one.
    if (size == 0 || FT_Request_Size(newFace, &request) != 0) {
        FT_Done_Face(newFace);
        return true;
    }
    // The old face is released before m_data drops the old buffer it reads from.
    if (m_face) FT_Done_Face(m_face);
    m_face = newFace;
    // Only files that opened and sized are remembered.
    rememberFile(face, data);
    m_data = std::move(data);
    m_size = size;
    m_ascent = scaledAscent(m_face);
    // Underline and strike-out come from the font, as for installed fonts;
    // with zero-sized lines an underlined font file would show no line.
    const CLineMetrics lines = lineMetrics(m_face, m_ascent, size);
    m_underscoreSize = lines.underscoreSize;
    m_underscorePosition = lines.underscorePosition;
    m_strikeoutSize = lines.strikeoutSize;
    m_strikeoutPosition = lines.strikeoutPosition;
    return false;
}

bool CFreeTypeFont::hasGlyph(uint16_t code) const {
    const uint32_t unicode = fontCodeToUnicode(code, m_charset);
    return m_face && unicode != 0 && FT_Get_Char_Index(m_face, unicode) != 0;
}

bool CFreeTypeFont::getGlyph(uint16_t code, CGlyphBitmap& glyph) {
    if (!m_face) return true;
    const uint32_t unicode = fontCodeToUnicode(code, m_charset);
    // Codes with no Unicode mapping are refused.
    if (unicode == 0) return true;
    if (FT_Load_Char(m_face, unicode, FT_LOAD_RENDER) != 0) return true;
    const FT_GlyphSlot slot = m_face->glyph;
    glyph = CGlyphBitmap();
    // Colour and sub-pixel bitmaps are refused.
    if (!coverageOf(slot->bitmap, m_scratch, glyph.pixels, glyph.pitch)) return true;
    glyph.advance = static_cast<int32_t>(slot->advance.x / 64);
    glyph.cellHeight = m_size;
    glyph.xOffset = slot->bitmap_left;
    glyph.yOffset = m_ascent - slot->bitmap_top;
    // A glyph without pixels, such as a space, keeps its advance with a zero-sized image and is
    // not refused.
    glyph.width = glyph.pixels ? static_cast<int32_t>(slot->bitmap.width) : 0;
    glyph.rows = glyph.pixels ? static_cast<int32_t>(slot->bitmap.rows) : 0;
    glyph.bytesPerPixel = 1;
    glyph.fitCell();
    return false;
}

}  // namespace vantrel
