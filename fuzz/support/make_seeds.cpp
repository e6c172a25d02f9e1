// Writes the seed corpora of the fuzz targets (fuzz/<target>/corpus/) with the
// engine's own writers (PNG encoder, archive writer) and the test fixtures'
// encoders (JPEG, PSD, WAVE, Ogg Vorbis). Run from the source root:
//   build/bin/make_fuzz_seeds fuzz
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "file/pack_file.h"
#include "file/pack_writer.h"
#include "graphics/image/png_codec.h"
#include "graphics/memory_surface.h"
#include "image/fixtures.h"
#include "sound/sound_fixtures.h"
#include "text/rendered_font_file.h"
#include "video/clip_maker.h"

namespace fs = std::filesystem;
using namespace vantrel;

namespace {

// Root of the fuzz folder given on the command line; put writes each seed under
// root/target/corpus.
fs::path g_root;

void put(const std::string& target, const std::string& name, const std::string& bytes) {
    const fs::path dir = g_root / target / "corpus";
    fs::create_directories(dir);
    std::ofstream(dir / name, std::ios::binary) << bytes;
}

// Reads a whole file as bytes; a file that cannot be opened yields an empty string.
std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Encodes a width by height surface of the given pixel format with CPng, passing texts to Save,
// and returns the encoded file bytes.
std::string savePng(int width, int height, int format, const CPng::TextMap& texts = {}) {
    CSurface surface;
    surface.Init(width, height, format, 0);
    for (int y = 0; y < height; ++y) {
        uint8_t* line = surface.GetLine(y);
        // Every byte up to the pitch, not just the width, gets x*7 + y*13 modulo 256, so padding
        // is filled too; x = 40, y = 1 gives 293, stored as 37.
        for (int x = 0; x < surface.GetPitch(); ++x) line[x] = uint8_t(x * 7 + y * 13);
    }
    CPng png;
    CPng::CBuffer buffer(1024);
    png.Save(&surface, buffer, 9, texts);
    return std::string(reinterpret_cast<const char*>(buffer.Data()), buffer.Size());
}

// Three encoder-made images in 8-, 24- and 32-bit formats, then two fixtures built field by field:
// a paletted image and an interlaced 16-bit grey-with-alpha one.
void pngSeeds() {
    put("png", "grey.png", savePng(5, 3, ISurface::PIXEL_8));
    put("png", "rgb.png", savePng(4, 4, ISurface::PIXEL_24, {{"Comment", "seed"}}));
    put("png", "rgba.png", savePng(3, 5, ISurface::PIXEL_32, {{"offset", "1,2"}}));
    test::PngFixture palette;
    palette.width = 4;
    palette.height = 2;
    palette.colorType = PNG_COLOR_TYPE_PALETTE;
    palette.depth = 2;
    // Four RGB entries of three bytes each; paletteAlpha lists only two values for them.
    palette.palette = {255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9};
    palette.paletteAlpha = {0, 128};
    // At depth 2 each byte packs four indices, high bits first, so one byte fills a row of width
    // 4: 0x1B gives 0,1,2,3 and 0xE4 gives 3,2,1,0.
    palette.rows = {{0x1B}, {0xE4}};
    put("png", "palette.png", test::MakePng(palette));
    test::PngFixture interlaced;
    interlaced.width = 9;
    interlaced.height = 9;
    interlaced.colorType = PNG_COLOR_TYPE_GRAY_ALPHA;
    interlaced.depth = 16;
    interlaced.interlaced = true;
    // Grey with alpha at 16 bits takes 4 bytes per pixel, so each of the 9 rows holds 9 * 4 = 36
    // bytes.
    interlaced.rows.assign(9, std::vector<uint8_t>(9 * 4, 0x5A));
    put("png", "interlaced16.png", test::MakePng(interlaced));
}

void jpegSeeds() {
    std::vector<uint8_t> rgb(16 * 8 * 3), grey(16 * 8);
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = uint8_t(i * 5);
    for (size_t i = 0; i < grey.size(); ++i) grey[i] = uint8_t(i * 3);
    const std::string colour = test::MakeJpeg(16, 8, 3, rgb, 80);
    const std::string mono = test::MakeJpeg(16, 8, 1, grey, 80);
    put("jpeg", "colour.jpg", colour);
    put("jpeg", "grey.jpg", mono);
    // The colour and grey files joined by the literal ALPHA:, giving one input that holds both
    // images.
    put("jpeg", "with_alpha", colour + "ALPHA:" + mono);
}

void psdSeeds() {
    // Four planes of 6 * 3 = 18 bytes each; plane c byte i is c*60 + i*9 modulo 256, so the
    // channels differ.
    std::vector<std::vector<uint8_t>> planes(4, std::vector<uint8_t>(6 * 3));
    for (size_t c = 0; c < planes.size(); ++c)
        for (size_t i = 0; i < planes[c].size(); ++i) planes[c][i] = uint8_t(c * 60 + i * 9);
    put("psd", "rgba_raw.psd", test::MakePsd(6, 3, planes, 0));
    put("psd", "rgba_packed.psd", test::MakePsd(6, 3, planes, 1));
    planes.pop_back();
    put("psd", "rgb_packed.psd", test::MakePsd(6, 3, planes, 1));
}

// Archives of one small scenario, image and sound file, each written to scratch and read back as a
// seed.
void packSeeds(const fs::path& scratch) {
    std::vector<CPackWriter::CSource> sources = {
        {"main.iet", "", "[wait time=1]\n"},
        {"image\\bg.png", "", savePng(2, 2, ISurface::PIXEL_24)},
        {"sound\\a.wav", "", std::string(40, 'w')},
    };
    std::string error;
    // One archive per version 0 to 3, all with the default archive key, saved as seeds pf0 to pf3.
    for (int version = 0; version <= 3; ++version) {
        CPackWriter::COptions options;
        options.version = version;
        options.key = CPackFile::kDefaultArchiveKey;
        CPackWriter::CResult result;
        const fs::path path = scratch / ("v" + std::to_string(version) + ".pfs");
        CPackWriter::writeArchive(path.string(), sources, options, result, error);
        put("pack", "pf" + std::to_string(version), readAll(path));
    }
    CPackWriter::COptions split;
    // These options set only splitLimit, leaving the rest at their defaults; the writer lists
    // every file it made in result.written.
    split.splitLimit = 64;
    CPackWriter::CResult result;
    const fs::path splitPath = scratch / "split.pfs";
    CPackWriter::writeArchive(splitPath.string(), sources, split, result, error);
    std::string joined;
    // Parts are joined with PART: between them and none before the first, so two parts give part0
    // PART: part1.
    for (size_t i = 0; i < result.written.size(); ++i)
        joined += (i ? "PART:" : "") + readAll(result.written[i]);
    put("pack", "split", joined);
    // 64-byte stubs, "MZ" or "\x7fELF" padded with zeros; the literal is split after \x7f because
    // a hex escape would otherwise swallow the E.
    const std::string stubs[] = {std::string("MZ") + std::string(62, '\0'),
                                 std::string("\x7f"
                                             "ELF") +
                                     std::string(60, '\0')};
    const char* names[] = {"appended_exe", "appended_elf"};
    for (int i = 0; i < 2; ++i) {
        const fs::path stub = scratch / names[i];
        std::ofstream(stub, std::ios::binary) << stubs[i];
        const fs::path out = scratch / (std::string(names[i]) + ".out");
        // Each stub gets the same sources appended with default options, and the output becomes
        // the appended_exe or appended_elf seed.
        CPackWriter::appendToExecutable(stub.string(), out.string(), sources, {}, error);
        put("pack", names[i], readAll(out));
    }
}

// Stores value little-endian in the four bytes starting at at, which must already exist:
// 0x01020304 becomes 04 03 02 01.
void put32(std::string& out, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) out[at + i] = char(value >> (8 * i) & 0xFF);
}

