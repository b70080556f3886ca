/*
 * Tests FolderWatch. Watch starts watching a folder and reports whether it could. Changed says
 * whether anything changed since the previous question. Watching says whether the watch is still
 * alive, which stops being true once the folder is gone.
 */
#include "platform/FolderWatch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "tests/support/TempFolder.h"

namespace morvek::platform {
namespace {

// Each change of the folder's content is seen once, by the next question after it; a question with
// nothing new answers no change.
TEST(FolderWatch, EachChangeInTheFolderIsSeenOnceByTheNextQuestion) {
    test::TempFolder folder;
    folder.Write("kept.png", "a");
    FolderWatch watch;
    ASSERT_TRUE(watch.Watch(folder.Path()));
    EXPECT_FALSE(watch.Changed()) << "what came before the watch counts as seen";
    namespace fs = std::filesystem;
    const struct {
        const char* what;
        std::function<void()> change;
    } cases[] = {
        {"a file created", [&] { folder.Write("new.png", "b"); }},
        {"a file written", [&] { folder.Write("kept.png", "cc"); }},
        {"a file renamed", [&] { fs::rename(folder.Path() + "new.png", folder.Path() + "moved.png"); }},
        {"a file touched", [&] { fs::last_write_time(folder.Path() + "kept.png", fs::file_time_type::clock::now()); }},
        {"a file removed", [&] { fs::remove(folder.Path() + "moved.png"); }},
        {"a folder made inside", [&] { fs::create_directory(folder.Path() + "inner"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each change is followed by two questions. The first must report the change, and the
        // second must find it already consumed.
        c.change();
        EXPECT_TRUE(watch.Changed());
        EXPECT_FALSE(watch.Changed());
        // None of these changes, a new inner folder included, ends the watch.
        EXPECT_TRUE(watch.Watching());
    }
}

TEST(FolderWatch, AWatchEndsWithItsFolderAndCannotStartWithoutOne) {
    FolderWatch watch;
    // A missing path fails and leaves the watch inactive, reporting no change.
    EXPECT_FALSE(watch.Watch("/nonexistent/morvek/folder"));
    EXPECT_FALSE(watch.Watching());
    EXPECT_FALSE(watch.Changed());
    {
        test::TempFolder folder;
        folder.Write("file", "x");
        EXPECT_FALSE(watch.Watch(folder.Path() + "file")) << "a file is not a folder";
        // Watching the folder still succeeds after the failed attempt on the file.
        ASSERT_TRUE(watch.Watch(folder.Path()));
    }  // the folder and everything in it removed
    // Removing the folder counts as one change, and after it the watch is no longer alive.
    EXPECT_TRUE(watch.Changed());
    EXPECT_FALSE(watch.Watching());
}

}  // namespace
}  // namespace morvek::platform
