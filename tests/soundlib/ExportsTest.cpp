/*
 * Loads the sound library with dlopen, binds its ten exports with dlsym, and calls them as a C
 * client would. The first test checks that null players, null or broken sources, unknown types and
 * missing files return 0 without opening or closing anything. It also checks that a played id
 * above 10000 stops exactly once. The others play twenty sounds of four formats under the real
 * timer, and check that deleting players closes every source, also with two players alive.
 */
#include <dirent.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "soundlib/Brinkel.h"
#include "tools/soundassets/SoundAssets.h"

using namespace soundassets;

namespace {

// The ten exports, bound from the shared library as the client binds them.
struct Exports {
    // Members initialise in declaration order, so the library is loaded before the Bind
    // initialisers below run. RTLD_NOW resolves every symbol at load.
    void* library = dlopen(BRINKEL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    template <class F>
    F Bind(const char* name) {
        // If loading failed every pointer stays null, which is why each test asserts on library
        // before calling through them.
        return library != nullptr ? reinterpret_cast<F>(dlsym(library, name)) : nullptr;
    }
    decltype(&Brinkel_new) New = Bind<decltype(&Brinkel_new)>("Brinkel_new");
    decltype(&Brinkel_delete) Delete = Bind<decltype(&Brinkel_delete)>("Brinkel_delete");
    decltype(&Brinkel_play) Play = Bind<decltype(&Brinkel_play)>("Brinkel_play");
    decltype(&Brinkel_loop_play) LoopPlay = Bind<decltype(&Brinkel_loop_play)>("Brinkel_loop_play");
    decltype(&Brinkel_loop_play_by_time) LoopPlayByTime =
        Bind<decltype(&Brinkel_loop_play_by_time)>("Brinkel_loop_play_by_time");
    decltype(&Brinkel_play_by_name) PlayByName = Bind<decltype(&Brinkel_play_by_name)>("Brinkel_play_by_name");
    decltype(&Brinkel_loop_play_by_name) LoopPlayByName =
        Bind<decltype(&Brinkel_loop_play_by_name)>("Brinkel_loop_play_by_name");
    decltype(&Brinkel_loop_play_by_name_by_time) LoopPlayByNameByTime =
        Bind<decltype(&Brinkel_loop_play_by_name_by_time)>("Brinkel_loop_play_by_name_by_time");
    decltype(&Brinkel_stop) Stop = Bind<decltype(&Brinkel_stop)>("Brinkel_stop");
    decltype(&Brinkel_stop_all) StopAll = Bind<decltype(&Brinkel_stop_all)>("Brinkel_stop_all");

    ~Exports() {
        if (library != nullptr) dlclose(library);
    }
};

// Counts the entries in /proc/self/fd, including "." and ".." and the descriptor opendir holds
// itself. Only the difference between two counts is used, so these extras cancel, and an
// unreadable folder counts 0.
int OpenDescriptors() {
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (readdir(d) != nullptr) ++n;
        closedir(d);
    }
    return n;
}

}  // namespace

TEST(Exports, BindAllTenAndRefuseBadArguments) {
    Exports x;
    ASSERT_NE(x.library, nullptr) << dlerror();
    for (void* f : {reinterpret_cast<void*>(x.New), reinterpret_cast<void*>(x.Delete), reinterpret_cast<void*>(x.Play),
                    reinterpret_cast<void*>(x.LoopPlay), reinterpret_cast<void*>(x.LoopPlayByTime),
                    reinterpret_cast<void*>(x.PlayByName), reinterpret_cast<void*>(x.LoopPlayByName),
                    reinterpret_cast<void*>(x.LoopPlayByNameByTime), reinterpret_cast<void*>(x.Stop),
                    reinterpret_cast<void*>(x.StopAll)})
        ASSERT_NE(f, nullptr);
    // Delete and StopAll take a null player without effect, and the calls below with a null player
    // return 0.
    x.Delete(nullptr);
    x.StopAll(nullptr);
    MemorySource wav(MakeWav(PcmSpec(1, 8000, 16), Pcm16(100, 800)));
    BrinkelSource s = wav.Source();
    EXPECT_EQ(x.Play(nullptr, &s, BRINKEL_WAV), 0);
    EXPECT_EQ(x.Stop(nullptr, 10001), 0);
    EXPECT_EQ(x.PlayByName(nullptr, "a.wav", BRINKEL_WAV), 0);

    void* player = x.New(nullptr);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(x.Play(player, nullptr, BRINKEL_WAV), 0);
    BrinkelSource broken = s;
    // A source without its ReadInto callback is refused.
    broken.ReadInto = nullptr;
    EXPECT_EQ(x.LoopPlay(player, &broken, BRINKEL_WAV), 0);
    EXPECT_EQ(x.PlayByName(player, nullptr, BRINKEL_WAV), 0);
    const int descriptors = OpenDescriptors();
    EXPECT_EQ(x.LoopPlayByName(player, BRINKEL_LIBRARY, 7), 0);  // refused before anything is opened
    EXPECT_EQ(OpenDescriptors(), descriptors);
    EXPECT_EQ(x.PlayByName(player, "/nonexistent/brinkel.wav", BRINKEL_WAV), 0);
    EXPECT_EQ(x.LoopPlayByNameByTime(player, "/nonexistent/brinkel.ogg", BRINKEL_OGG, 100), 0);
    // None of the refused calls closed the caller's source.
    EXPECT_EQ(wav.Closes(), 0);

    const int32_t id = x.Play(player, &s, BRINKEL_WAV);
    // Stop answers 1 and closes the source once, then answers 0 for the same id again and for an
    // id never handed out.
    EXPECT_GT(id, 10000);
    EXPECT_EQ(x.Stop(player, id), 1);
    EXPECT_EQ(wav.Closes(), 1);
    EXPECT_EQ(x.Stop(player, id), 0);
    EXPECT_EQ(x.Stop(player, 999), 0);
    x.Delete(player);
}

