// Writes the plain font file (sfnt) that a compressed web font (WOFF or
// WOFF2) holds, so the program registers fonts without decompressing them
// at every start:
//   velquin-font-unpack <in.woff2> <out.ttf>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <cstdio>
#include <vector>

namespace {

int fail(const char* what, const char* path) {
    std::fprintf(stderr, "velquin-font-unpack: %s: %s\n", what, path);
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: velquin-font-unpack <in> <out>\n");
        return 2;
    }
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        return fail("cannot start FreeType", argv[1]);
    }
    FT_Face face = nullptr;
    int result = 0;
    if (FT_New_Face(library, argv[1], 0, &face) != 0) {
        result = fail("not a font", argv[1]);
    } else {
        // Tag 0 reads the whole font as FreeType holds it: the decompressed sfnt.
        FT_ULong length = 0;
        std::vector<FT_Byte> bytes;
        if (FT_Load_Sfnt_Table(face, 0, 0, nullptr, &length) != 0 || length == 0) {
            result = fail("no sfnt data", argv[1]);
        } else {
            bytes.resize(length);
            if (FT_Load_Sfnt_Table(face, 0, 0, bytes.data(), &length) != 0) {
                result = fail("cannot read the sfnt data", argv[1]);
            }
        }
        if (result == 0) {
            std::FILE* out = std::fopen(argv[2], "wb");
            if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size()) {
                result = fail("cannot write", argv[2]);
            }
            if (out && std::fclose(out) != 0) {
                result = fail("cannot write", argv[2]);
            }
        }
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return result;
}
