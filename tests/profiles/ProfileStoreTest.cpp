// The profile commands as the main window drives them: events, the file afterwards, and the order in
// which the device is closed and opened again.
#include "ProfileStore.h"

#include "PasswordScrambler.h"
#include "TempProfileFile.h"

using namespace profiles;
using platform::IniFile;

namespace {

// A printf template whose %s receives the scrambled password, so Work holds a PWD key. The
// selection points at Home, and Custom is a key no profile field owns, used to prove it is kept.
// The three sections differ in gateway or realm, so their list entries carry different images.
const char* const threeProfiles = "[Profile]\nProfile=Home\n"
                                  "[Work]\nGateway=sip.sipgate.de\nPWD=%s\nCustom=kept\n"
                                  "[Home]\nGateway=192.168.178.1\n"
                                  "[Spare]\nRealm=voipbuster.com\n";

} // namespace

// The fixture writes the three-profile file before building the store. It records every callback
// as a short string, so tests can compare the exact order of events.
class ProfileStore : public TempProfileFile {
protected:
    void SetUp() override {
        TempProfileFile::SetUp();
        // 512 bytes hold the template plus the twelve hex characters of the scrambled six-letter
        // password; snprintf would truncate rather than overflow.
        char text[512];
        std::snprintf(text, sizeof text, threeProfiles, ScramblePassword("geheim").c_str());
        Write(text);
        store = std::make_unique<TProfileStore>(path);
        store->OnLog = [this](const std::string& line) { logLines.push_back(line); };
        store->OnProfileListLoaded = [this](const TProfileList& list, bool rebuild) {
            // "+boxes" marks a call with rebuild set.
            events.push_back(std::string("list") + (rebuild ? "+boxes" : ""));
            shownList = list;
        };
        store->OnProfileLoaded = [this](const TProfile& profile) {
            events.push_back("page " + profile.Name);
            page = profile;
        };
        store->OnCloseAll = [this] { events.push_back("close all"); };
        // The event names the profile that a freshly opened device would read from disk right now.
        // This proves each save lands before the reopen.
        store->OnOpenDevice = [this] {
            // What the driver would read at this moment.
            events.push_back("open " + ReadSelectedProfile(path).value_or(TProfile{}).Name);
        };
    }

    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : shownList.Entries)
            names.push_back(entry.Name);
        return names;
    }
    std::string Selected() const {
        // A SelectedIndex below zero means nothing is selected.
        return shownList.SelectedIndex < 0 ? std::string() : shownList.Entries[shownList.SelectedIndex].Name;
    }

    std::unique_ptr<TProfileStore> store;
    std::vector<std::string> events;
    std::vector<std::string> logLines;
    // The last list and page the store delivered, kept so tests can inspect what the window would
    // show.
    TProfileList shownList;
    TProfile page;
};

using V = std::vector<std::string>;

// LoadProfileList first delivers the list with rebuild set, then the page of the selected profile.
// Each entry pairs a name with the image chosen from its realm and gateway.
TEST_F(ProfileStore, LoadListShowsImagesAndSelectedProfile) {
    store->LoadProfileList();
    EXPECT_EQ(events, (V{"list+boxes", "page Home"}));
    EXPECT_EQ(shownList.Entries, (std::vector<TProfileListEntry>{{"Work", 11}, {"Home", 26}, {"Spare", 22}}));
    EXPECT_EQ(Selected(), "Home");
    EXPECT_EQ(store->CurrentProfileName(), "Home");
    EXPECT_EQ(page.Gateway, "192.168.178.1");

    // LoadProfile makes Work current; its password comes back unscrambled and its Mailbox takes
    // the gateway's default.
    store->LoadProfile("Work");
    EXPECT_EQ(page.Password, "geheim");
    EXPECT_EQ(page.Mailbox, "50000");
    EXPECT_EQ(store->CurrentProfileName(), "Work");
    // No log line may contain the password.
    for (const std::string& line : logLines)
        EXPECT_EQ(line.find("geheim"), std::string::npos) << line;
    EXPECT_EQ(logLines.front(), "Loading profiles from configuration file: " + path);
    EXPECT_EQ(logLines.back(), "Loading profile \"Work\" from configuration file: " + path);
}

