// Writes the seeds of every fuzz target into <folder>/<target>/, made by the project's own encoders
// and writers, so that the fuzzer starts from well-formed inputs of each kind a reader accepts.

#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "net/DataPackage.h"
#include "net/MyDes.h"
#include "replay/ReplayFile.h"
#include "tests/net/HallMessageRows.h"
#include "tests/net/TableMessageRows.h"
#include "tests/support/RecordingMissionDoc.h"
#include "tests/table/GameMessageRows.h"
#include "tools/ImageEncoders.h"
#include "tools/KqEncoder.h"
#include "tools/KqeEncoder.h"
#include "tools/PackageBuilder.h"
#include "tools/soundassets/SoundAssets.h"

namespace {

using Bytes = std::vector<uint8_t>;

std::filesystem::path root;

void Put(const std::string& target, const std::string& name, const std::string& bytes) {
    const std::filesystem::path folder = root / target;
    std::filesystem::create_directories(folder);
    std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + (folder / name).string());
}

void Put(const std::string& target, const std::string& name, const Bytes& bytes) {
    Put(target, name, std::string(bytes.begin(), bytes.end()));
}

// Every byte of a literal, its zeros too: read as a C string, "\x00..." would end at its first byte.
template <size_t N>
std::string Literal(const char (&bytes)[N]) {
    return std::string(bytes, N - 1);
}

// The flag byte a target reads first, then its input.
std::string Flagged(uint8_t flag, const std::string& rest) { return std::string(1, char(flag)) + rest; }

// A small picture with flat areas, a gradient and a transparent corner: every block kind of the
// encoders shows up in it.
std::vector<uint32_t> Pattern(int width, int height) {
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint32_t& p = pixels[size_t(y) * size_t(width) + size_t(x)];
            if (x < width / 3)
                p = 0xFF2040C0;
            else if (y < height / 2)
                p = 0xFF000000 | uint32_t(x * 9) << 16 | uint32_t(y * 13) << 8 | uint32_t(x ^ y);
            else
                p = (x + y) % 5 == 0 ? 0x00000000 : 0x80FFFF00;
        }
    return pixels;
}

// An uncompressed 24-bit bottom-up BMP.
std::string Bmp24(const std::vector<uint32_t>& pixels, int width, int height) {
    const int pitch = (width * 3 + 3) / 4 * 4;
    std::string b(54 + size_t(pitch) * size_t(height), '\0');
    const auto put = [&](size_t at, uint32_t v, int n) {
        for (int i = 0; i < n; ++i) b[at + size_t(i)] = char(v >> (8 * i));
    };
    b[0] = 'B';
    b[1] = 'M';
    put(2, uint32_t(b.size()), 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, uint32_t(width), 4);
    put(22, uint32_t(height), 4);
    put(26, 1, 2);
    put(28, 24, 2);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            put(54 + size_t(height - 1 - y) * size_t(pitch) + size_t(x) * 3, pixels[size_t(y * width + x)], 3);
    return b;
}

