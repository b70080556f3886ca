/*
 * Tests the pixel surfaces and the picture loaders that fill them. In-memory surfaces are sized,
 * resized, copied and referenced first. Later tests write PNG, BMP, JPEG, GIF, KQ and KQE files
 * into a temporary program folder and load them back. The helpers build encoded file bytes and
 * read or write surface contents in row-major order, so each expectation is a plain pixel vector.
 * The PictureFiles fixture gives each test its own folder and unmounts packages and deletes that
 * folder afterwards. The cases cover pre-converted and packaged names, alpha rules, scaling,
 * saving, and errors from damaged or oversized files that leave the previous picture in place.
 */
#include "graphics/Q_PixelsBuf.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "foundation/VirtualFileSystem.h"
#include "graphics/Q_BmpFile.h"
#include "graphics/Q_PngOfPkg.h"
#include "graphics/Q_RLE.h"
#include "graphics/ScreenScale.h"
#include "graphics/q_Impl.h"
#include "platform/Paths.h"
#include "tools/ImageEncoders.h"
#include "tools/KqEncoder.h"
#include "tools/KqeEncoder.h"
#include "tools/PackageBuilder.h"

namespace morvek {
namespace {

using Pixels = std::vector<uint32_t>;

// Reads every pixel row by row, top to bottom and left to right, so a 2 x 2 surface gives (0,0),
// (1,0), (0,1), (1,1); a surface with no pixels gives an empty vector.
Pixels PixelsOf(TAbstractPixelsSurface& surface) {
    Pixels out;
    for (int32_t y = 0; y < surface.GetHeight(); ++y)
        for (int32_t x = 0; x < surface.GetWidth(); ++x) out.push_back(surface.GetPixel(x, y));
    return out;
}

// Writes in the same row-major order that PixelsOf reads; pixels must hold at least width * height
// values, since i is not checked against its size.
void Fill(TAbstractPixelsSurface& surface, const Pixels& pixels) {
    size_t i = 0;
    for (int32_t y = 0; y < surface.GetHeight(); ++y)
        for (int32_t x = 0; x < surface.GetWidth(); ++x) surface.SetPixel(x, y, pixels[i++]);
}

TEST(PixelsSurface, SetSizeReinterpretsAnEqualPixelCountAndClearsAnyOther) {
    TPixelsSurface surface;
    EXPECT_EQ(surface.GetWidth(), 0);
    surface.SetSize(4, 2);
    Fill(surface, {0, 1, 2, 3, 4, 5, 6, 7});
    // 4 x 2 and 2 x 4 both hold 8 pixels, so the memory is kept and only reinterpreted, and the
    // pitch becomes 2 pixels of 4 bytes, that is 8.
    surface.SetSize(2, 4);
    EXPECT_EQ(PixelsOf(surface), (Pixels{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(surface.GetBufRef().Pitch, 8);
    // 9 pixels differ from 8, so every pixel is expected to be zero.
    surface.SetSize(3, 3);
    EXPECT_EQ(PixelsOf(surface), Pixels(9, 0));

    surface.SetSize(2, 2);
    Fill(surface, {1, 2, 3, 4});
    // Resize keeps each pixel at its coordinates and zeroes the new area: {1,2,3,4} at 2 x 2
    // becomes rows {1,2,0}, {3,4,0}, {0,0,0}.
    surface.Resize(3, 3);
    EXPECT_EQ(PixelsOf(surface), (Pixels{1, 2, 0, 3, 4, 0, 0, 0, 0}));
    // Shrinking to 1 x 2 keeps only column 0 of the first two rows, that is 1 and 3.
    surface.Resize(1, 2);
    EXPECT_EQ(PixelsOf(surface), (Pixels{1, 3}));

    TBmpSurface bmp;
    bmp.SetSize(2, 2);
    Fill(bmp, {1, 2, 3, 4});
    bmp.SetSize(4, 3);  // a loader surface keeps its content
    EXPECT_EQ(PixelsOf(bmp), (Pixels{1, 2, 0, 0, 3, 4, 0, 0, 0, 0, 0, 0}));
    // Unlike SetSize, this zeroes the pixels even though the size is unchanged.
    bmp.SetSizeAndClear(4, 3);
    EXPECT_EQ(PixelsOf(bmp), Pixels(12, 0));

    TPixelsSurface copy;
    bmp.SetPixel(3, 2, 0xABCDEF01);
    // The pixel set at (3,2) is the last one, so the comparison shows the whole buffer arrived,
    // not just its size.
    copy.AssignBuf(bmp.GetBufRef());
    EXPECT_EQ(PixelsOf(copy), PixelsOf(bmp));

    // A reference never changes the memory's size.
    Pixels memory = {5, 6, 7, 8};
    // The memory is described by its pointer, a pitch of 8 bytes (two 4-byte pixels) and a 2 x 2
    // size; both calls below must leave size and values as they are, clearing included.
    TPixelsSurfaceRef ref({reinterpret_cast<uint8_t*>(memory.data()), 8, 2, 2});
    ref.SetSizeAndClear(5, 5);
    ref.Resize(1, 1);
    EXPECT_EQ(PixelsOf(ref), (Pixels{5, 6, 7, 8}));
}

// A folder of its own for each test, also the program folder that package names are relative to.
class PictureFiles : public ::testing::Test {
protected:
    // mkdtemp replaces the XXXXXX inside pattern's own buffer, so pattern then names the created
    // folder; the trailing slash lets tests join file names by plain concatenation.
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "morvek-pictures-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern + "/";
        // Held in a member so the program-folder scope lasts until TearDown resets it.
        programFolder_ = std::make_unique<platform::Paths::ScopedProgramFolder>(folder_);
    }
    void TearDown() override {
        // Packages are unmounted before the program-folder scope ends and the folder is removed,
        // so the next test starts with no mounts.
        UnmountPackages();
        programFolder_.reset();
        std::filesystem::remove_all(folder_);
    }

    // Creates any subfolders in the name, such as "pic/" for "pic/b.png", and writes the bytes in
    // binary mode through a temporary stream, which closes the file before the path is returned.
    std::string Write(const std::string& name, const std::string& bytes) {
        const std::filesystem::path path = folder_ + name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }

    std::string folder_;
    std::unique_ptr<platform::Paths::ScopedProgramFolder> programFolder_;
};

// Turns the encoder's byte vector into a string so it can go to Write or into a package entry.
std::string Kqe(const Pixels& pixels, int width, int height) {
    const std::vector<uint8_t> bytes = EncodeKqe(pixels.data(), width, height);
    return std::string(bytes.begin(), bytes.end());
}

// colorType and bitDepth are the values of the PNG header; the tests use 0 grey, 2 RGB, 3 palette,
// 4 grey with alpha and 6 RGBA.
PngSpec Spec(int width, int height, int colorType, int bitDepth, std::vector<uint8_t> rows) {
    PngSpec spec;
    spec.Width = width;
    spec.Height = height;
    spec.ColorType = colorType;
    spec.BitDepth = bitDepth;
    spec.Rows = std::move(rows);
    return spec;
}

// width and height are the GIF screen; left, top, frameWidth and frameHeight place the single
// frame on it, and indices holds one palette index per frame pixel in row-major order.
GifSpec Gif(int width, int height, int left, int top, int frameWidth, int frameHeight, std::vector<uint8_t> indices,
            std::vector<std::array<uint8_t, 3>> colours, int transparentIndex = -1, bool interlaced = false) {
    GifSpec spec;
    spec.ScreenWidth = width;
    spec.ScreenHeight = height;
    spec.Left = left;
    spec.Top = top;
    spec.Width = frameWidth;
    spec.Height = frameHeight;
    spec.Indices = std::move(indices);
    spec.Colours = std::move(colours);
    spec.TransparentIndex = transparentIndex;
    spec.Interlaced = interlaced;
    return spec;
}

// Pixels hold alpha in the top byte, then red, green and blue, so 0xFFFF0000 becomes the RGBA
// bytes FF 00 00 FF.
std::string Png(const Pixels& pixels, int width, int height) {
    PngSpec spec = Spec(width, height, 6, 8, {});
    for (uint32_t p : pixels)
        spec.Rows.insert(spec.Rows.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), uint8_t(p >> 24)});
    return EncodePng(spec);
}

// A 24-bit bottom-up BMP.
std::string Bmp(const Pixels& pixels, int width, int height) {
    // Each row is padded to a multiple of 4 bytes: width 2 needs 6 bytes, rounded up to 8.
    const int rowBytes = (width * 3 + 3) & ~3;
    std::string body;
    // Rows go bottom to top, as a positive height in the header requires.
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            const uint32_t p = pixels[size_t(y) * width + x];
            // Stored as blue, green, red; the alpha byte is dropped.
            body += {char(p), char(p >> 8), char(p >> 16)};
        }
        body.append(size_t(rowBytes - width * 3), '\0');
    }
    std::string file;
    auto dword = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) file += char(v >> (8 * i));
    };
    file += "BM";
    // The file size is the 54-byte header (14 file bytes plus the 40-byte info header) plus the
    // pixel body.
    dword(uint32_t(54 + body.size()));
    dword(0);
    dword(54);
    dword(40);
    dword(uint32_t(width));
    dword(uint32_t(height));
    // One plane and 24 bits per pixel, as two little-endian 16-bit values.
    file += {1, 0, 24, 0};
    // Compression, image size, both resolutions and both colour counts are all left at zero.
    for (int i = 0; i < 6; ++i) dword(0);
    return file + body;
}