// The store repairs a selection that names a deleted profile and writes the repaired name back to
// the file.
TEST_F(ProfileStore, DanglingSelectionIsRepairedAndWrittenBack) {
    Write("[Profile]\nProfile=Deleted\n[Work]\n[Home]\n");
    store->LoadProfileList();
    EXPECT_EQ(Selected(), "Work");
    EXPECT_EQ(page.Name, "Work");
    EXPECT_EQ(IniFile(path).ReadString("Profile", "Profile"), "Work");
}

// With no file, nothing is selected and the page shows defaults under the name Settings. Saving
// with an empty name creates that section in a new private file.
TEST_F(ProfileStore, EmptyFileShowsDefaultsAndSaveCreatesSettings) {
    std::filesystem::remove(path);
    store->LoadProfileList();
    EXPECT_EQ(shownList.SelectedIndex, -1);
    EXPECT_EQ(page.Name, "Settings");
    EXPECT_EQ(page.UserName, "Callwright");
    store->Save("", page);
    EXPECT_EQ(Names(), V{"Settings"});
    EXPECT_EQ(Mode(), 0600u);
}

// A save closes everything, rebuilds the list, shows the page and then opens the device. Because
// the open event reads the disk, it proves the device gets the edited values.
TEST_F(ProfileStore, SaveClosesSavesReloadsAndReopens) {
    store->LoadProfileList();
    events.clear();
    TProfile edited = page;
    edited.UserName = "user7";
    edited.AuthName = "auth7";
    edited.Password = "Grüße";
    store->Save("Work", edited);
    EXPECT_EQ(events, (V{"close all", "list+boxes", "page Work", "open Work"}));
    const IniFile ini(path);
    // User and auth name are joined with '|' in one key.
    EXPECT_EQ(ini.ReadString("Work", "UserName"), "user7|auth7");
    EXPECT_EQ(ini.ReadString("Work", "Custom"), "kept");
    EXPECT_EQ(ini.ReadInteger("Work", "ActivationCount", -1), -1) << "a plain save counts no use";
    EXPECT_EQ(page.Password, "Grüße");
    // A save keeps the list in its existing order.
    EXPECT_EQ(Names(), (V{"Work", "Home", "Spare"}));
    for (const std::string& line : logLines)
        EXPECT_EQ(line.find("Grüße"), std::string::npos) << line;
}

// A plain password is read as loaded, and the next save moves it to the scrambled key.
TEST_F(ProfileStore, PlainPasswordMovesToScrambledKey) {
    Write("[Profile]\nProfile=Old\n[Old]\nPWD=\nPassword=klartext\n");
    store->LoadProfileList();
    EXPECT_EQ(page.Password, "klartext");
    store->Save("Old", page);
    const IniFile ini(path);
    EXPECT_FALSE(ini.ValueExists("Old", "Password"));
    EXPECT_EQ(UnscramblePassword(ini.ReadString("Old", "PWD")), "klartext");
}

// Names are trimmed before they are checked. Reserved, blank, empty and bracketed names are
// refused with no event and no change to the file.
TEST_F(ProfileStore, SaveAs) {
    store->LoadProfileList();
    const std::string before = Read();
    for (const char* refused : {"profile", " PROFILE ", "Profile", "", "   ", "a]b", "[x"}) {
        events.clear();
        EXPECT_FALSE(store->SaveAs(refused, page)) << refused;
        EXPECT_TRUE(events.empty()) << refused;
        EXPECT_EQ(Read(), before) << refused;
    }
    // The trimmed name is appended after the existing profiles, then selected and opened.
    EXPECT_TRUE(store->SaveAs("  Copy of Home ", page));
    EXPECT_EQ(events, (V{"close all", "list+boxes", "page Copy of Home", "open Copy of Home"}));
    EXPECT_EQ(Names(), (V{"Work", "Home", "Spare", "Copy of Home"}));
    EXPECT_EQ(IniFile(path).ReadString("Copy of Home", "Gateway"), "192.168.178.1");
}

// SaveProfile refuses the reserved name in any case, logs the failure and leaves the file alone.
TEST_F(ProfileStore, SaveUnderReservedNameIsRefused) {
    store->LoadProfileList();
    const std::string before = Read();
    EXPECT_FALSE(store->SaveProfile("PROFILE", page));
    EXPECT_EQ(Read(), before);
    EXPECT_EQ(logLines.back(), "Saving configuration file failed");
}

