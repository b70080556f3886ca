/*
 * Builds the complete set below a folder. WriteStandInSet checks the catalogue, then adds each
 * description's XML and, for each picture not yet seen under its package name, a canvas painted by
 * look and encoded as KQ or KQE. These entries go into one package whose first entry is the marker
 * listing. The package is written only where none exists or the existing one carries the marker.
 * The loose pictures, avatar layers, sound files and settings, and optionally the chat icons
 * follow. A settings file is rewritten only when its first line is the mark.
 */
#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <sstream>
#include <stdexcept>

#include "tools/ImageEncoders.h"
#include "tools/KqEncoder.h"
#include "tools/KqeEncoder.h"
#include "tools/PackageBuilder.h"
#include "tools/StandInAssets/Catalogue.h"
#include "tools/StandInAssets/Painter.h"
#include "tools/StandInAssets/StandInAssets.h"
#include "tools/soundassets/SoundAssets.h"

namespace morvek {
namespace {

using namespace standin;
namespace fs = std::filesystem;

void WriteBytes(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

// The line that marks a settings file as written here (the readers skip it: a section of its own
// in the INI file, a line without "=" in the region table).
constexpr char kSettingsMark[] = "[standin]";

// A settings file the user (or a real installation) placed is theirs; one written here is
// rewritten, so that a changed catalogue reaches it.
void WriteSettings(const fs::path& path, const std::string& bytes) {
    // A missing file is written; an existing one is replaced only when its first line starts with
    // the mark, so any other first line, even an empty file, keeps it.
    if (fs::exists(path)) {
        std::ifstream in(path, std::ios::binary);
        std::string first;
        std::getline(in, first);
        if (first.rfind(kSettingsMark, 0) != 0) return;
    }
    // The mark is prepended on every write, so the next run recognises the file.
    WriteBytes(path, std::string(kSettingsMark) + "\r\n" + bytes);
}

fs::path Below(const fs::path& root, const std::string& file) {
    std::string relative = file;
    // Catalogue paths use backslashes: "pic\\a.kq" becomes root / "pic/a.kq".
    std::replace(relative.begin(), relative.end(), '\\', '/');
    return root / relative;
}

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string Lower(std::string text) {
    for (char& ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return text;
}

std::string CaptionOf(const Picture& p, int index) {
    if (p.Captions.empty()) return p.Name;
    // An index past the end reuses the last caption: with three captions, index 5 gives the third.
    return p.Captions[std::min<size_t>(static_cast<size_t>(index), p.Captions.size() - 1)];
}

Canvas Paint(const Picture& p) {
    // The canvas holds all frames, Cols across and Rows down, each Width × Height; frames are
    // numbered row by row.
    Canvas c(p.Width * p.Cols, p.Height * p.Rows);
    const int frames = p.Rows * p.Cols;
    for (int row = 0; row < p.Rows; ++row)
        for (int col = 0; col < p.Cols; ++col) {
            const int x = col * p.Width, y = row * p.Height, w = p.Width, h = p.Height;
            const int frame = row * p.Cols + col;
            switch (p.Draw) {
                case Look::Backdrop: PaintBackdrop(c, x, y, w, h, p.Name, CaptionOf(p, 0)); break;
                case Look::Felt: PaintFelt(c, x, y, w, h, CaptionOf(p, 0)); break;
                case Look::Panel: PaintPanel(c, x, y, w, h, p.Name, CaptionOf(p, frame), p.Radius); break;
                case Look::Glyph: PaintGlyph(c, x, y, w, h, CaptionOf(p, frame)); break;
                case Look::Frame: PaintFrame(c, x, y, w, h, p.Name); break;
                case Look::Shadow: PaintShadow(c, x, y, w, h); break;
                // Button strips take the caption from the column and the state from the row.
                case Look::Button: PaintButton(c, x, y, w, h, p.Name, CaptionOf(p, col), row); break;
                case Look::Sign: {
                    std::string caption = CaptionOf(p, frame);
                    // With several frames and at most one caption, each frame gets its 1-based
                    // number appended: frame 0 of "Seat" reads "Seat1".
                    if (frames > 1 && p.Captions.size() < 2) caption += std::to_string(frame + 1);
                    PaintSign(c, x, y, w, h, p.Name, caption);
                    break;
                }
                // Card frames past 54 are clamped to the back.
                case Look::Cards: PaintCard(c, x, y, w, h, std::min(frame, 54)); break;
                case Look::CardBack: PaintCard(c, x, y, w, h, 54); break;
                case Look::Digits:
                    // A numeral is passed only when the picture has captions; otherwise the
                    // painter draws its own digits.
                    PaintDigit(c, x, y, w, h, p.Name, frame, frames, p.Captions.empty() ? "" : CaptionOf(p, frame));
                    break;
                case Look::Bar: PaintBar(c, x, y, w, h, p.Name); break;
                case Look::Animation: PaintAnimation(c, x, y, w, h, p.Name, CaptionOf(p, 0), frame, frames); break;
                case Look::Blast: PaintBlast(c, x, y, w, h, p.Name, frame, frames); break;
            }
        }
    // Fields are drawn after every frame, in canvas coordinates, over the frames' paint.
    for (const auto& [x, y, w, h] : p.Fields) PaintField(c, x, y, w, h);
    // Alpha is scaled last, so the fields fade with the rest.
    if (p.Alpha < 255) c.ScaleAlpha(p.Alpha);
    return c;
}

std::string EncodeFor(const std::string& file, const Canvas& c) {
    const std::string lower = Lower(file);
    std::vector<uint8_t> bytes;
    // The suffix is compared in lower case, so ".KQ" also selects KQ; every other name gets KQE
    // with automatic alpha kind.
    if (EndsWith(lower, ".kq"))
        bytes = EncodeKq(c.Pixels().data(), c.Width(), c.Height());
    else
        bytes = EncodeKqe(c.Pixels().data(), c.Width(), c.Height(), {KqeAlphaKind::Auto, true, true});
    return std::string(bytes.begin(), bytes.end());
}

std::string EncodePngOf(const Canvas& c) {
    PngSpec spec;
    spec.Width = c.Width();
    spec.Height = c.Height();
    spec.ColorType = 6;
    for (const uint32_t pixel : c.Pixels())
        spec.Rows.insert(spec.Rows.end(), {static_cast<uint8_t>(pixel >> 16), static_cast<uint8_t>(pixel >> 8),
                                           static_cast<uint8_t>(pixel), static_cast<uint8_t>(pixel >> 24)});
    return EncodePng(spec);
}

std::string DescriptionXml(const Description& d) {
    // The folder is everything up to the last backslash inclusive; with none, npos + 1 wraps to 0
    // and the folder is empty.
    const std::string folder = d.File.substr(0, d.File.find_last_of('\\') + 1);
    std::ostringstream xml;
    xml << "<?xml version=\"1.0\"?>\r\n<UI>\r\n  <SurfaceList>\r\n";
    for (const Picture& p : d.Pictures)
        xml << "    <Surface Name=\"" << p.Name << "\" FileName=\"" << p.File.substr(folder.size())
            << "\" Transparent=\"" << (p.Transparent ? "true" : "false") << "\" AutoScale=\"true\"/>\r\n";
    xml << "  </SurfaceList>\r\n  <BitmapClipList>\r\n";
    for (const Picture& p : d.Pictures)
        xml << "    <Clip Name=\"" << p.Name << "\" Surface=\"" << p.Name << "\" Rows=\"" << p.Rows << "\" Cols=\""
            << p.Cols << "\"/>\r\n";
    xml << "  </BitmapClipList>\r\n</UI>\r\n";
    return xml.str();
}

// A package already in the folder stays unless it carries the stand-in marker.
bool IsForeignPackage(const fs::path& path) {
    if (!fs::exists(path)) return false;
    std::ifstream in(path, std::ios::binary);
    std::string head(65536, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    // Only the first 65536 bytes are read; gcount trims the buffer for a shorter file.
    head.resize(static_cast<size_t>(in.gcount()));
    // Unless the marker's name followed by a NUL appears in that head, the package counts as
    // another's.
    return head.find(std::string(kStandInMarker) + '\0') == std::string::npos;
}

uint32_t Hash(const std::string& text) {
    uint32_t hash = 2166136261u;
    // Each byte is XORed in and the result multiplied by a fixed constant, wrapping at 32 bits, so
    // equal text always gives the same value.
    for (const char ch : text) hash = (hash ^ static_cast<uint8_t>(ch)) * 16777619u;
    return hash;
}

// A short chirp whose pitch is the path's own, so that every event sounds different.
std::vector<float> Chirp(const std::string& path, int rate, int frames) {
    // The start pitch lies in 300-1199 Hz and the end pitch is 1.2 to 1.9 times it, both taken
    // from the path's hash.
    const double from = 300 + Hash(path) % 900, to = from * (1.2 + (Hash(path) >> 12) % 8 / 10.0);
    std::vector<float> samples(static_cast<size_t>(frames));
    double phase = 0;
    for (int i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / frames;
        // Phase accumulates the current frequency, which sweeps linearly from start to end, so the
        // tone never jumps.
        phase += 2 * std::numbers::pi * (from + (to - from) * t) / rate;
        // The envelope rises over the first 5 % (t × 20 reaches 1 at t = 0.05) and falls over the
        // last 10 %; the peak is 0.4.
        const double envelope = std::min(1.0, std::min(t * 20, (1 - t) * 10));
        samples[static_cast<size_t>(i)] = static_cast<float>(0.4 * envelope * std::sin(phase));
    }
    return samples;
}

std::string SoundBytes(const Sound& s, int index) {
    soundassets::Bytes bytes;
    switch (s.Format) {
        // The tune's argument is 4 + 2 × the sound's position: 4, 6, 8 and so on.
        case SoundFormat::Midi: bytes = soundassets::MakeTune(4 + 2 * index); break;
        // 2205 samples at 22050 Hz make a 0.1-second chirp.
        case SoundFormat::Ogg: bytes = soundassets::MakeOgg(22050, {{Chirp(s.Path, 22050, 2205)}}); break;
        case SoundFormat::Wav: {
            std::vector<int16_t> pcm;
            // 960 samples at 8000 Hz last 0.12 s; samples within ±0.4 scale to at most ±13107,
            // inside int16.
            for (const float v : Chirp(s.Path, 8000, 960)) pcm.push_back(static_cast<int16_t>(v * 32767));
            bytes = soundassets::MakeWav(soundassets::PcmSpec(1, 8000, 16), soundassets::Pcm16(pcm));
            break;
        }
    }
    return std::string(bytes.begin(), bytes.end());
}

const char* Extension(SoundFormat format) {
    return format == SoundFormat::Midi ? ".mid" : format == SoundFormat::Ogg ? ".ogg" : ".wav";
}

int WriteSounds(const fs::path& root, const Catalogue& c) {
    std::string settings = "[general]\r\nSound=" + c.SoundFolder + "\r\nMan=" + c.Man + "\r\nWoman=" + c.Woman +
                           "\r\nXianHua=" + c.SmallTalk + "\r\n";
    int index = 0;
    for (const Sound& s : c.Sounds) {
        // Sounds are numbered in catalogue order; the returned count is the number of sound files
        // written.
        WriteBytes(Below(root, c.SoundFolder + s.Path + Extension(s.Format)), SoundBytes(s, index++));
        // Only keyed sounds get a Key=Path line below the general section.
        if (!s.Key.empty()) settings += s.Key + "=" + s.Path + "\r\n";
    }
    WriteSettings(root / "SoundCfg.vol", settings);
    // The region table holds the single line "*=" followed by the region folder.
    WriteSettings(root / "RegionCfg.vol", "*=" + c.RegionFolder + "\r\n");
    return index;
}

// The layers of the avatar records 1..variants, in both forms the layer lookup tries.
void WriteAvatars(const fs::path& root, const Catalogue& c) {
    // kind is the position in AvatarWords and picks the layer the painter draws.
    for (size_t kind = 0; kind < c.AvatarWords.size(); ++kind)
        for (int variant = 1; variant <= c.AvatarVariants; ++variant) {
            Canvas canvas(c.AvatarWidth, c.AvatarHeight);
            PaintAvatarLayer(canvas, static_cast<int>(kind), variant);
            const std::string stem = c.AvatarWords[kind] + std::to_string(variant);
            // Odd variants go out as KQ named "<word>1_png.kq" and so on, even ones as PNG like
            // "<word>2.png", so both forms exist.
            if (variant % 2) {
                const std::vector<uint8_t> kq = EncodeKq(canvas.Pixels().data(), canvas.Width(), canvas.Height());
                WriteBytes(root / (stem + "_png.kq"), std::string(kq.begin(), kq.end()));
            } else {
                WriteBytes(root / (stem + ".png"), EncodePngOf(canvas));
            }
        }
}

// The chat icons: round faces of their own colour with the icon's name, and their description.
void WriteEmoticons(const fs::path& folder, const Catalogue& c) {
    std::string xml = "<?xml version=\"1.0\"?>\r\n<IconChat>\r\n  <SurfaceList>\r\n";
    for (const std::string& name : c.Emoticons) {
        // Each icon is 24 × 24: a face of the name's colour mixed 160/255 toward a fixed colour,
        // two eyes, and the name in the lower half.
        Canvas canvas(24, 24);
        canvas.Ellipse(12, 12, 11, 11, Mix(NameColour(name), 0xFFFFD040, 160));
        canvas.Ellipse(8, 9, 1.5, 2, 0xFF000000);
        canvas.Ellipse(16, 9, 1.5, 2, 0xFF000000);
        canvas.Text(0, 12, 24, 12, name, 9, 0xFF802020);
        WriteBytes(folder / ("Icon" + name + ".png"), EncodePngOf(canvas));
        // File names carry no folder, since the description sits beside the icons.
        xml += "    <Surface Name=\"" + name + "\" FileName=\"Icon" + name + ".png\" Transparent=\"true\"/>\r\n";
    }
    xml += "  </SurfaceList>\r\n</IconChat>\r\n";
    WriteBytes(folder / "IconChat.xml", xml);
}

}  // namespace

StandInSummary WriteStandInSet(const std::string& folder, bool sharedFolder) {
    const Catalogue& catalogue = StandInCatalogue();
    // Runs before any file is written.
    CheckCatalogue(catalogue);
    const fs::path root(folder);
    // The folder is made first, since WriteStandInAssets needs it to exist.
    fs::create_directories(root);
    StandInSummary summary;

    std::vector<PackageEntry> entries;
    std::string listing;
    // Maps a package name to the first picture that claimed it; later rows with that name are
    // compared instead of painted again.
    std::map<std::string, const Picture*> painted;
    for (const Description& d : catalogue.Descriptions) {
        entries.push_back({PackageName(d.File), DescriptionXml(d)});
        listing += d.File + "\r\n";
        ++summary.Descriptions;
        for (const Picture& p : d.Pictures) {
            const std::string name = PackageName(p.File);
            const auto [at, added] = painted.emplace(name, &p);
            if (!added) {
                const Picture& first = *at->second;
                // Size, frame grid, look and captions must agree; a matching duplicate is skipped
                // and not counted in Pictures.
                if (first.Width != p.Width || first.Height != p.Height || first.Rows != p.Rows ||
                    first.Cols != p.Cols || first.Draw != p.Draw || first.Captions != p.Captions)
                    throw std::runtime_error("picture " + p.Name + ": " + p.File + " is described twice, differently");
                continue;
            }
            entries.push_back({name, EncodeFor(p.File, Paint(p))});
            listing += "  " + p.File + " " + std::to_string(p.Width) + "x" + std::to_string(p.Height) + " " +
                       std::to_string(p.Rows) + "x" + std::to_string(p.Cols) + "\r\n";
            ++summary.Pictures;
        }
    }
    // The marker goes first but is added last, once the listing holds every description and
    // picture.
    entries.insert(entries.begin(), {kStandInMarker, listing});

    const fs::path package = root / kStandInPackage;
    // A kept package is left untouched and PackageBytes stays 0.
    if (IsForeignPackage(package)) {
        summary.PackageKept = true;
    } else {
        const std::string bytes = BuildPackage(entries);
        WriteBytes(package, bytes);
        summary.PackageBytes = static_cast<int64_t>(bytes.size());
    }

    // Loose pictures, avatars and sounds are written even when the package is kept.
    WriteStandInAssets(folder);
    WriteAvatars(root, catalogue);
    summary.Sounds = WriteSounds(root, catalogue);
    if (sharedFolder) {
        // A trailing separator leaves an empty filename, which parent_path strips, so "demo/bin/"
        // and "demo/bin" both put the icons in "demo/Common/IconChat".
        fs::path program = fs::absolute(root).lexically_normal();
        if (!program.has_filename()) program = program.parent_path();
        WriteEmoticons(program.parent_path() / "Common" / "IconChat", catalogue);
    }
    return summary;
}

}  // namespace morvek