void PictureSeeds() {
    constexpr int w = 24, h = 16;
    const std::vector<uint32_t> pixels = Pattern(w, h);

    for (const char kind : {'a', 'd', 'c'}) {
        morvek::KqOptions options;
        options.Kind = kind;
        Put("kq", std::string("kind-") + kind + ".kq", morvek::EncodeKq(pixels.data(), w, h, options));
    }
    morvek::KqOptions qr;
    qr.Magic = "QR";
    qr.Kind = 'd';
    Put("kq", "qr.kq", morvek::EncodeKq(pixels.data(), 7, 3, qr));

    const morvek::KqeAlphaKind alphas[] = {morvek::KqeAlphaKind::Auto, morvek::KqeAlphaKind::Constant,
                                           morvek::KqeAlphaKind::Raw, morvek::KqeAlphaKind::Runs};
    for (int i = 0; i < 4; ++i) {
        morvek::KqeOptions options;
        options.Alpha = alphas[i];
        options.PackAlpha = i % 2 == 1;
        options.PackColour = i >= 2;
        std::vector<uint32_t> picture = pixels;
        if (alphas[i] == morvek::KqeAlphaKind::Constant)
            for (uint32_t& p : picture) p |= 0xFF000000;
        Put("kqe", "alpha-" + std::to_string(i) + ".kqe", morvek::EncodeKqe(picture.data(), w, h, options));
    }

    morvek::PngSpec rgba;
    rgba.Width = w;
    rgba.Height = h;
    for (uint32_t p : pixels)
        for (int shift : {16, 8, 0, 24}) rgba.Rows.push_back(uint8_t(p >> shift));
    morvek::PngSpec palette;
    palette.Width = 4;
    palette.Height = 2;
    palette.ColorType = 3;
    palette.BitDepth = 2;
    palette.Rows = {0x1B, 0xE4};
    palette.Palette = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    palette.PaletteAlpha = {0, 128};
    morvek::PngSpec interlaced = rgba;
    interlaced.Interlaced = true;
    Put("png", "rgba.png", morvek::EncodePng(rgba));
    Put("png", "palette.png", morvek::EncodePng(palette));
    Put("png", "interlaced.png", morvek::EncodePng(interlaced));

    Put("jpg", "colour.jpg", morvek::EncodeJpeg(pixels, w, h));
    Put("jpg", "grey.jpg", morvek::EncodeJpeg(pixels, w, h, true));

    morvek::GifSpec gif;
    gif.ScreenWidth = 8;
    gif.ScreenHeight = 6;
    gif.Left = 1;
    gif.Top = 1;
    gif.Width = 6;
    gif.Height = 4;
    for (int i = 0; i < 24; ++i) gif.Indices.push_back(uint8_t(i % 4));
    gif.Colours = {{0, 0, 0}, {255, 255, 255}, {255, 0, 0}, {0, 0, 255}};
    gif.TransparentIndex = 2;
    Put("gif", "transparent.gif", morvek::EncodeGif(gif));
    gif.Interlaced = true;
    gif.TransparentIndex = -1;
    Put("gif", "interlaced.gif", morvek::EncodeGif(gif));

    Put("bmp", "rgb24.bmp", Bmp24(pixels, w, h));

    const std::vector<uint8_t> kqe = morvek::EncodeKqe(pixels.data(), w, h);
    const std::vector<uint8_t> kq = morvek::EncodeKq(pixels.data(), w, h);
    Put("package", "pictures.pkg",
        morvek::BuildPackage({{"pic\\a.kqe", std::string(kqe.begin(), kqe.end())},
                              {"pic\\b.kq", std::string(kq.begin(), kq.end())},
                              {"pic\\c.jpg", morvek::EncodeJpeg(pixels, 8, 8)},
                              {"pic\\d.gif", morvek::EncodeGif(gif)},
                              {"pic\\e.txt", "[a]\r\nb=c\r\n"}}));
    Put("package", "empty-entry.pkg",
        morvek::BuildPackage({{"x.kqe", ""}, {"y.kqe", std::string(kqe.begin(), kqe.end())}}));
}

// Lock operations and texts as the dispatcher target reads them: an operation byte, and for a text
// (operation 10 or more) its length and bytes.
void DispatcherSeeds() {
    auto text = [](const std::string& message) { return std::string("\x0A") + char(message.size()) + message; };
    Put("dispatcher", "plain.bin", text("0000[sh_UI]7\r9000000000\r3;5;8") + text("0000[sg_Chat]a\rb\rc"));
    Put("dispatcher", "locked.bin",
        std::string("\x02\x04") + text("[s_Delay]1") + text("[s_Consortia_Invite]1\r1") + text("[sh_UI]x") +
            std::string("\x08\x03\x05\x08"));
    Put("dispatcher", "barrier.bin",
        Literal("\x09\x00") + text("[sh_Qiju_Join_Self]1") + text("[sg_Chat]x") + text("abc") +
            std::string("\x01\x08"));
}

// Chat lines as the program builds them, and the markup's corners: nesting, a missing closer,
// Chinese text (GBK bytes) and trail bytes that look like braces. The first byte picks the width.
void MemoSeeds() {
    const std::string chinese = "\xD6\xD0\xCE\xC4";
    const std::string lines[] = {
        "<{\\\\style=\\c$FE8FD6}{\\\\playername=bob}bob{//}{\\\\style=\\c$eaff00}: {\\\\style=\\c$8CFFAC}hello " +
            chinese,
        "({\\\\icon=hi}{\\\\anchor=aa;bb}333{\\\\style=\\b\\i\\c0}hello{//}{//}{//}null_test",
        "\x10{\\\\}abc{//}{//}{\\\\STYLE=\\B\\U\\c255}x{\\\\style=\\cxyz",
        "\x30" + chinese + chinese + chinese + "abcdefghijklmnopqrstuvwxyz0123456789" + chinese,
        "\x20\x81{\\\\anchor=x}\x81}{//}\xFF\x80" + chinese + "\x81",
    };
    int index = 0;
    for (const std::string& line : lines) Put("memo", "line" + std::to_string(index++), line);
    // The hostile shape at a frame's size: two long attribute values, then thousands of scopes of
    // one character, nested or side by side, that each inherit both.
    for (const bool nested : {true, false}) {
        std::string line =
            "\x2F{\\\\anchor=" + std::string(16 * 1024, 'a') + "}{\\\\playername=" + std::string(16 * 1024, 'b') + "}";
        const std::string scope = nested ? "{\\\\}x" : "{\\\\}x{//}";
        while (line.size() + scope.size() <= 64 * 1024) line += scope;
        Put("memo", nested ? "crafted-nested" : "crafted-siblings", line);
    }
}