// An ".rft" file whose listed codes hold the given entries.
std::string buildRft(const std::string& magic, bool utf8,
                     const std::vector<std::pair<uint16_t, std::string>>& entries) {
    // The index has 8 bytes for every code the table's ranges count, an offset then a length, left
    // zero unless an entry fills them.
    const CRenderedFontFile::RangeTable* table = CRenderedFontFile::rangeTable(magic, utf8);
    size_t count = 0;
    for (const auto& range : *table) count += range.count();
    std::string index(8 * count, '\0'), data;
    for (const auto& [code, bytes] : entries) {
        const long position = CRenderedFontFile::indexPosition(*table, code);
        // indexPosition counts from the start of the file, whose first 4 bytes are the magic
        // passed here; a position below 4 has no slot in the index, so that entry is skipped.
        if (position < 4) continue;
        // The stored offset is absolute: 4 for the magic, plus the index, plus earlier entries'
        // bytes; with 10 codes the first entry starts at 4 + 80 = 84.
        put32(index, size_t(position - 4), uint32_t(4 + index.size() + data.size()));
        put32(index, size_t(position - 4) + 4, uint32_t(bytes.size()));
        data += bytes;
    }
    return magic + index + data;
}

void rftSeeds() {
    const std::string grey = savePng(8, 16, ISurface::PIXEL_8);
    const std::string colour = savePng(8, 16, ISurface::PIXEL_32);
    put("rft", "rft0", buildRft("rft0", false, {{0x41, grey}}));
    put("rft", "rft1", buildRft("rft1", false, {{0x41, grey}, {0x82a0, grey}}));
    put("rft", "rft2", buildRft("rft2", false, {{0x41, colour}}));
    const std::string info =
        "[FONT]\r\nCHARSET=UTF-8\r\nSTRIKEOUT_SIZE=1\r\nSTRIKEOUT_POSITION=8\r\n"
        "UNDERSCORE_SIZE=1\r\nUNDERSCORE_POSITION=15\r\nCOLOR_32=0\r\n";
    // Only rft3 uses the UTF-8 range table and puts its information text at code 0, next to two
    // grey glyphs.
    put("rft", "rft3", buildRft("rft3", true, {{0, info}, {0x41, grey}, {0x3042, grey}}));
}

