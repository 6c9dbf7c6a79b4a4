// TWebContacts: the rows and photos, their files, and the loose number match.
#include "WebContacts.h"

#include "AtomicFile.h"
#include "TextCase.h"

#include <cmath>

namespace stores {
namespace {

constexpr std::string_view photosMagic = "CWPHOTOS1\n"; // then per photo: its length, "\n", its bytes

// The number before its first "@".
std::string keyOf(const std::string& number) {
    return number.substr(0, number.find('@'));
}

// "+" and the digits of the number before its first "@", in order.
std::string digitsOf(const std::string& number) {
    std::string digits;
    for (const char c : keyOf(number))
        if (c == '+' || (c >= '0' && c <= '9'))
            digits.push_back(c);
    return digits;
}

} // namespace

TWebContacts::TWebContacts(TStoreFolders storeFolders) : folders(std::move(storeFolders)) {
    loadPhotos(folders.Data + "gcontacts.res");
    if (!items.LoadItems(folders.Data + "gcontacts.csv", true))
        items.LoadItems(folders.Resources + "gcontacts.csv", true);
}

bool TWebContacts::loadPhotos(const std::string& path) {
    std::string bytes;
    if (!platform::ReadFileContents(path, bytes) || !bytes.starts_with(photosMagic))
        return false;
    std::vector<std::string> read;
    size_t at = photosMagic.size();
    while (at < bytes.size()) {
        const size_t end = bytes.find('\n', at);
        if (end == std::string::npos || end - at > 9)
            return false; // damaged: no photos rather than wrong ones
        const size_t length = std::stoul("0" + bytes.substr(at, end - at));
        if (bytes.size() - (end + 1) < length)
            return false;
        read.push_back(bytes.substr(end + 1, length));
        at = end + 1 + length;
    }
    photos = std::move(read);
    return true;
}

bool TWebContacts::Save() {
    if (!changed)
        return true;
    std::string bytes(photosMagic);
    for (const std::string& photo : photos)
        bytes += std::to_string(photo.size()) + "\n" + photo;
    const bool rows = items.SaveItems(folders.Data + "gcontacts.csv", true);
    platform::ReplaceFileContents(folders.Data + "gcontacts.res", bytes); // photos are a convenience
    changed = !rows;
    return rows;
}

void TWebContacts::Clear() {
    items.ClearItems();
    photos.clear();
    changed = true;
}

void TWebContacts::AddContact(const std::string& familyName, const std::string& givenName,
                              const std::string& number, const std::string& numberText,
                              const std::string& photo) {
    if (familyName.empty() && number.empty())
        return;
    const int row = items.AddEmptyItem();
    items.SetCaption(row, number);
    items.SetColumn(row, Name, givenName.empty() ? familyName : familyName + ", " + givenName);
    items.SetColumn(row, NumberText, numberText);
    if (!photo.empty()) {
        photos.push_back(photo);
        items.SetImage(row, int(photos.size()) - 1);
    }
}

int TWebContacts::FindNumber(const std::string& number) const {
    const std::string key = keyOf(number);
    const int count = items.ItemCount();
    // An empty key, or a contact without digits, would match anything by its (no) digits.
    if (key.empty())
        return -1;
    // A contact stored as a SIP address is found by its user part too.
    for (int row = 0; row < count; ++row)
        if (const std::string stored = items.GetCaption(row);
            SameIgnoringAsciiCase(stored, key) || SameIgnoringAsciiCase(keyOf(stored), key))
            return row;
    for (int row = 0; row < count; ++row)
        if (const std::string digits = digitsOf(items.GetCaption(row));
            !digits.empty() && SameIgnoringAsciiCase(digits, key))
            return row;
    // The last 80 % of the contact's digits: a national number finds its international form.
    for (int row = 0; row < count; ++row) {
        std::string digits = digitsOf(items.GetCaption(row));
        if (digits.starts_with('+'))
            digits.erase(0, 1);
        const size_t e = size_t(std::lround(double(digits.size()) * 80 / 100));
        if (e > 0 && key.size() >= e &&
            SameIgnoringAsciiCase(digits.substr(digits.size() - e), key.substr(key.size() - e)))
            return row;
    }
    return -1;
}

std::optional<TWebContacts::TContact> TWebContacts::LookupNumber(const std::string& number) const {
    const int row = FindNumber(number);
    if (row < 0)
        return std::nullopt;
    const int image = items.GetImage(row);
    return TContact{items.GetColumn(row, Name), image >= 0 && size_t(image) < photos.size() ? image : -1};
}

std::string TWebContacts::NumberForName(const std::string& text) const {
    const int row = items.FindIgnoringCase(Name, text);
    return row >= 0 ? items.GetCaption(row) : text;
}

std::vector<std::string> TWebContacts::DropDownLines() const {
    return items.Lines({Name, NumberText});
}

} // namespace stores