// A table byte (0 main server, 1 hall, 3 and 5 the hall under the generic or group-A lock), then
// every message of that table, one a line.
void HallMessageSeeds() {
    auto lines = [](const auto& rows) {
        std::string text;
        for (const morvek::test::Row& row : rows) text += std::string(row.name) + row.fields + "\n";
        return text;
    };
    Put("hall_messages", "main.bin", std::string(1, '\0') + lines(morvek::test::kMainRows));
    Put("hall_messages", "hall.bin", "\x01" + lines(morvek::test::kHallRows));
    Put("hall_messages", "hall-generic.bin", "\x03" + lines(morvek::test::kHallRows));
    Put("hall_messages", "hall-guild.bin", "\x05" + lines(morvek::test::kHallRows));
    Put("hall_document", "hall.bin", lines(morvek::test::kHallRows));
    Put("hall_document", "stay.bin",
        "[sh_Room_Page]69\r0\r1\n[sh_UI_Names]ann\n[sh_Chat]ann\rbob\rhi\r0\n[sh_User_Leave]bob\n"
        "[sh_UI_Clear]\n[sh_Qiju_Join_Self]r\rbob\r2\r1\n[sh_Queue_Ok]\n[sh_NotEnough_Money]x\n");
    Put("hall_messages", "short.bin", "\x01[sh_UI]bob\r1\r1\n[sh_Qiju_Join_Self]r\ru\r99\r1\n[sh_UI]");
}

// A lock byte (0 none, 2 generic, 4 group A), then every mission message, one a line.
void MissionMessageSeeds() {
    std::string text;
    for (const morvek::test::MissionRow& row : morvek::test::kMissionRows)
        text += std::string(row.name) + row.fields + "\n";
    Put("mission_messages", "all.bin", std::string(1, '\0') + text);
    Put("mission_messages", "generic.bin", "\x02" + text);
    Put("mission_messages", "group-a.bin", "\x04" + text);
    Put("mission_messages", "short.bin",
        std::string(1, '\0') + std::string("[s_New_Player_Mission]k\rd\rc\rp\rx\r1\n[s_Visualize_Effect]"));
}

// Card lists for the table's card sprites: a count and the cards, a count and the allowed plays
// (count, rank), flags (bit 0 on turn, bit 1 must play), then clicks (bit 7: remove that number).
void HandCardSeeds() {
    auto raw = [](std::initializer_list<int> list) {
        std::string bytes;
        for (int value : list) bytes += char(value);
        return bytes;
    };
    auto cards = [&raw](std::initializer_list<int> list) { return char(list.size()) + raw(list); };
    // A bomb of five, a pair and a single, any pair allowed: a click on a 9, on a 5, removing a 6.
    Put("hand_cards", "bomb-and-pair.bin", cards({9, 22, 35, 48, 9, 13, 5, 18}) + raw({1, 2, 0, 1, 0, 5, 0x86}));
    // The joker bomb and four 7s, the joker-bomb play and any triple allowed.
    Put("hand_cards", "joker-bomb.bin", cards({53, 53, 53, 54, 7, 20, 33, 46}) + raw({2, 0, 0, 3, 0, 1, 0, 3, 4}));
    // Hidden cards and numbers past the deck, off turn.
    Put("hand_cards", "hidden.bin", cards({0, 0, 0, 255, 60}) + raw({0, 0, 0x85, 1}));
}

// League texts: items at ";", words at ",".
void LeagueListSeeds() {
    Put("league_list", "three", "a,g2,s1;;b,g1,s2;c,g3,s0");
    Put("league_list", "short", "n,g;n;;,");
}