TEST_F(PictureFiles, PreConvertedPackagedAndCaseFoldedNames) {
    const Pixels red(4, 0xFFFF0000), green(4, 0xFF00FF00), blue(4, 0xFF0000FF);
    const std::string png = Write("b.png", Png(red, 2, 2));
    VQSurface surface;
    surface.LoadFromFile(png, 1, 1);
    EXPECT_EQ(PixelsOf(*surface.Pixels), red);

    // A .kq file named after the picture with its dot turned into an underscore is loaded instead
    // of the .png beside it.
    Write("b_png.kq", Kqe(green, 2, 2));  // the pre-converted picture wins
    surface.LoadFromFile(png, 1, 1);
    EXPECT_EQ(PixelsOf(*surface.Pixels), green);

    // A package entry "b.kqe" answers both names.
    std::filesystem::remove(folder_ + "b_png.kq");
    std::filesystem::remove(png);
    const std::string blueKqe = Kqe(blue, 2, 2);
    WritePackageFile(folder_ + "pics.pak", {{"b.kqe", blueKqe}});
    MountPackage(folder_ + "pics.pak");
    // Neither file is on disk any more, so both names can only be answered by the b.kqe entry.
    for (const char* name : {"b.png", "b_png.kq"}) {
        VQSurface packaged;
        packaged.LoadFromFile(folder_ + name, 1, 1);
        EXPECT_EQ(PixelsOf(*packaged.Pixels), blue) << name;
    }
    // Unmounted before the next loads so the package cannot answer them.
    UnmountPackages();

    Write("pic/b.png", Png(red, 2, 2));
    // Backslashes and capital letters still find pic/b.png on disk.
    surface.LoadFromFile(folder_ + "Pic\\B.PNG", 1, 1);
    EXPECT_EQ(PixelsOf(*surface.Pixels), red);

    // Relative names are taken from the working folder.
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(folder_);
    surface.LoadFromFile("pic\\b.png", 1, 1);
    // Restored right after the load, so later steps and tests run in the previous working folder.
    std::filesystem::current_path(before);
    EXPECT_EQ(PixelsOf(*surface.Pixels), red);
}