void soundSeeds() {
    put("wave", "mono16.wav", test::makeWave(test::WaveSpec(1, 16, 8000, test::rampPcm16(32, 1))));
    put("wave", "stereo8.wav", test::makeWave(test::WaveSpec(2, 8, 11025, std::string(64, 'x'))));
    put("wave", "extra_chunks.wav",
        test::makeWave(test::WaveSpec(1, 16, 8000, test::rampPcm16(8, 1),
                                      test::chunk("LIST", "INFOxxxx"),
                                      test::chunk("fact", "abcd"))));
    put("vorbis", "mono.ogg", test::encodeOgg(8000, 1, 400));
    put("vorbis", "stereo.ogg", test::encodeOgg(11025, 2, 300));
}

void fontSeeds() {
    // A bitmap font in BDF, which FreeType reads like any other font file.
    put("font", "tiny.bdf",
        "STARTFONT 2.1\nFONT -seed-tiny-medium-r-normal--8-80-75-75-c-40-iso10646-1\n"
        "SIZE 8 75 75\nFONTBOUNDINGBOX 4 8 0 -1\nSTARTPROPERTIES 2\nFONT_ASCENT 7\n"
        "FONT_DESCENT 1\nENDPROPERTIES\nCHARS 2\nSTARTCHAR A\nENCODING 65\nSWIDTH 500 0\n"
        "DWIDTH 4 0\nBBX 4 8 0 -1\nBITMAP\n60\n90\n90\nF0\n90\n90\n90\n00\nENDCHAR\n"
        "STARTCHAR space\nENCODING 32\nSWIDTH 500 0\nDWIDTH 4 0\nBBX 1 1 0 0\nBITMAP\n00\n"
        "ENDCHAR\nENDFONT\n");
}

// Reads the demo game's files under source/examples/demo and writes them as text seeds, most with
// a leading flag byte.
void textSeeds(const fs::path& source) {
    const fs::path demo = source / "examples" / "demo";
    const std::string tagIni = readAll(demo / "tag.ini");
    for (const char* name : {"main.iet", "macro.iet", "scene.iet", "title.iet"}) {
        const std::string text = readAll(demo / name);
        // Flag 0 asks the scenario target for Shift_JIS without tag.ini; flag 3 sets UTF-8 and
        // tag.ini, whose text ends at the NUL before the scenario.
        put("scenario", std::string("sjis_") + name, std::string(1, '\0') + text);
        put("scenario", std::string("utf8_tagini_") + name,
            std::string(1, '\3') + tagIni + '\0' + text);
    }
    for (const char* name : {"main.iet", "title.iet"}) put("engine", name, readAll(demo / name));
    put("engine", "flow",
        "[set name=x value=1]\n*top\n[if estimate=$x==2][set name=y value=1][elseif estimate=$x==1]"
        "[eval exp=\"x=x+1\"][else][/if]\n[call label=*sub]\n[var name=a system=explode "
        "source=\"a,b\"][var name=s system=implode source=a]\n[wait time=10]\n[stop]\n*sub\n"
        "[return]\n");
    put("scenario", "directives",
        std::string(1, '\1') +
            "[&autoinsert blank=\"[p]\" head=\"[r]\" end=\"[l]\"]\n[&scpsupport mode=1]\n"
            "/* block */ text line\\[ ; comment\n*label|title\n[if exp=\"f.a==1\"]x[elseif "
            "exp=\"0\"]y[else]z[endif]\n[lua]return 1[/lua]\n@\n");
    put("system_ini", "demo", std::string(1, '\0') + readAll(demo / "system.ini"));
    put("system_ini", "windows",
        std::string(1, '\2') +
            "[WINDOWS]\r\nWIDTH=800\r\nHEIGHT=600\r\nTITLE=テスト\r\nBOOT=start\r\nCharset=utf-"
            "8\r\n");
    put("expression", "arithmetic", std::string(1, '\0') + "(1+2)*3-n/2%5<<1 == 17 && !0");
    put("expression", "strings", std::string(1, '\2') + "\"a\"+a+'b' != \"x\" || f.v[1][n]");
    put("expression", "expand", std::string(1, '\x80') + "$$n+1");
    put("var_text", "url", std::string(1, '\0') + "a b&c=d/é%20+");
    put("var_text", "url_decode", std::string(1, '\1') + "%41%zz+%4");
    put("var_text", "charref", std::string(1, '\2') + "&#65;&#x3042;&#xD83D;&#xDE00;&#55357;x");
    // The flag byte is 3 | 24 | 0 = 27.
    put("var_text", "convert", std::string(1, char(3 | (3 << 3) | (0 << 5))) + "あいう abc");
    put("var_text", "sjis",
        std::string(1, '\4') +
            "\x82\xa0\x82\xa2"
            "abc");
    // The explicit length 16 keeps the embedded NULs: the literal has 15 characters, so the 16th
    // byte copied is its terminating NUL.
    put("var_text", "explode", std::string(1, '\5') + std::string("::\0\\\0a::b\\::c::", 16));
    put("var_text", "date", std::string(1, '\6') + "yyyy/MM/dd hh:mm:ss y M d h m s");
}

}  // namespace