// The table and guild messages for each document and lock mode, and a table closed by its own
// seat's leaving with messages behind it.
void TableMessageSeeds() {
    std::string lines;
    for (const morvek::test::Row& row : morvek::test::kTableRows) lines += std::string(row.name) + row.fields + "\n";
    for (const morvek::test::Row& row : morvek::test::kGuildRows) lines += std::string(row.name) + row.fields + "\n";
    Put("table_messages", "recording.bin", std::string(1, '\0') + lines);
    Put("table_messages", "document.bin", "\x01" + lines);
    Put("table_messages", "locked.bin", "\x1d" + lines);
    Put("table_messages", "no-guild-doc.bin", "\x0b" + lines);
    Put("table_messages", "close.bin",
        "\x11[sg_Qiju_Join]r1\rann\r2\r1\n[sg_Qiju_PlayerOut]r1\r1\n[sg_Chat]r1\rann\rme\rx\r1\n"
        "[sg_CountDown]r1\r3\r1\r2\n[sg_Swap_Room]a\rb\r63");
}

// Settings files as the client writes them: CR LF lines, comments, blank lines, spaces around
// "=", a key without a value, a Chinese value (GBK bytes) and a section named twice.
void IniSeeds() {
    const std::string settings =
        "; settings\r\n[Local]\r\nIsWriteDebugLog = 1\r\nVolume=80\r\nName=\xD6\xD0\xCE\xC4\r\n\r\n"
        "[Server]\r\nHost=127.0.0.1\r\nPort=8000\r\nEmpty=\r\nRatio=0.75\r\n[local]\r\nVolume=20\r\n";
    Put("fastini", "settings.ini", settings);
    Put("fastini", "plain.ini", std::string("[a]\nb=c\nd\n[e]\n"));
    Put("profileini", "settings.ini", settings);
    Put("profileini", "quoted.ini", std::string("[Main]\nValue=\"quoted\"\n  [ Spaced ]  \n key = v \n"));
}

// A proxy file as the setup writes it and a logon challenge.
void LogonSeeds() {
    Put("logon", "proxy.vol",
        std::string("[general]\r\nIsUseProxy=1\r\nProxyAddress=127.0.0.1\r\nProxyPort=1080\r\nProxyLevel=5\r\n"
                    "ProxyUserName=u\r\nProxyPassword=p\r\n"));
    Put("logon", "challenge.txt", std::string("17,34,51,68,85,102,119,136,153,170,187,204,221,238,255,1"));
    // The document's logon as the main server leads it: a plain and a stored password, a challenge
    // that parses, the data after it and the end of the list; and challenges that do not parse.
    const std::string logon =
        "[sh_Logon_Validate]x\r17,34,51,68,85,102,119,136,153,170,187,204,221,238,255,1\n"
        "[sh_Logon]bob\r1\r2\rt\n[sh_Player_Region]01\rx\n"
        "[sh_SI]s\r127.0.0.1\r3001\r1\r2\n[sh_Server_Finish]";
    Put("logon_document", "plain.bin", Flagged(3, "Secret\n" + logon));
    Put("logon_document", "stored.bin", Flagged(2, "0A1B2C3D4E5F\n" + logon));
    Put("logon_document", "bad-challenges.bin",
        Flagged(1,
                "Secret\n[sh_Logon_Validate]x\r1,2,3\n[sh_Logon_Validate]x\r1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,"
                "256\n[sh_Logon_Validate]"));
    Put("logon_document", "no-owner.bin", Flagged(0, "Secret\n[s_Error]busy\n[sh_Logon_Validate]x\r,,,"));
}

// Local settings files as the client and its setup write them: every key kind, a Chinese value, a
// blank leave time, the bets; a number that is none, which ends the reading there.
void LocalCfgSeeds() {
    Put("local_cfg", "LocalCfg.vol",
        std::string("[general]\r\nUserName=\xD6\xD0\xCE\xC4\r\nHostAddress=127.0.0.1\r\nHostPort=3000\r\n"
                    "ScreenWidth=1024\r\nScreenHeight=768\r\nIsFullScreen=0\r\nIsWriteDebugLog=1\r\n"
                    "IsWriteReplayFile=1\r\nHomePageURL=http://h/\r\nfps=60\r\nVisualizePath=pic\\v\r\n"
                    "LastLoginServerDelayTime=x\r\nLastLeaveServerDateTime= \r\nRNHostPort=3001\r\n"
                    "Bet1=10\r\nBet8=-5\r\nVoiceIsClose=1\r\n"));
    Put("local_cfg", "bad-port.vol", std::string("[general]\nUserName=bob\nHostPort=30x0\nfps=5000\n"));
    Put("local_cfg", "other-sections.vol",
        std::string("[General]\nHostPort=1\n[general]\n;c\nfps=-3\n[general]\nfps=2\n"));
}

