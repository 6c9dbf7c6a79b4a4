// TPhoneBook: loading, saving, the look-ups for dialling and naming calls, and presence states.
#include "PhoneBook.h"

namespace stores {
TPhoneBook::TPhoneBook(TStoreFolders storeFolders) : folders(std::move(storeFolders)) {
    LoadStoreFile(items, folders, "phonebook", false);
    MarkPresenceUnknown();
    // Clearing the flag here means a book that is only loaded is never written back by
    // SaveIfChanged.
    changed = false; // the unknown states are not worth a write
}

TPhoneBook::~TPhoneBook() = default;

bool TPhoneBook::Save() {
    const bool saved = items.SaveItems(folders.Data + "phonebook.csv", false);
    // The flag stays set after a failed write, so a later SaveIfChanged tries again. The same
    // holds for AddIfMissing, which ignores Save's result.
    if (saved)
        changed = false;
    return saved;
}

bool TPhoneBook::SaveIfChanged() {
    return !changed || Save();
}

std::optional<TPhoneBook::TContact> TPhoneBook::LookupNumber(const std::string& number) const {
    const int row = items.FindCaption(number);
    if (row < 0)
        return std::nullopt;
    return TContact{items.GetColumn(row, Name), items.GetColumn(row, PageAddress)};
}

std::string TPhoneBook::NumberForName(const std::string& text) const {
    const int row = items.FindIgnoringCase(Name, text);
    // Falling back to the text lets a typed number pass through unchanged.
    return row >= 0 ? items.GetCaption(row) : text;
}

int TPhoneBook::AddIfMissing(const std::string& number, const std::string& name) {
    if (const int row = items.FindCaption(number); row >= 0)
        return row;
    const int row = items.AddEmptyItem();
    items.SetCaption(row, number);
    items.SetColumn(row, Name, name);
    changed = true;
    Save();
    return row;
}

std::vector<std::string> TPhoneBook::DropDownLines() const {
    return items.Lines({Name, Presence});
}

std::vector<std::string> TPhoneBook::SubscribedNumbers() const {
    std::vector<std::string> numbers;
    for (int row = 0; row < items.ItemCount(); ++row)
        if (!items.GetColumn(row, Presence).empty())
            numbers.push_back(items.GetCaption(row));
    return numbers;
}

void TPhoneBook::SetPresence(int row, const std::string& state) {
    items.SetColumn(row, Presence, state);
}

void TPhoneBook::ReportPresence(const std::string& address, int state) {
    if (const int row = items.FindCaption(address); row >= 0)
        SetPresence(row, std::to_string(state));
}

// An entry with an empty presence stays unsubscribed. Any other state, "1" included, becomes "2".
void TPhoneBook::MarkPresenceUnknown() {
    for (int row = 0; row < items.ItemCount(); ++row)
        if (!items.GetColumn(row, Presence).empty())
            SetPresence(row, PresenceUnknown);
}

bool IsWebAddress(const std::string& text) {
    if (text.find('.') == std::string::npos)
        return false;
    const auto scheme = text.find("://");
    const std::string rest = scheme == std::string::npos ? text : text.substr(scheme + 3);
    const std::string host = rest.substr(0, rest.find_first_of("/:?#"));
    return !host.empty() && host.find_first_of(" \t") == std::string::npos;
}

} // namespace stores
