// The wizard's profile write, the sign-up query and the provider presets, on real files.
#include "WizardProfile.h"
#include "PasswordScrambler.h"
#include "ProviderPresets.h"
#include "TempProfileFile.h"

using namespace profiles;

using WizardProfile = TempProfileFile;

namespace {
// The padded ProfileName lets tests see it trimmed to "sip.example.org", and the separate AuthName
// makes the stored UserName "anna|a1".
TWizardAccount anna() {
    TWizardAccount account;
    account.ProfileName = " sip.example.org ";
    account.UserName = "anna";
    account.AuthName = "a1";
    account.Password = "p&w";
    account.DisplayName = "Callwright";
    account.Registrar = "sip.example.org";
    account.Realm = "example.org";
    account.STUN = "stun.example.org";
    return account;
}
} // namespace

// Each case rewrites the file with a selected profile "Old" that has an extra key. Each case then
// checks that the new profile is selected and that Old's key survives. If the preset has no
// codecs, the written list is WizardDefaultCodecs, or LowCpuCodecs when LowCPU is set; codecs from
// the preset are written as given.
TEST_F(WizardProfile, NewProfileGetsServerAndMediaSettingsOfItsPreset) {
    struct Case {
        const char* what;
        std::string presetCodecs;
        bool lowCPU;
        std::string codecs;
    };
    const Case cases[] = {
        {"manual entry", "", false, WizardDefaultCodecs},
        {"low-CPU preset without codecs", "", true, LowCpuCodecs},
        {"low-CPU preset with codecs", "8,0", true, "8,0"},
        {"preset with codecs", "9,8", false, "9,8"},
    };
    for (const Case& each : cases) {
        Write("[Profile]\nProfile=Old\n[Old]\nUserName=bob\nExtra=kept\n");
        TProfileFile file(path);
        TWizardAccount account = anna();
        account.Codecs = each.presetCodecs;
        account.LowCPU = each.lowCPU;
        // With false, the account goes into a new section named after the trimmed ProfileName, and
        // that name is returned.
        ASSERT_EQ(WriteWizardAccount(file, account, false), "sip.example.org") << each.what;
        platform::IniFile ini(path);
        const std::string s = "sip.example.org";
        EXPECT_EQ(ini.ReadString("Profile", "Profile"), s);
        EXPECT_EQ(ini.ReadString(s, "UserName"), "anna|a1");
        // PWD is stored scrambled; unscrambling must give back the typed "p&w".
        EXPECT_EQ(UnscramblePassword(ini.ReadString(s, "PWD")), "p&w");
        EXPECT_EQ(ini.ReadString(s, "Gateway"), "sip.example.org");
        EXPECT_EQ(ini.ReadString(s, "Realm"), "example.org");
        EXPECT_EQ(ini.ReadInteger(s, "LocalPort", 0), 5060);
        EXPECT_TRUE(ini.ReadBool(s, "Register", false));
        EXPECT_EQ(ini.ReadString(s, "Codecs"), each.codecs) << each.what;
        // Only a low-CPU preset writes the echo and silence keys, with EchoTail 0, EchoOffset 30
        // and Silence 0.
        EXPECT_EQ(ini.ValueExists(s, "EchoOffset"), each.lowCPU) << each.what;
        if (each.lowCPU) {
            EXPECT_EQ(ini.ReadInteger(s, "EchoTail", -1), 0);
            EXPECT_EQ(ini.ReadInteger(s, "EchoOffset", -1), 30);
            EXPECT_EQ(ini.ReadInteger(s, "Silence", -1), 0);
        }
        EXPECT_EQ(ini.ReadString("Old", "Extra"), "kept") << "other profiles stay";
    }
}

// Names are trimmed. An empty or blank name, or "Profile" in any case (the section that holds the
// selection), falls back to "Settings".
TEST_F(WizardProfile, ReservedOrEmptyNamesBecomeSettings) {
    for (const char* typed : {"", "   ", "Profile", "PROFILE"})
        EXPECT_EQ(WizardProfileName(typed), "Settings") << typed;
    EXPECT_EQ(WizardProfileName(" Work "), "Work");
}