morvek::TReplayRecord ReplayRecord(int id, bool marked) {
    morvek::TReplayRecord r;
    r.GameCode = "MORVEK";
    r.FormatVersion = "1.12";
    r.IdPart1 = "20130507";
    r.IdPart2 = "G" + std::to_string(id);
    r.IdPart3 = "T17";
    r.RecorderName = "bob";
    r.IdPart5 = "R9";
    r.TableValue = 100.5;
    r.IdPart6 = 6;
    r.Seat = 2;
    r.SeatCount = 4;
    r.Marked = marked;
    return r;
}

// A game's message log as the recorder keeps it: every message of the card game, twice, each a
// received line with its fields' CRs written as the debug log writes them.
std::string GameLog(int game) {
    std::string log;
    int second = 0;
    for (int round = 0; round < 2; ++round)
        for (const morvek::test::GameRow& row : morvek::test::kGameRows) {
            std::string fields = row.text;
            for (size_t at = fields.find('\r'); at != std::string::npos; at = fields.find('\r', at))
                fields.replace(at, 1, "{/#13/}");
            log += "2013-05-0" + std::to_string(game) + " 08:" + std::to_string(10 + second / 60) + ":" +
                   std::to_string(10 + second % 50) + " Received: " + fields + "\r\n";
            ++second;
        }
    return log;
}

// The replay target's input: a flag byte, the record to add, the file as the recorder writes it.
void ReplaySeeds() {
    const std::filesystem::path scratch = root / "replay-scratch.rpy";
    std::filesystem::remove(scratch);
    {
        morvek::TReplayFile file("MORVEK", scratch.string(), 5, 0, [](uint32_t) {});
        for (int i = 0; i < 3; ++i)
            if (!file.AddEntry("2013-05-07 Received: [sg_Da_Pai]" + std::string(size_t(10 + i), 'x'),
                               ReplayRecord(i, i == 2)))
                throw std::runtime_error("cannot write the replay seed");
    }
    std::ifstream in(scratch, std::ios::binary);
    const std::string file{std::istreambuf_iterator<char>(in), {}};
    in.close();
    std::filesystem::remove(scratch);
    const auto record = [](int id, bool marked) {
        const auto bytes = ReplayRecord(id, marked).ToBytes();
        return std::string(bytes.begin(), bytes.end());
    };
    Put("replay", "add-new.bin", "\x01" + record(7, false) + file);
    Put("replay", "add-stored.bin", "\x02" + record(1, false) + file);
    Put("replay", "add-marked.bin", "\x03" + record(8, true) + file);
    Put("replay", "empty-file.bin", Flagged(0, record(1, false)));

    std::string log;
    for (int i = 0; i < 6; ++i) log += "2013-05-07 08:09:1" + std::to_string(i) + " Received: [sg_Da_Pai]3;5;8\r\n";
    // Share texts as the replay list copies them: whole games, long enough to pass the 400
    // characters of the record line, so that the importer goes on to the body.
    for (const int game : {4, 5}) {
        const std::string share = morvek::MakeShareText(ReplayRecord(game, false), GameLog(game));
        const std::string name = "game" + std::to_string(game);
        Put("sharetext", name + "-strict.txt", Flagged(1, share));
        Put("sharetext", name + "-loose.txt", Flagged(0, share));
    }
    // Bit 2: the log itself, of which the target makes the share text.
    Put("sharetext", "log.txt", Flagged(5, GameLog(4)));
    Put("sharetext", "log-loose.txt", Flagged(4, log));
    Put("sharetext", "log-empty.txt", Flagged(5, ""));
    // Bit 1 keeps the digests as written: a mutated body is then refused, as the client refuses it.
    Put("sharetext", "unrepaired.txt", Flagged(3, morvek::MakeShareText(ReplayRecord(4, false), GameLog(4))));

    Put("replay_playback", "recorded.txt",
        std::string("\x02[sh_UI]bob\r5\n>[cg_Da_Pai]3\r4\n[sg_Begin_Play]\n[sg_Qiju_PlayerOut]E\r0\n"
                    "[sg_Win_MoneyChange]E\r1\r2\r3\r4"));
    Put("message_test_log", "log.txt",
        Literal("\x00header\r\n2013-05-07 08:09:10 Received: 003D[sg_A]1{/#13/}2\r\ncontinued\n"
                "2013-05-07 08:09:11 Send    : [cg_X]\r\n2013-05-07 08:09:12 Received: [sg_B]3\r\n"));
    Put("replay_playback", "stored-log.txt",
        "\x05" + log + "2013-05-07 08:09:20 Received: [sh_Qiju_Join_Self]E{/#13/}alice{/#13/}2{/#13/}1\r\n" +
            "2013-05-07 08:09:20  Received: <sg_ChouMa_Info>1{/#13/}2");
}

