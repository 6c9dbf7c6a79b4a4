/*
 * BaseNameOf drops the folders and then cuts the file name at its first dot. "/opt/x.y/prog.bin"
 * gives "prog", since dots in folders do not count, and ".hidden" gives "". ProgramFolder must end
 * with '/'. BaseName must be the test binary's own name.
 */
#include "ProgramPath.h"

#include <gtest/gtest.h>

TEST(ProgramPath, BaseNameStopsAtFirstDot) {
    const std::pair<const char*, const char*> cases[] = {{"a.b.exe", "a"},
                                                         {"/opt/x/callwright", "callwright"},
                                                         {"/opt/x.y/prog.bin", "prog"},
                                                         {".hidden", ""}};
    for (auto [file, base] : cases)
        EXPECT_EQ(platform::BaseNameOf(file), base) << file;
}

TEST(ProgramPath, ProgramFolderEndsWithSlash) {
    auto folder = platform::ProgramFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    EXPECT_EQ(platform::BaseName(), "platform_tests");
}