TEST(Exports, TwentySoundsWithTheRealTimerThenDelete) {
    Exports x;
    ASSERT_NE(x.library, nullptr) << dlerror();
    const Bytes wav = MakeWav(PcmSpec(2, 22050, 16), Pcm16(1000, 44100));
    const Bytes ogg = MakeOgg(22050, {Sine(2, 22050, 330, 0.3, 22050)});
    std::vector<int16_t> tone(44100 * 2, 500);
    const Bytes mp3 = MakeMp3(2, tone);
    const Bytes mid = MakeTune(4);
    std::vector<std::unique_ptr<MemorySource>> sources;
    void* player = x.New(nullptr);
    ASSERT_NE(player, nullptr);
    std::vector<int32_t> ids;
    for (int i = 0; i < 20; ++i) {
        // Sounds 9 and 19 are MIDI, and the rest cycle through the values 1 to 3, which the next
        // line maps to their data.
        const int32_t type = i % 10 == 9 ? BRINKEL_MIDI : 1 + i % 3;
        const Bytes& data = type == BRINKEL_WAV ? wav : type == BRINKEL_OGG ? ogg : type == BRINKEL_MP3 ? mp3 : mid;
        sources.push_back(std::make_unique<MemorySource>(data));
        BrinkelSource s = sources.back()->Source();
        // Even sounds play once, sounds 1, 5, 9 and so on loop with no limit, and sounds 3, 7, 11
        // and so on loop for 500 ms.
        ids.push_back(i % 2 == 0   ? x.Play(player, &s, type)
                      : i % 4 == 1 ? x.LoopPlay(player, &s, type)
                                   : x.LoopPlayByTime(player, &s, type, 500));
        EXPECT_NE(ids.back(), 0) << i;
    }
    EXPECT_EQ(x.Stop(player, ids[1]), 1);  // a loop without a limit is still there
    x.Delete(player);
    // Each source is closed exactly once, whether its sound had ended, was looping, or had been
    // stopped before the delete.
    for (size_t i = 0; i < sources.size(); ++i) EXPECT_EQ(sources[i]->Closes(), 1) << i;
}

TEST(Exports, TwoPlayersShareTheDevice) {
    Exports x;
    ASSERT_NE(x.library, nullptr) << dlerror();
    MemorySource a(MakeWav(PcmSpec(1, 8000, 16), Pcm16(100, 8000)));
    MemorySource b(MakeWav(PcmSpec(1, 8000, 16), Pcm16(100, 8000)));
    void* first = x.New(nullptr);
    void* second = x.New(nullptr);
    BrinkelSource sa = a.Source(), sb = b.Source();
    x.LoopPlay(first, &sa, BRINKEL_WAV);
    const int32_t id = x.LoopPlay(second, &sb, BRINKEL_WAV);
    // Deleting the first player closes only its own source, and the second player's loop is still
    // there to stop.
    x.Delete(first);
    EXPECT_EQ(a.Closes(), 1);
    EXPECT_EQ(x.Stop(second, id), 1);
    EXPECT_EQ(b.Closes(), 1);
    x.Delete(second);
}