// The wire target's input: a key byte (0: the connection has its key), then server frames.
void WireSeeds() {
    const auto frame = [](const std::string& payload) { return morvek::FrameLengthText(payload.size()) + payload; };
    const auto ciphered = [&](const std::vector<std::string>& texts) {
        morvek::TMyDesKey key;
        morvek::MyDesKeyFromString("fuzz connection key", key);
        std::string out;
        for (std::string text : texts) {
            auto* bytes = reinterpret_cast<uint8_t*>(text.data());
            morvek::MyDesEncrypt(bytes, bytes, text.size(), key);
            out += frame("1111" + text);
        }
        return out;
    };
    Put("wire", "plain.bin",
        std::string(1, '\0') + frame("0000[sh_UI]bob\r1\r3;5;8") + frame("0000[sg_Chat]a\r\rb\r") + frame("0000"));
    Put("wire", "ciphered.bin",
        std::string(1, '\0') + ciphered({"[ch_Logon]\r1\r2", "[sh_Qiju_Join_Self]r\ru\r99\r1"}) + frame("0000[x]"));
    Put("wire", "no-key.bin", "\x01" + ciphered({"[ch_Logon]\r1"}));
}

void SoundSeeds() {
    using namespace soundassets;
    std::vector<int16_t> tone;
    for (int i = 0; i < 800; ++i) tone.push_back(int16_t((i % 40 - 20) * 800));
    Put("wav", "mono16.wav", MakeWav(PcmSpec(1, 8000, 16), Pcm16(tone)));
    Put("wav", "stereo8.wav", MakeWav(PcmSpec(2, 11025, 8), Bytes(400, 0x90)));
    WavSpec chunks = PcmSpec(1, 8000, 16);
    chunks.BeforeData = MakeChunk("LIST", Bytes(6, 'x'));
    chunks.AfterData = MakeChunk("junk", Bytes(3, 0));
    Put("wav", "chunks.wav", MakeWav(chunks, Pcm16(1000, 100)));

    Put("ogg", "mono.ogg", MakeOgg(8000, {Sine(1, 8000, 440, 0.5, 1600)}));
    Put("ogg", "stereo.ogg", MakeOgg(11025, {Sine(2, 11025, 220, 0.3, 1200)}));
    Put("ogg", "chained.ogg", MakeOgg(8000, {Sine(1, 8000, 440, 0.5, 800), Sine(2, 8000, 660, 0.5, 800)}));

    std::vector<int16_t> mp3(2304);
    for (size_t i = 0; i < mp3.size(); ++i) mp3[i] = int16_t((int(i) % 50 - 25) * 600);
    Put("mp3", "mono.mp3", MakeMp3(1, mp3));
    Put("mp3", "stereo.mp3", MakeMp3(2, mp3));

    Put("midi", "tune.mid", MakeTune(3));
    Put("midi", "two-tracks.mid",
        MakeSmf(1, 96,
                {MakeTrack({{0, Tempo(400000)}, {96, Tempo(600000)}}),
                 MakeTrack({{0, NoteOn(1, 60, 90)}, {48, NoteOff(1, 60)}, {200, NoteOn(9, 36, 100)}})}));
}

