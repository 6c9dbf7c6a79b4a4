// TPhoneBook: the user's contacts in "phonebook.csv", one row a number: number (the key), name,
// presence state and contact page address. Look-ups take the first row that matches. Qt-free; main
// thread only.
#pragma once

#include "ItemStore.h"
#include "StoreFile.h"

#include <optional>
#include <string>
#include <vector>

namespace stores {

class TPhoneBook {
public:
    enum Column { Number = 0, Name = 1, Presence = 2, PageAddress = 3, ColumnCount = 4 };
    // Presence: "" not subscribed; "1" subscription accepted, no report yet; "2" to "16" a reported
    // state ("2" also when the state is not known).
    static constexpr const char* PresenceAccepted = "1";
    static constexpr const char* PresenceUnknown = "2";

    struct TContact {
        std::string Name;
        std::string PageAddress;
    };

    // Loads the file (an older ".cvs" is moved first); every subscribed entry's state becomes unknown.
    explicit TPhoneBook(TStoreFolders folders);
    ~TPhoneBook();

    TItemStore& Items() { return items; }
    const TItemStore& Items() const { return items; }

    // Writes the file to the data folder; false when that failed.
    bool Save();
    // Writes only when something changed since the file was loaded or written: a damaged or foreign
    // file is left as it is until the user changes the book.
    bool SaveIfChanged();
    // The rows changed outside the book's own operations (an edit in a view).
    void MarkChanged() { changed = true; }

    // The first entry whose number equals number exactly (case-sensitive).
    std::optional<TContact> LookupNumber(const std::string& number) const;
    // The number of the first entry whose name equals text ignoring the case of ASCII letters; else text.
    std::string NumberForName(const std::string& text) const;
    // The row of the entry with this number; a new entry (saved at once) when there is none.
    int AddIfMissing(const std::string& number, const std::string& name);

    // The number box's lines: the number, " | " name when set, " | " the presence state when set.
    std::vector<std::string> DropDownLines() const;

    // Presence. Numbers of the subscribed entries, in row order.
    std::vector<std::string> SubscribedNumbers() const;
    void SetPresence(int row, const std::string& state);
    // A report for an address: the first entry with that number takes the state (2 to 16).
    void ReportPresence(const std::string& address, int state);
    // After loading and after the configuration changed: subscribed entries are in an unknown state.
    void MarkPresenceUnknown();

private:
    TStoreFolders folders;
    TItemStore items{ColumnCount};
    bool changed = false;
};

// The page address of a contact when it is one a call can show: it contains a "." and has a host
// (a text without a scheme counts as a web address).
bool IsWebAddress(const std::string& text);

} // namespace stores