// `.mja` movies: "MJA", flags, frames per second, then per frame the
// little-endian lengths and JPEGs (colour, and grey alpha with flag 1).
void mjaSeeds() {
    auto little = [](std::string& bytes, uint32_t value) {
        for (int i = 0; i < 4; ++i) bytes.push_back(char(value >> (8 * i) & 0xFF));
    };
    // Frame i is a 4 by 3 JPEG of value 40*i, so 0, 40, 80 for three frames; the alpha frame's
    // grey is 200 - 50*i, giving 200, 150, 100.
    auto movie = [&](bool alpha, uint32_t fps, int frames) {
        std::string bytes = "MJA";
        bytes.push_back(alpha ? 1 : 0);
        little(bytes, fps);
        for (int i = 0; i < frames; ++i) {
            const std::vector<uint8_t> rgb(4 * 3 * 3, uint8_t(40 * i));
            const std::string colour = test::MakeJpeg(4, 3, 3, rgb, 50);
            little(bytes, uint32_t(colour.size()));
            bytes += colour;
            if (alpha) {
                const std::string grey =
                    test::MakeJpeg(4, 3, 1, std::vector<uint8_t>(12, uint8_t(200 - 50 * i)), 50);
                little(bytes, uint32_t(grey.size()));
                bytes += grey;
            }
        }
        return bytes;
    };
    put("mja", "alpha.mja", movie(true, 10, 3));
    put("mja", "plain.mja", movie(false, 30, 2));
    put("mja", "zero_fps.mja", movie(false, 0, 1));
}

// Full-window movies: tiny clips in two containers, with and without sound.
void movieSeeds(const fs::path& scratch) {
    struct Seed {
        const char* name;
        test::ClipSpec spec;
    } seeds[] = {
        {"bars_tone.mkv", {16, 12, 25, 2, true, "mpeg4", false}},
        {"bars.avi", {16, 12, 10, 3, false, "mpeg4", false}},
    };
    for (const Seed& seed : seeds) {
        const fs::path file = scratch / seed.name;
        // A clip is kept only when makeClip returns true; otherwise that seed is left out without
        // an error.
        if (test::makeClip(file.string(), seed.spec)) put("movie", seed.name, readAll(file));
    }
}

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_fuzz_seeds FUZZ_FOLDER\n");
        return 2;
    }
    g_root = argv[1];
    // Intermediate archives, stubs and clips go to a scratch folder in the system temporary
    // directory, removed once all seeds are written.
    const fs::path scratch = fs::temp_directory_path() / "vantrel-fuzz-seeds";
    fs::create_directories(scratch);
    pngSeeds();
    jpegSeeds();
    mjaSeeds();
    movieSeeds(scratch);
    psdSeeds();
    packSeeds(scratch);
    rftSeeds();
    soundSeeds();
    fontSeeds();
    // Demo files are found from the fuzz folder's parent: "/src/fuzz" gives "/src", while a bare
    // "fuzz" has an empty parent and falls back to ".".
    textSeeds(g_root.parent_path().empty() ? fs::path(".") : g_root.parent_path());
    fs::remove_all(scratch);
    return 0;
}