TEST_F(PictureFiles, AnEntryThatCannotBeOpenedRaisesThePackageError) {
    const std::string picture = Kqe({0xFF000000}, 1, 1);
    WritePackageFile(folder_ + "pics.pak", {{"a.kqe", picture}});
    MountPackage(folder_ + "pics.pak");
    TVirtualFile entry;
    // a.png has no entry of its own and resolves to a.kqe; the returned size equals the stored
    // entry's length.
    EXPECT_EQ(OpenPackagedPicture(entry, folder_ + "a.png")->Size(), int64_t(picture.size()));
    try {
        // b.png has no matching entry, so this call must throw.
        OpenPackagedPicture(entry, folder_ + "b.png");
        ADD_FAILURE() << "no error";
    } catch (const Exception& error) {
        EXPECT_EQ(error.Message(), "packge open file fail!");
    }
}

TEST_F(PictureFiles, KqPicturesAndScaledFrames) {
    Pixels art(10 * 6);
    // i * 0x030507 stays below 2^24 for all 60 pixels (59 * 0x030507 = 11675805), so every pixel
    // is fully opaque and has a distinct colour.
    for (size_t i = 0; i < art.size(); ++i) art[i] = 0xFF000000 | uint32_t(i * 0x030507);
    const std::vector<uint8_t> kq = EncodeKq(art.data(), 10, 6);
    const std::string name = Write("art.kq", std::string(kq.begin(), kq.end()));
    TBmpSurface bmp;
    bmp.LoadFromFile(name, true);  // a .kq picture keeps its own alpha
    EXPECT_EQ(PixelsOf(bmp), art);

    // At 1.5, frames of 10 div 3 = 3 by 6 div 2 = 3 pixels become Trunc(4.5 + 0.4999) = 4 square:
    // the picture 12 x 8, its last column of 10 resampled with the rest.
    TPixelsSurface scaled;
    LoadScaledPicture(scaled, name, 2, 3, false, true, 1.5L);
    EXPECT_EQ(scaled.GetWidth(), 12);
    EXPECT_EQ(scaled.GetHeight(), 8);
    TPixelsSurface expected;
    expected.SetSize(12, 8);
    // The expected result is the whole picture scaled bicubically to 12 x 8, so the frame counts
    // only fix the target size.
    ScaleSurfaceBicubic(expected, bmp);
    EXPECT_EQ(PixelsOf(scaled), PixelsOf(expected));
    // With scaling off, the picture comes back at 10 x 6 with its pixels unchanged.
    LoadScaledPicture(scaled, name, 2, 3, false, false, 1.5L);  // not scalable
    EXPECT_EQ(PixelsOf(scaled), art);
    LoadScaledPicture(scaled, name, 0, 0, false, true, 2.0L);  // no frames count as one
    // With no frames, the 10-pixel width is simply doubled.
    EXPECT_EQ(scaled.GetWidth(), 20);
}

