// The profile commands of the main window without its widgets: load the profile list and a profile,
// save, save as, rename, delete, switch and the sort order. The window fills its two profile boxes
// and its configuration pages from the events and drives the commands from its buttons and menus.
// Main thread only; every event is raised on the calling thread before the command returns.
#pragma once

#include "ProfileFile.h"

#include <functional>
#include <string>
#include <vector>

namespace profiles {

// One line of the profile boxes.
struct TProfileListEntry {
    std::string Name;
    int ImageIndex = 0;
    bool operator==(const TProfileListEntry&) const = default;
};

struct TProfileList {
    std::vector<TProfileListEntry> Entries; // in the current sort order
    int SelectedIndex = -1;                 // the selected profile, -1 when there is none
};

enum class TRenameResult { Renamed, Unchanged, Failed }; // Failed: show "IDS_RENAME_FAILED"

class TProfileStore {
public:
    // path: the profile file, normally platform::ProfileFilePath().
    explicit TProfileStore(std::string path);

    // A log line without its time stamp; the debug log adds it. Never carries a password.
    std::function<void(const std::string& text)> OnLog;
    // The list is loaded: rebuild both boxes when rebuildBoxes (not during a switch), then select
    // list.SelectedIndex in both and let the forwarding list load the profiles' entries.
    std::function<void(const TProfileList& list, bool rebuildBoxes)> OnProfileListLoaded;
    // A profile is loaded: show it on the configuration pages; its Mailbox is what the
    // message-waiting LED dials.
    std::function<void(const TProfile& profile)> OnProfileLoaded;
    // Before a save that re-applies the profile: close every call and the device, clear the
    // neighbour list and the presence marks of the phone book.
    std::function<void()> OnCloseAll;
    // After that save: open the device again, which makes the driver read the new profile.
    std::function<void()> OnOpenDevice;

    const std::string& Path() const { return file.Path(); }
    const std::string& CurrentProfileName() const { return currentProfileName; }
    const TProfileList& List() const { return list; }
    bool SwitchInProgress() const { return switchInProgress; }

    TProfilesSort Sort() const { return sort; }
    // The menu items: sets the order and reloads the list.
    void SetSort(TProfilesSort order);

    // Reads the file, repairs the selected profile, raises OnProfileListLoaded, then loads the
    // selected profile. Afterwards the window switches the message-waiting LED off and refreshes the
    // provider page.
    void LoadProfileList();
    // cbSIPProfileClick: loads the named profile (it becomes the current profile) and raises
    // OnProfileLoaded. A name that is no profile gives the defaults under that name; an empty name
    // stands for "Settings".
    TProfile LoadProfile(const std::string& name);

    // Writes page into the section name (empty: "Settings") and makes it the selected profile.
    // False when the name cannot be a profile or the file cannot be written (logged).
    bool SaveProfile(const std::string& name, const TProfile& page);

    // btSaveConfigClick: close all, save page under name (cbSIPProfile's), reload, open the device.
    void Save(const std::string& name, const TProfile& page);
    // btSaveConfigAsClick after OK: as Save under the trimmed new name; false (nothing done) when it
    // is empty or cannot be a profile name.
    bool SaveAs(const std::string& newName, const TProfile& page);
    // btRenameProfileClick after OK: renames the current profile, keeping its place in the file.
    TRenameResult Rename(const std::string& newName);
    // btDelProfileClick: removes the profile; the first profile of the boxes becomes the selected one.
    void Delete(const std::string& name);
    // cbProfilesClick: switches to the profile at index of the list (pageIndex: the configuration
    // box's index) and re-applies it; a switch to another profile counts a use.
    void Switch(int index, int pageIndex);
    // mnuWizardClick after OK: rebuilds the list and switches to the profile the wizard selected.
    void ApplyWizardResult();

private:
    void log(const std::string& text) const;
    void saveAndReapply(const std::string& name, const TProfile& page);

    TProfileFile file;
    TProfileList list;
    std::string currentProfileName;
    TProfilesSort sort = TProfilesSort::Unsorted;
    bool switchInProgress = false;
    bool countNextSave = false;
};

} // namespace profiles