// Rename acts on the current profile, Home after loading. It fails for reserved names, names
// another profile already has ignoring case, and bracketed names. It reports Unchanged for names
// that are empty, or blank or the same after trimming.
TEST_F(ProfileStore, Rename) {
    struct Case {
        const char* newName;
        TRenameResult result;
    };
    const Case refused[] = {
        {"Profile", TRenameResult::Failed},   {" profile", TRenameResult::Failed},
        {"Work", TRenameResult::Failed},      {"spare", TRenameResult::Failed},
        {"a[b", TRenameResult::Failed},       {"", TRenameResult::Unchanged},
        {"  ", TRenameResult::Unchanged},     {"Home", TRenameResult::Unchanged},
        {" Home ", TRenameResult::Unchanged},
    };
    store->LoadProfileList();
    const std::string before = Read();
    for (const Case& c : refused) {
        EXPECT_EQ(store->Rename(c.newName), c.result) << c.newName;
        EXPECT_EQ(Read(), before) << c.newName;
    }

    // The selected profile: the selection follows the new name.
    EXPECT_EQ(store->Rename(" Zuhause "), TRenameResult::Renamed);
    // The renamed profile keeps its place in the list.
    EXPECT_EQ(Names(), (V{"Work", "Zuhause", "Spare"}));
    EXPECT_EQ(Selected(), "Zuhause");
    // Because Home was selected, the selection key now holds the new name.
    EXPECT_EQ(IniFile(path).ReadString("Profile", "Profile"), "Zuhause");
    EXPECT_EQ(IniFile(path).ReadString("Zuhause", "Gateway"), "192.168.178.1");

    // Another profile: the selection stays; the page shows the selected profile again.
    store->LoadProfile("Work");
    // Work is current but not selected, so only its section is renamed.
    EXPECT_EQ(store->Rename("Büro"), TRenameResult::Renamed);
    EXPECT_EQ(Names(), (V{"Büro", "Zuhause", "Spare"}));
    EXPECT_EQ(Selected(), "Zuhause");
    EXPECT_EQ(IniFile(path).ReadString("Büro", "Custom"), "kept");
    // Every key, the unknown one and the scrambled password included, moves with the section.
    EXPECT_EQ(UnscramblePassword(IniFile(path).ReadString("Büro", "PWD")), "geheim");
}

// The file has no selection section at all; after the rename the store writes one naming the new
// section.
TEST_F(ProfileStore, RenameWithoutSelectionSectionUsesDefaultName) {
    Write("[Settings]\nA=1\n[Other]\n");
    store->LoadProfile("Settings");
    EXPECT_EQ(store->Rename("Main"), TRenameResult::Renamed);
    EXPECT_EQ(IniFile(path).ReadString("Profile", "Profile"), "Main");
}

// ByName shows Home, Spare, Work. Deleting the selected first line leaves the choice to the file
// repair, which takes Work, the first profile in file order. Deleting the last profile leaves no
// selection and a default page. A request to delete the selection section is ignored.
TEST_F(ProfileStore, DeleteMovesSelectionToFirstProfileOfTheBoxes) {
    store->SetSort(TProfilesSort::ByName); // Home, Spare, Work
    EXPECT_EQ(Selected(), "Home");
    // Deleting the first line of the boxes: the repair picks the first profile of the file.
    store->Delete("Home");
    EXPECT_EQ(Names(), (V{"Spare", "Work"}));
    EXPECT_EQ(Selected(), "Work");
    EXPECT_FALSE(IniFile(path).SectionExists("Home"));
    // Deleting another profile selects the first line of the boxes.
    store->Delete("Work");
    EXPECT_EQ(Names(), V{"Spare"});
    EXPECT_EQ(Selected(), "Spare");
    store->Delete("Spare");
    EXPECT_TRUE(Names().empty());
    EXPECT_EQ(shownList.SelectedIndex, -1);
    EXPECT_EQ(page.Name, "Settings");
    store->Delete("Profile");
    EXPECT_TRUE(IniFile(path).SectionExists("Profile"));
}