// Screen descriptions: sections in any case and depth, every attribute kind, GBK and UTF-8 text.
void XmlSeeds() {
    Put("xml", "screen.xml",
        "<?xml version=\"1.0\" encoding=\"gb2312\"?>\r\n<UI>\r\n<SurfaceList>\r\n"
        "  <Surface Name=\"BG\" FileName=\"pic\\bg.png\" Transparent=\"true\"/>\r\n"
        "  <Surface Name=\"Card\" FileName=\"pic/card.png\" Transparent=\"0\" AutoScale=\"false\" "
        "AliasName=\"\xC5\xC6\"/>\r\n</SurfaceList>\r\n<!-- clips -->\r\n<BitmapClipList>\r\n"
        "  <Clip Name=\"Cards\" Surface=\"card\" Rows=\"4\" Cols=\"13\"/>\r\n"
        "  <item name=\"whole\" surface=\"BG\" rows=\"1\" cols=\"1\"/>\r\n</BitmapClipList>\r\n</UI>\r\n");
    Put("xml", "nested.xml",
        "\xEF\xBB\xBF<root><panel caption=\"&lt;&#x4E2D;&gt;\"><surfacelist>"
        "<surface name=\"a\" filename=\"a.png\" transparent=\"1\"/></surfacelist></panel>"
        "<spriteengine><sprite type=\"VButtonSprite\" name=\"ok\"/></spriteengine></root>");
}

// A lock byte (1: the generic lock is held), then every message of the card game, one a line.
void GameMessageSeeds() {
    std::string text;
    for (const morvek::test::GameRow& row : morvek::test::kGameRows) text += std::string(row.text) + "\n";
    Put("game_messages", "all.bin", std::string(1, '\0') + text);
    Put("game_messages", "all-generic.bin", "\x01" + text);
    Put("game_messages", "bad.bin",
        std::string(1, '\0') +
            "[sg_Xia_Yu]r\r0;-100;1\n[sg_Da_Pai_Select]r\r0\r0\rt\r1\rR|B\n[sg_Fa_Pai]r\r64\r1\n"
            "[sg_Pop_Question]r\rx\r10\n[sg_Fan_Pai]r\r256\n[sg_Win_None_SvMoney]");
    // Every list at the packs' and the seats' bound and one past it: the refusals are reached.
    const auto cards = [](size_t n, const char* separator) {
        std::string list;
        for (size_t i = 0; i < n; ++i) list += (i == 0 ? "" : separator) + std::to_string(i % 54 + 1);
        return list;
    };
    const auto changes = [](size_t n) {
        std::string list;
        for (size_t i = 0; i < n; ++i) list += (i == 0 ? "" : ";") + std::to_string(i % 4) + ";-" + std::to_string(i);
        return list;
    };
    std::string lists;
    for (const size_t n : {size_t(162), size_t(163)}) {
        lists += "[sg_Fa_Pai]r\r1\r" + cards(n, "\r") + "\n";
        lists += "[sg_Dun]r\r2\r8\r" + cards(n, ";") + "\n";
        lists += "[sg_Da_Pai]r\r1\r" + cards(n, ";") + "\r0\n";
        lists += "[sg_Da_Pai_Result]r\r1\r1\r" + cards(n, ";") + "\n";
        lists += "[sg_Hand_Pai]r\r3\r1\r" + cards(n, ";") + "\n";
        lists += "[sg_Base_Pai]r\r" + cards(n, ";") + "\n";
    }
    lists += "[sg_Xia_Yu]r\r" + changes(64) + "\n[sg_Xia_Yu]r\r" + changes(65);
    Put("game_messages", "long-lists.bin", std::string(1, '\0') + lists);
}

// Sign-on answers: a challenge, a user, a key, and texts that are not what the calls expect.
void SsoAnswerSeeds() {
    Put("sso_answer", "challenge.json", R"({"result":"ch1","id":"login-start"})");
    Put("sso_answer", "user.json", R"({"result":{"username":"\u5f20\"q\\"},"id":"login"})");
    Put("sso_answer", "key.json", R"({"result":{"code":12345}})");
    Put("sso_answer", "error.json", R"({"error":{"code":-1,"message":"x"},"result":null})");
}

// Page navigations: a command with parameters, the activities page embedded from a configured
// host and opened outside from another, escaped UTF-8, and a plain page.
void CommandAddressSeeds() {
    Put("command_address", "command.txt", " command:Foo,a,b ");
    Put("command_address", "embed.txt", "command:ActivitiesPage,Embed{/#13/}http://bank.example/a?r=%d&k=%s");
    Put("command_address", "outside.txt", "COMMAND:activitiespage,Other{/#13/}https://elsewhere/x");
    Put("command_address", "escaped.txt", "command:Say,%e5%bc%a0%e4%b8%89+%zz%4");
    Put("command_address", "page.txt", "http://h/index.html");
}