// A picture 0 wide or 0 high has no rows in memory: sizing, clearing, resizing and copying it must
// touch none (the sanitizers see a clear or copy of a null row).
TEST_F(PictureFiles, EmptySizesTouchNoRow) {
    for (const auto& [width, height] : {std::pair{0, 75}, std::pair{75, 0}, std::pair{0, 0}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        TPixelsSurface empty;
        empty.SetSizeAndClear(width, height);
        EXPECT_EQ(empty.GetWidth(), width);
        EXPECT_EQ(empty.GetHeight(), height);
        TBmpSurface bmp;
        // Copies a buffer that has no rows into a loader surface.
        bmp.AssignBuf(empty.GetBufRef());
        bmp.SetSizeAndClear(width, height);
        EXPECT_EQ(bmp.GetHeight(), height);
        bmp.Resize(2, 2);
        // Growing from an empty size gives a fully zeroed 2 x 2.
        EXPECT_EQ(PixelsOf(bmp), Pixels(4, 0));
        bmp.Resize(width, height);
        empty.Resize(width + 1, height + 1);
        // One row and one column are added: 0 x 75 becomes 1 x 76, that is 76 zero pixels.
        EXPECT_EQ(PixelsOf(empty), Pixels(size_t(width + 1) * size_t(height + 1), 0));
    }
    // A plain .kq body stating a picture 0 wide and 2048 high, without nodes.
    std::string zeroWide("KQ060a", 6);
    for (const uint8_t byte :
         {0, 0, 0, 0, 0, 0, 0x4B, 0, 0, 0, 0, 0, 0, 0x08, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})
        zeroWide += char(byte);
    TBmpSurface loaded;
    // Loading must give the stated sizes without writing any row.
    loaded.LoadFromFile(Write("zero.kq", zeroWide), false);
    EXPECT_EQ(loaded.GetWidth(), 0);
    EXPECT_EQ(loaded.GetHeight(), 2048);
}

TEST_F(PictureFiles, ADamagedKqeEndsInTheKqErrorAndKeepsThePicture) {
    const Pixels green(6, 0xFF00FF00);
    std::string bad = Kqe(green, 3, 2);
    bad.resize(bad.size() - 2);  // the colour section runs past the file
    const std::string name = Write("bad.kqe", bad);
    TPixelsSurface surface;
    // A good picture is loaded first, so the checks below can show it survives the failed loads.
    surface.LoadFromFile(Write("good.kq", Kqe(green, 3, 2)), false);
    ASSERT_EQ(PixelsOf(surface), green);
    // A damaged KQE raises ExceptionLoadFromStream in both surface kinds, while the earlier pixels
    // and width stay.
    EXPECT_THROW(surface.LoadFromFile(name, false), ExceptionLoadFromStream);
    TBmpSurface bmp;
    EXPECT_THROW(bmp.LoadFromFile(name, false), ExceptionLoadFromStream);
    EXPECT_EQ(PixelsOf(surface), green);
    EXPECT_EQ(surface.GetWidth(), 3);
    // A file that does not exist raises the stream error instead.
    EXPECT_THROW(surface.LoadFromFile(folder_ + "missing.kq", false), EStreamError);
}

TEST_F(PictureFiles, AlphaRuleOfBmpAndJpeg) {
    const Pixels pixels = {0xFFFFFFFF, 0xFFFEFFFF, 0xFF102030, 0xFFFFFFFF};
    const std::string bmp = Write("k.bmp", Bmp(pixels, 2, 2));
    TBmpSurface surface;
    // With transparency on, the top-left colour, white here, becomes the key: both white pixels
    // get alpha 0, while 0xFFFEFFFF, one step off in red, stays opaque.
    surface.LoadFromFile(bmp, true);
    EXPECT_EQ(PixelsOf(surface), (Pixels{0x00FFFFFF, 0xFFFEFFFF, 0xFF102030, 0x00FFFFFF}));
    // With transparency off, every pixel is read exactly as written, fully opaque.
    surface.LoadFromFile(bmp, false);
    EXPECT_EQ(PixelsOf(surface), pixels);
    // An unknown extension is read as a BMP.
    surface.LoadFromFile(Write("k.dat", Bmp(pixels, 2, 2)), false);
    EXPECT_EQ(PixelsOf(surface), pixels);

    // A JPEG with a block-aligned pure white 16 x 16 square at the top left beside a dark one: white
    // stays exactly white at quality 100, so the key finds it.
    Pixels art(32 * 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x) art[size_t(y) * 32 + x] = x < 16 ? 0xFFFFFFFF : 0xFF204060;
    const std::string jpeg = Write("k.jpg", EncodeJpeg(art, 32, 16));
    surface.LoadFromFile(jpeg, true);
    for (int x = 0; x < 32; ++x) {
        const uint32_t p = surface.GetPixel(x, 3);
        // Alpha is 0 exactly where the decoded colour is pure white.
        EXPECT_EQ(p >> 24, (p & 0xFFFFFF) == 0xFFFFFF ? 0u : 255u) << x;
        EXPECT_EQ(p >> 24, x < 16 ? 0u : 255u) << x;
    }
    surface.LoadFromFile(jpeg, false);
    EXPECT_EQ(surface.GetPixel(0, 0), 0xFFFFFFFFu);
    surface.LoadFromFile(Write("g.jpeg", EncodeJpeg(art, 32, 16, true)), false);
    EXPECT_EQ(surface.GetPixel(0, 0), 0xFFFFFFFFu);  // grey comes out as BGRA too
}

TEST_F(PictureFiles, PngTransparencyModes) {
    TBmpSurface surface;
    auto load = [&](const PngSpec& spec, bool transparent) {
        surface.LoadFromFile(Write("t.png", EncodePng(spec)), transparent);
        return PixelsOf(surface);
    };
    PngSpec rgba = Spec(2, 1, 6, 8, {1, 2, 3, 0x80, 4, 5, 6, 0});
    // The fourth byte becomes the alpha in the top byte, 0x80 and 0 included.
    EXPECT_EQ(load(rgba, true), (Pixels{0x80010203, 0x00040506}));
    // With transparency off, alpha is forced to FF.
    EXPECT_EQ(load(rgba, false), (Pixels{0xFF010203, 0xFF040506}));

    PngSpec keyed = Spec(3, 1, 2, 8, {1, 2, 3, 9, 9, 9, 1, 2, 3});
    keyed.HasKey = true;
    keyed.Key = {9, 9, 9};
    // With a key of 9,9,9, only the matching middle pixel turns transparent.
    EXPECT_EQ(load(keyed, true), (Pixels{0xFF010203, 0x00090909, 0xFF010203}));
    keyed.HasKey = false;  // plain RGB: the top-left key
    // Without a key, the top-left colour 1,2,3 is used instead, so both end pixels turn
    // transparent and the middle one stays opaque.
    EXPECT_EQ(load(keyed, true), (Pixels{0x00010203, 0xFF090909, 0x00010203}));

    PngSpec palette = Spec(3, 1, 3, 8, {0, 1, 2});
    palette.Palette = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}};
    palette.PaletteAlpha = {255, 0};
    // Palette entry 1 has alpha 0 and becomes transparent; entry 2 has no alpha value and stays
    // opaque.
    EXPECT_EQ(load(palette, true), (Pixels{0xFF0A141E, 0x0028323C, 0xFF46505A}));
    // With transparency off, the palette alpha is ignored.
    EXPECT_EQ(load(palette, false), (Pixels{0xFF0A141E, 0xFF28323C, 0xFF46505A}));
    palette.PaletteAlpha = {255, 128};  // partial: the top-left key, its alpha unused
    EXPECT_EQ(load(palette, true), (Pixels{0x000A141E, 0xFF28323C, 0xFF46505A}));

    // 16-bit samples keep their high byte; 2-bit grey is scaled, and so is its key.
    PngSpec deep = Spec(2, 1, 2, 16, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xFF, 0xFF, 0, 0, 0x80, 0x01});
    // The samples 0x1234, 0x5678, 0x9ABC give 12, 56, 9A, and FFFF, 0000, 8001 give FF, 00, 80.
    EXPECT_EQ(load(deep, false), (Pixels{0xFF12569A, 0xFFFF0080}));
    PngSpec grey = Spec(4, 1, 0, 2, {0b00011011});
    grey.HasKey = true;
    grey.Key = {2, 0, 0};
    // The byte 0b00011011 holds the 2-bit values 0, 1, 2, 3, each scaled by 0x55 to 00, 55, AA,
    // FF; the key 2 matches the third pixel, which turns transparent.
    EXPECT_EQ(load(grey, true), (Pixels{0xFF000000, 0xFF555555, 0x00AAAAAA, 0xFFFFFFFF}));
    PngSpec greyAlpha = Spec(1, 1, 4, 8, {0x40, 0x20});
    // Grey 0x40 fills all three colour bytes and 0x20 becomes the alpha.
    EXPECT_EQ(load(greyAlpha, true), (Pixels{0x20404040}));
    PngSpec interlaced = Spec(9, 9, 6, 8, {});
    // Each pixel's red byte is its index, so its place can be checked after de-interlacing.
    for (int i = 0; i < 81; ++i) interlaced.Rows.insert(interlaced.Rows.end(), {uint8_t(i), 0, 0, 255});
    interlaced.Interlaced = true;
    const Pixels rows = load(interlaced, true);
    for (int i = 0; i < 81; ++i) EXPECT_EQ(rows[size_t(i)], 0xFF000000u | uint32_t(i) << 16) << i;
}