// With true, the account goes into the selected profile "Home" and ProfileName is ignored. Only
// the user data changes, so Gateway and Codecs stay. The empty AuthName gives a UserName without
// "|", and Register=false adds no Register key.
TEST_F(WizardProfile, ExistingConfigurationGetsOnlyTheUserData) {
    Write("[Profile]\nProfile=Home\n[Home]\nUserName=\nGateway=pbx.local\nCodecs=8\n");
    TProfileFile file(path);
    TWizardAccount account = anna();
    account.ProfileName = "Ignored";
    account.AuthName.clear();
    account.Register = false;
    ASSERT_EQ(WriteWizardAccount(file, account, true), "Home");
    platform::IniFile ini(path);
    EXPECT_EQ(ini.ReadString("Home", "UserName"), "anna");
    EXPECT_EQ(ini.ReadString("Home", "Gateway"), "pbx.local");
    EXPECT_EQ(ini.ReadString("Home", "Codecs"), "8");
    EXPECT_FALSE(ini.ValueExists("Home", "Register"));
    EXPECT_FALSE(ini.SectionExists("Ignored"));
}

TEST_F(WizardProfile, UnwritableFileIsReportedAndLeftAlone) {
    // A folder where the file should be: nothing can be saved, nothing is lost.
    std::filesystem::create_directory(path);
    TProfileFile file(path);
    // Opening the folder as a file fails, so no profile name comes back.
    EXPECT_EQ(WriteWizardAccount(file, anna(), false), std::nullopt);
    EXPECT_TRUE(std::filesystem::is_directory(path));
}

// Parameter names must match exactly, so "xusername" is not taken. Values are percent-decoded,
// with "+" read as a space. A missing password gives "", a missing server1 or username gives no
// result, and a malformed escape such as "%zz" is kept literally.
TEST(SignupQuery, TakesTheThreeValuesByTheirExactNames) {
    struct Case {
        const char* query;
        std::optional<std::array<const char*, 3>> values;
    };
    const Case cases[] = {
        {"server1=a&username=b&password=c", {{"a", "b", "c"}}},
        {"password=c%26d&server1=sip.example.org%3A5061&username=anna+b",
         {{"sip.example.org:5061", "anna b", "c&d"}}},
        {"xusername=evil&server1=a&username=b", {{"a", "b", ""}}},
        {"server1=a&password=c", std::nullopt},
        {"username=b", std::nullopt},
        {"", std::nullopt},
        {"server1=%zz&username=%4", {{"%zz", "%4", ""}}},
    };
    for (const Case& each : cases) {
        auto result = ParseSignupQuery(each.query);
        ASSERT_EQ(result.has_value(), each.values.has_value()) << each.query;
        if (!result)
            continue;
        EXPECT_EQ(result->Server, (*each.values)[0]) << each.query;
        EXPECT_EQ(result->UserName, (*each.values)[1]) << each.query;
        EXPECT_EQ(result->Password, (*each.values)[2]) << each.query;
    }
}

// Values are trimmed and "1" reads as true; an absent flag is false, and a missing file gives an
// empty list.
TEST_F(WizardProfile, PresetsAreReadInFileOrderWithTheirKeys) {
    Write("[First]\nRegistrar= sip.first.example \nLowCPU=1\nSignupURL=https://first.example/join\n"
          "PhoneNumberAccount=1\nHideAuthName=1\nURL=https://first.example/[USERNAME]\n"
          "[Second]\nRealm=second.example\nCodecs=8,0\n");
    auto presets = ReadProviderPresets(path);
    ASSERT_EQ(presets.size(), 2u);
    EXPECT_EQ(presets[0].Name, "First");
    EXPECT_EQ(presets[0].Registrar, "sip.first.example");
    EXPECT_TRUE(presets[0].LowCPU && presets[0].PhoneNumberAccount && presets[0].HideAuthName);
    EXPECT_EQ(presets[0].SignupURL, "https://first.example/join");
    EXPECT_EQ(presets[1].Name, "Second");
    EXPECT_EQ(presets[1].Codecs, "8,0");
    EXPECT_FALSE(presets[1].LowCPU);
    EXPECT_TRUE(ReadProviderPresets(folder + "/missing.ini").empty());
}
