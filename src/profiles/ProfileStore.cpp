// The profile commands: loading the list and a profile, and every change that rewrites the file.
#include "ProfileStore.h"

#include "ProviderImage.h"
#include "TextUtil.h"

#include <exception>
#include <utility>

namespace profiles {
namespace {

// Only for log lines, so a name with blanks is readable.
std::string quoted(const std::string& name) {
    return "\"" + name + "\"";
}

} // namespace

TProfileStore::TProfileStore(std::string path) : file(std::move(path)) {}

void TProfileStore::log(const std::string& text) const {
    if (OnLog)
        OnLog(text);
}

void TProfileStore::SetSort(TProfilesSort order) {
    sort = order;
    LoadProfileList();
}

// Every step depends on the reload. The selected profile is still loaded after an exception, and
// with an empty name that gives the defaults of "Settings".
void TProfileStore::LoadProfileList() {
    log("Loading profiles from configuration file: " + Path());
    std::string selected;
    try {
        if (!file.Reload())
            log("error loading file");
        std::vector<std::string> names = ProfileNames(file.Ini());
        SortProfileNames(file.Ini(), names, sort);
        selected = file.RepairSelectedProfileName();
        // Resetting the list also sets SelectedIndex back to -1. It stays -1 when no entry matches
        // the repaired name exactly.
        list = {};
        for (const std::string& name : names) {
            const int image = ProviderImageIndex(file.Ini().ReadString(name, "Realm"),
                                                 file.Ini().ReadString(name, "Gateway"));
            if (name == selected)
                list.SelectedIndex = static_cast<int>(list.Entries.size());
            list.Entries.push_back({name, image});
        }
        if (OnProfileListLoaded)
            OnProfileListLoaded(list, !switchInProgress);
    } catch (const std::exception&) {
        log("error loading file");
    }
    LoadProfile(selected);
}

TProfile TProfileStore::LoadProfile(const std::string& name) {
    // An empty box names the profile a save would create, never the keys outside any section.
    const std::string section = name.empty() ? std::string(DefaultProfileName) : name;
    log("Loading profile " + quoted(section) + " from configuration file: " + Path());
    currentProfileName = section;
    // The result is not checked: an unreadable file gives the defaults.
    file.Reload();
    const TProfile profile = ReadProfile(file.Ini(), section);
    if (OnProfileLoaded)
        OnProfileLoaded(profile);
    return profile;
}

bool TProfileStore::SaveProfile(const std::string& name, const TProfile& page) {
    const std::string section = name.empty() ? std::string(DefaultProfileName) : name;
    log("Saving profile " + quoted(section) + " in configuration file: " + Path());
    // The file is read afresh first, so sections changed elsewhere since the last load are kept.
    // Save() itself refuses when the read failed.
    if (!IsValidProfileName(section) || !file.Reload()) {
        log("Saving configuration file failed");
        return false;
    }
    platform::IniFile& ini = file.Ini();
    ini.WriteString(SelectionSection, SelectionSection, section);
    WriteProfile(ini, section, page);
    if (countNextSave)
        ini.WriteInteger(section, "ActivationCount", ini.ReadInteger(section, "ActivationCount", 0) + 1);
    if (!file.Save()) {
        log("Saving configuration file failed");
        return false;
    }
    return true;
}

// The order is close, save, reload the list, then reopen. The device is reopened even when the
// save failed, and then it reads whatever the file holds.
void TProfileStore::saveAndReapply(const std::string& name, const TProfile& page) {
    if (OnCloseAll)
        OnCloseAll();
    SaveProfile(name, page);
    LoadProfileList();
    if (OnOpenDevice)
        OnOpenDevice();
}

void TProfileStore::Save(const std::string& name, const TProfile& page) {
    saveAndReapply(name, page);
}

bool TProfileStore::SaveAs(const std::string& newName, const TProfile& page) {
    const std::string name(detail::Trim(newName));
    if (!IsValidProfileName(name))
        return false;
    saveAndReapply(name, page);
    return true;
}

TRenameResult TProfileStore::Rename(const std::string& newName) {
    const std::string name(detail::Trim(newName));
    // Emptiness and sameness are checked after the reserved name. The comparison is exact, so a
    // case-only change counts as a rename.
    if (IsReservedProfileName(name))
        return TRenameResult::Failed;
    if (name.empty() || name == currentProfileName)
        return TRenameResult::Unchanged;
    const std::string oldName = currentProfileName;
    if (!file.RenameSection(oldName, name))
        return TRenameResult::Failed;
    platform::IniFile& ini = file.Ini();
    // RenameSection has already reloaded the file. The selection is updated only when it named the
    // old profile, in any case.
    if (detail::EqualsIgnoringCase(ini.ReadString(SelectionSection, SelectionSection, DefaultProfileName),
                                   oldName)) {
        ini.WriteString(SelectionSection, SelectionSection, name);
        if (!file.Save())
            log("Saving configuration file failed");
    }
    LoadProfileList();
    return TRenameResult::Renamed;
}

void TProfileStore::Delete(const std::string& name) {
    if (name.empty() || IsReservedProfileName(name))
        return;
    if (!file.Reload()) {
        log("Saving configuration file failed");
        return;
    }
    platform::IniFile& ini = file.Ini();
    ini.EraseSection(name);
    // The first line of the boxes; when that was the deleted profile, the repair on reloading moves
    // the selection to the first profile left.
    ini.WriteString(SelectionSection, SelectionSection,
                    list.Entries.empty() ? std::string() : list.Entries[0].Name);
    if (!file.Save())
        log("Saving configuration file failed");
    LoadProfileList();
}

void TProfileStore::Switch(int index, int pageIndex) {
    if (index < 0 || index >= static_cast<int>(list.Entries.size()))
        return;
    struct Flags {
        TProfileStore& store;
        // The destructor clears both flags however the switch ends, including by an exception.
        ~Flags() { store.switchInProgress = store.countNextSave = false; }
    } flags{*this};
    switchInProgress = true;
    // For example, index 2 with pageIndex 0 counts a use, while equal indexes do not.
    countNextSave = index != pageIndex;
    const std::string name = list.Entries[static_cast<std::size_t>(index)].Name;
    // What is saved back is the profile just read from the file, not the page, so unsaved edits on
    // the page are not written.
    saveAndReapply(name, LoadProfile(name));
}

void TProfileStore::ApplyWizardResult() {
    LoadProfileList();
    // The configuration box already shows the selected profile, so no use is counted.
    Switch(list.SelectedIndex, list.SelectedIndex);
}

} // namespace profiles