TEST_F(PictureFiles, SaveThenLoadIsExactAndAFailedSaveKeepsTheOldFile) {
    VQSurface surface;
    surface.Pixels->SetSize(3, 2);
    // The alphas range from 00 to FF, so the round trip shows the alpha is stored and read back
    // exactly.
    Fill(*surface.Pixels, {0x00000000, 0x80FF0000, 0xFF00FF00, 0x010203FF, 0xFEDCBA98, 0x7F7F7F7F});
    surface.Transparent = true;
    const std::string name = folder_ + "saved.png";
    surface.SaveToFile(name);
    TBmpSurface loaded;
    loaded.LoadFromFile(name, true);
    EXPECT_EQ(PixelsOf(loaded), PixelsOf(*surface.Pixels));
    surface.SaveToFile(folder_ + "other.bmp");  // always PNG, whatever the extension
    std::ifstream other(folder_ + "other.bmp", std::ios::binary);
    char signature[4] = {};
    other.read(signature, 4);
    // The first byte of the PNG signature is skipped; the next three are "PNG".
    EXPECT_EQ(std::string(signature + 1, 3), "PNG");

    const auto before = std::filesystem::file_size(name);
    VQSurface empty;  // a picture of no pixels cannot be written
    EXPECT_THROW(empty.SaveToFile(name), EInvalidGraphic);
    // Writing into a folder that does not exist raises an Exception.
    EXPECT_THROW(surface.SaveToFile(folder_ + "no/such/folder.png"), Exception);
    EXPECT_EQ(std::filesystem::file_size(name), before);
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder_)) files += entry.is_regular_file();
    // Only saved.png and other.bmp may remain after the failed saves.
    EXPECT_EQ(files, 2u);  // no temporary file left behind
}

