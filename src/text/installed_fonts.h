#pragma once

#include <string>
#include <vector>

namespace vantrel {

// Installed fonts through fontconfig. Face names may be UTF-8 or Shift_JIS
// (as scenarios write them).

// Where an installed font lives.
struct CInstalledFace {
    std::string file;             // font file on disk
    int index = 0;                // face index inside the file
    std::string family;           // family name of the chosen face (UTF-8)
    bool emboldenNeeded = false;  // bold asked for, the face is not bold
    bool obliqueNeeded = false;   // italic asked for, the face is upright
};

// The installed font that stands for `face`. Common Windows face names map
// to installed equivalents: the Gothic faces ("ＭＳ ゴシック", "ＭＳ Ｐゴシック",
// "MS UI Gothic", "メイリオ", ...) to a Japanese sans face, the Mincho faces
// ("ＭＳ 明朝", "ＭＳ Ｐ明朝", ...) to a Japanese serif face, fixed-pitch names
// preferring fixed-pitch faces. Any other name is looked up as an installed
// family; a name no installed family carries gets the Japanese sans face.
// `gdiCharset` 128 (Shift_JIS) asks for a face that covers Japanese.
// Results are kept for the run. False when fontconfig finds no font at all.
bool findInstalledFont(const std::string& face, int gdiCharset, bool bold, bool italic,
                       CInstalledFace& out);

// Appends to `list` the family names (UTF-8) of the installed fonts, sorted
// by name, each once and never one already in the list. Filters: skip names
// beginning with "@" (skipVertical), fonts without TrueType or OpenType
// outlines (trueTypeOnly), fonts that are not fixed-pitch, dual-width (as
// Japanese fixed-pitch faces are) or character-cell (fixedPitchOnly), fonts
// that do not cover Japanese (shiftJisOnly). A font that has a Japanese
// family name is listed under that name.
void enumerateFontFaces(std::vector<std::string>& list, bool skipVertical, bool trueTypeOnly,
                        bool fixedPitchOnly, bool shiftJisOnly);

}  // namespace vantrel