// Online-count blocks: a fresh one with another game's line, one too old, and a foreign text.
// Each starts with the clock's advance and this game's count (4 + 8 bytes).
void OnlineBlockSeeds() {
    const std::string head("\x10\x00\x00\x00\x00\x00\x00\x00\x1e\x00\x00\x00", 12);
    Put("online_block", "fresh.bin", head + "QMR_Clipbrd=10\r\nMorvek=3\r\nX=5\r\n");
    Put("online_block", "stale.bin", head + "QMR_Clipbrd=4294000000\r\nX=abc\r\n");
    Put("online_block", "foreign.bin", head + "something else");
}

// Server lists with their last-login settings: a recent leave with the last server far down, an
// unreadable leave time, and counts at the 64-bit ends.
void ServerListSeeds() {
    auto u32 = [](uint32_t v) {
        std::string b;
        for (int i = 0; i < 4; ++i) b += char(v >> (8 * i) & 0xFF);
        return b;
    };
    auto i64 = [&](int64_t v) { return u32(uint32_t(uint64_t(v))) + u32(uint32_t(uint64_t(v) >> 32)); };
    auto list = [&](const std::string& leave, uint32_t delay, int count, int64_t online, int64_t capacity, int last) {
        std::string b = char(leave.size()) + leave + u32(delay) + char(count);
        for (int i = 0; i < count; ++i) {
            const std::string name = "S" + std::to_string(i);
            b += char(name.size()) + name + i64(100 - i) + i64(i == 0 ? 0 : online / i) + i64(capacity);
        }
        return b + char(last);
    };
    Put("server_list", "recent.bin", list("2026-12-16 02:59:00", 300, 13, 150, 1000, 12));
    Put("server_list", "unreadable.bin", list("2026-13-45 99:99:99", 300, 9, 300, 1000, 8));
    Put("server_list", "ends.bin", list("2026-12-16 02:58:20", 0x7FFFFFFF, 3, INT64_MAX, INT64_MAX, 2));
}

// Cursors of each depth the reader takes, one with several entries.
void CursorSeeds() {
    morvek::CurSpec deep;
    deep.Width = deep.Height = 8;
    deep.HotX = 1;
    deep.HotY = 2;
    deep.Pixels = Pattern(8, 8);
    Put("cur", "argb32.cur", morvek::EncodeCur({deep}));
    morvek::CurSpec rgb = deep;
    rgb.BitCount = 24;
    morvek::CurSpec indexed;
    indexed.Width = indexed.Height = 9;
    indexed.BitCount = 4;
    indexed.Palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
    indexed.Indices.resize(81);
    indexed.Mask.resize(81);
    for (size_t i = 0; i < 81; ++i) {
        indexed.Indices[i] = uint8_t(i % 4);
        indexed.Mask[i] = uint8_t(i % 7 == 0);
    }
    Put("cur", "three-entries.cur", morvek::EncodeCur({rgb, indexed, deep}));
    indexed.BitCount = 1;
    indexed.Palette.resize(2);
    for (uint8_t& index : indexed.Indices) index &= 1;
    Put("cur", "mono.cur", morvek::EncodeCur({indexed}));
}

// Command lines as the launcher, its hand-off and a headless start give them (NUL between arguments).
void CommandLineSeeds() {
    const auto line = [](const std::vector<std::string>& args) {
        std::string bytes;
        for (size_t i = 0; i < args.size(); ++i) bytes += (i == 0 ? "" : std::string(1, '\0')) + args[i];
        return bytes;
    };
    Put("command_line", "launcher.bin", line({"/p/morvek", "/p/launcher", "username=demo&password=demo"}));
    Put("command_line", "handoff.bin", line({"/p/morvek", "/p/launcher", "RondomID=abcdefghij"}));
    Put("command_line", "headless.bin", line({"/p/morvek", "--headless", "\xE5\xBC\xA0\xF0\x9F\x98\x80"}));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz-make-seeds FOLDER\n");
        return 2;
    }
    try {
        root = argv[1];
        PictureSeeds();
        CursorSeeds();
        DispatcherSeeds();
        HallMessageSeeds();
        TableMessageSeeds();
        GameMessageSeeds();
        MissionMessageSeeds();
        HandCardSeeds();
        LeagueListSeeds();
        MemoSeeds();
        SoundSeeds();
        XmlSeeds();
        IniSeeds();
        LogonSeeds();
        LocalCfgSeeds();
        ReplaySeeds();
        WireSeeds();
        SsoAnswerSeeds();
        ServerListSeeds();
        CommandLineSeeds();
        OnlineBlockSeeds();
        CommandAddressSeeds();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "fuzz-make-seeds: %s\n", error.what());
        return 1;
    }
    return 0;
}