TEST_F(PictureFiles, GifFirstImageOnItsScreen) {
    // The 4 x 3 screen holds a 3 x 2 frame at (2,1) whose transparent index is 2: row 1 shows red
    // and green at x = 2 and 3, row 2 shows 9,9,9 and then black at index 2, and the third frame
    // column falls at x = 4, off the screen.
    GifSpec gif = Gif(4, 3, 2, 1, 3, 2, {0, 1, 2, 3, 2, 1}, {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {9, 9, 9}}, 2);
    const std::string name = Write("a.gif", EncodeGif(gif));
    TBmpSurface surface;
    surface.LoadFromFile(name, false);
    // Transparent-index and uncovered pixels are black; the frame's third column is off screen.
    EXPECT_EQ(PixelsOf(surface), (Pixels{0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000,  //
                                         0xFF000000, 0xFF000000, 0xFFFF0000, 0xFF00FF00,  //
                                         0xFF000000, 0xFF000000, 0xFF090909, 0xFF000000}));
    // The top-left pixel is black, so every black pixel turns transparent while red keeps its
    // alpha.
    surface.LoadFromFile(name, true);  // the top-left key: black goes
    EXPECT_EQ(surface.GetPixel(0, 0), 0x00000000u);
    EXPECT_EQ(surface.GetPixel(2, 1), 0xFFFF0000u);

    // Rows alternate between index 0 and 1, so the check shows the interlaced rows come back in
    // top-to-bottom order.
    GifSpec tall = Gif(2, 9, 0, 0, 2, 9, {}, {{0, 0, 0}, {1, 1, 1}}, -1, true);
    for (int y = 0; y < 9; ++y) tall.Indices.insert(tall.Indices.end(), 2, uint8_t(y % 2));
    surface.LoadFromFile(Write("i.gif", EncodeGif(tall)), false);
    for (int y = 0; y < 9; ++y) EXPECT_EQ(surface.GetPixel(0, y), y % 2 ? 0xFF010101u : 0xFF000000u) << y;
}

