// Where call recordings go: the profile's folder name made safe, the day's stem and the first free
// number.
#include "RecordingName.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace std::chrono;

TEST(RecordingName, ProfileNamesBecomeOneSafeFolderName) {
    const std::vector<std::pair<std::string, std::string>> table{
        {"Office", "Office"},
        {"  sip:alice?transport=tls  ", "sip_alice_transport_tls"},
        {"a/b\\c|d<e>f^g[h];i,j*k\"l", "a_b_c_d_e_f_g_h__i_j_k_l"},
        {"tab\there\x01", "tab_here_"},
        {"..", "__"},
        {".", "_"},
        {"v1.2", "v1.2"},
        {"Büro", "Büro"},
        {"", ""},
    };
    for (const auto& [profile, folder] : table)
        EXPECT_EQ(phone::SafeFolderName(profile), folder) << profile;
}

TEST(RecordingName, FirstFreeNumberOfTheDayInTheProfilesFolder) {
    const std::filesystem::path data =
        std::filesystem::temp_directory_path() / ("cw-recording-name-" + std::to_string(::getpid()));
    std::filesystem::remove_all(data);
    const std::string dataFolder = data.string() + "/";
    const year_month_day day{2026y, March, 7d};

    const std::string first = phone::RecordingFileName(dataFolder, "Home: Office?", day);
    EXPECT_EQ(first, dataFolder + "recording/Home_ Office_/2026_03_07_0000.wav");
    EXPECT_TRUE(std::filesystem::is_directory(dataFolder + "recording/Home_ Office_"));
    // Asking again before the file exists gives the same name; a recording made takes it.
    EXPECT_EQ(phone::RecordingFileName(dataFolder, "Home: Office?", day), first);
    std::ofstream(first) << "RIFF";
    EXPECT_EQ(phone::RecordingFileName(dataFolder, "Home: Office?", day),
              dataFolder + "recording/Home_ Office_/2026_03_07_0001.wav");
    // A gap is filled; another day starts again at 0000.
    std::ofstream(dataFolder + "recording/Home_ Office_/2026_03_07_0002.wav") << "RIFF";
    std::filesystem::remove(first);
    EXPECT_EQ(phone::RecordingFileName(dataFolder, "Home: Office?", day), first);
    EXPECT_EQ(phone::RecordingFileName(dataFolder, "Home: Office?", year_month_day{2026y, December, 24d}),
              dataFolder + "recording/Home_ Office_/2026_12_24_0000.wav");

    // A folder that cannot be made (a file stands in its place) gives no name.
    std::ofstream(dataFolder + "recording/Blocked") << "";
    EXPECT_EQ(phone::RecordingFileName(dataFolder, "Blocked", day), "");
    std::filesystem::remove_all(data);
}