// Switch takes the chosen index and the index on the page, both counted in the list's current
// order. A real switch shows the page, closes, reloads the list without rebuilding it, and opens
// the device. It also raises the chosen profile's ActivationCount while keeping its other keys.
TEST_F(ProfileStore, SwitchReappliesAndCountsUses) {
    store->LoadProfileList(); // Work, Home (selected), Spare
    events.clear();
    store->Switch(0, 1);
    EXPECT_EQ(events, (V{"page Work", "close all", "list", "page Work", "open Work"})) << "boxes kept";
    // No switch is left running once Switch returns.
    EXPECT_FALSE(store->SwitchInProgress());
    EXPECT_EQ(IniFile(path).ReadInteger("Work", "ActivationCount", 0), 1);
    EXPECT_EQ(IniFile(path).ReadString("Work", "Custom"), "kept");

    // Choosing the profile already on the page re-applies it without counting.
    store->Switch(0, 0);
    EXPECT_EQ(IniFile(path).ReadInteger("Work", "ActivationCount", 0), 1);
    // A plain save after a switch counts nothing.
    store->Save("Work", page);
    EXPECT_EQ(IniFile(path).ReadInteger("Work", "ActivationCount", 0), 1);
    store->Switch(7, 0);
    // Indexes outside the list: the counts checked below show they add nothing.
    store->Switch(-1, 0);

    // Three switches to Spare against one to Work: by use count Spare comes first.
    for (int i = 0; i < 3; ++i) {
        store->Switch(2, 0);
        store->Switch(0, 2);
    }
    // Each loop pass counts once for Spare and once for Work, so Work goes from 1 to 4 and Spare
    // from 0 to 3.
    EXPECT_EQ(IniFile(path).ReadInteger("Spare", "ActivationCount", 0), 3);
    EXPECT_EQ(IniFile(path).ReadInteger("Work", "ActivationCount", 0), 4);
    store->Switch(2, 0);
    store->SetSort(TProfilesSort::ByUseCount);
    // After one more switch Spare also has 4; it ties with Work, the tie keeps file order, and
    // Home with no count comes last.
    EXPECT_EQ(Names(), (V{"Work", "Spare", "Home"}));
    store->Switch(1, 0);
    // Index 1 is now Spare, whose count rises to 5, so a list resorted after the switch puts it
    // first.
    EXPECT_EQ(Names(), (V{"Spare", "Work", "Home"})) << "the profile switched to most often comes first";
    EXPECT_EQ(IniFile(path).ReadInteger("Spare", "ActivationCount", 0), 5);
}

TEST_F(ProfileStore, WriteFailureIsLoggedAndLosesNothing) {
    store->LoadProfileList();
    // A trailing NUL makes the file unparsable, so the save must fail without touching it.
    const std::string broken = Read() + std::string(1, '\0');
    Write(broken);
    store->Save("Work", page);
    EXPECT_EQ(Read(), broken);
    EXPECT_NE(std::find(logLines.begin(), logLines.end(), "Saving configuration file failed"),
              logLines.end());
    // The file still names Home, so that is what the reopened device reads.
    EXPECT_EQ(events.back(), "open Home") << "the device is opened again all the same";
}

// The wizard writes through its own IniFile. ApplyWizardResult reloads the list with boxes and
// shows the new page, then runs a full switch to it. That switch saves every key, including the
// default user name.
TEST_F(ProfileStore, WizardResultIsSwitchedTo) {
    store->LoadProfileList();
    // The wizard writes a new profile and selects it.
    IniFile ini(path);
    ini.WriteString("Wizard", "Gateway", "sip.example.com");
    ini.WriteString("Profile", "Profile", "Wizard");
    ASSERT_TRUE(ini.Save());
    events.clear();
    store->ApplyWizardResult();
    EXPECT_EQ(events, (V{"list+boxes", "page Wizard", "page Wizard", "close all", "list", "page Wizard",
                         "open Wizard"}));
    EXPECT_EQ(Names(), (V{"Work", "Home", "Spare", "Wizard"}));
    EXPECT_EQ(IniFile(path).ReadString("Wizard", "UserName"), "Callwright") << "saved with every key";
}

// Keys before the first section header belong to no profile; an empty name gives the default page
// under the name Settings.
TEST_F(ProfileStore, EmptyNameNeverReadsKeysOutsideSections) {
    Write("UserName=outside\n[Work]\nUserName=w\n");
    EXPECT_EQ(store->LoadProfile("").UserName, "Callwright");
    EXPECT_EQ(store->CurrentProfileName(), "Settings");
}