// A PNG whose header states another size, with its checksum made right again.
std::string WithSize(std::string png, uint32_t width, uint32_t height) {
    // The IHDR width and height sit big-endian at bytes 16 to 19 and 20 to 23.
    for (int i = 0; i < 4; ++i) {
        png[size_t(16 + i)] = char(width >> (24 - 8 * i));
        png[size_t(20 + i)] = char(height >> (24 - 8 * i));
    }
    uint32_t crc = 0xFFFFFFFF;
    // CRC-32 with the reflected polynomial over bytes 12 to 28, the chunk type plus its 13 data
    // bytes; the result goes big-endian at bytes 29 to 32.
    for (size_t i = 12; i < 29; ++i) {
        crc ^= uint8_t(png[i]);
        for (int bit = 0; bit < 8; ++bit) crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320 : crc >> 1;
    }
    crc = ~crc;
    for (int i = 0; i < 4; ++i) png[size_t(29 + i)] = char(crc >> (24 - 8 * i));
    return png;
}

TEST_F(PictureFiles, TruncatedAndOversizedFilesRaiseAndKeepThePicture) {
    const Pixels art(64, 0xFF336699);
    TBmpSurface surface;
    // A good picture is loaded first, so every failed load below can be checked to keep it.
    surface.LoadFromFile(Write("keep.png", Png(art, 8, 8)), false);

    std::string png = Png(art, 8, 8);
    std::string jpeg = EncodeJpeg(art, 8, 8);
    GifSpec gifSpec = Gif(8, 8, 0, 0, 8, 8, std::vector<uint8_t>(64, 1), {{0, 0, 0}, {1, 2, 3}});
    std::string gif = EncodeGif(gifSpec);
    const std::string cases[][2] = {
        {"cut.png", png.substr(0, png.size() / 2)},
        {"nohead.png", png.substr(0, 20)},
        {"cut.jpg", jpeg.substr(0, 10)},
        {"cut.gif", gif.substr(0, gif.size() - 8)},
        {"head.gif", gif.substr(0, 9)},
        {"empty.png", ""},
        {"empty.jpg", ""},
        {"empty.gif", ""},
    };
    for (const auto& c : cases) {
        EXPECT_THROW(surface.LoadFromFile(Write(c[0], c[1]), false), EInvalidGraphic) << c[0];
        EXPECT_EQ(PixelsOf(surface), art) << c[0];
    }

    // Headers over the limits: the PNG width and pixel count, the JPEG height, the GIF screen and
    // frame.
    std::string tallJpeg = jpeg;
    const size_t sof = tallJpeg.find("\xFF\xC0");
    ASSERT_NE(sof, std::string::npos);
    // The SOF0 height is big-endian two bytes after the marker's length and precision bytes;
    // 0x5000 is 20480.
    tallJpeg[sof + 5] = char(0x50), tallJpeg[sof + 6] = char(0x00);  // 20480 rows
    GifSpec wide = gifSpec;
    wide.ScreenWidth = 20000;
    std::string bigFrameGif = gif;
    const size_t descriptor = bigFrameGif.find(',');  // the image separator
    ASSERT_NE(descriptor, std::string::npos);
    // After the separator come the left and top positions, two bytes each, so offsets 5 and 6 hold
    // the little-endian frame width, set here to 65535.
    bigFrameGif[descriptor + 5] = char(0xFF), bigFrameGif[descriptor + 6] = char(0xFF);
    // 16385 wide by 8 high, and 8192 by 8193, which is 67117056 pixels.
    const std::string big[][2] = {{"wide.png", WithSize(png, 16385, 8)},
                                  {"many.png", WithSize(png, 8192, 8193)},
                                  {"tall.jpg", tallJpeg},
                                  {"wide.gif", EncodeGif(wide)},
                                  {"frame.gif", bigFrameGif}};
    for (const auto& c : big) {
        EXPECT_THROW(surface.LoadFromFile(Write(c[0], c[1]), false), EInvalidGraphic) << c[0];
        EXPECT_EQ(PixelsOf(surface), art) << c[0];
    }
}

}  // namespace
}  // namespace morvek
