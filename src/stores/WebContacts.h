// TWebContacts: the read-only copy of the user's web address book, one row per number: number, name
// ("family, given"), the number's label and a photo. "gcontacts.csv" holds the rows, "gcontacts.res"
// the photos (as their encoded images). Numbers are found loosely: a national number finds the
// contact stored in international form. Qt-free; main thread only.
#pragma once

#include "ItemStore.h"
#include "StoreFile.h"

#include <optional>
#include <string>
#include <vector>

namespace stores {

class TWebContacts {
public:
    enum Column { Number = 0, Name = 1, NumberText = 2, ColumnCount = 3 };

    struct TContact {
        std::string Name;
        int Picture = -1; // index into Photos(), -1 without one
    };

    // Loads the photos, then the rows (the data folder's, else the shipped ones).
    explicit TWebContacts(TStoreFolders folders);

    TItemStore& Items() { return items; }
    const TItemStore& Items() const { return items; }
    // The encoded images (JPEG or PNG) the rows' image numbers point at.
    const std::vector<std::string>& Photos() const { return photos; }

    // Writes the rows and the photos to the data folder when a synchronisation changed them (a damaged
    // or foreign file stays as it is until then); false when the rows could not be written.
    bool Save();

    // A synchronisation starts: no rows, no photos.
    void Clear();
    // One number of a contact; ignored when both the family name and the number are empty.
    void AddContact(const std::string& familyName, const std::string& givenName, const std::string& number,
                    const std::string& numberText, const std::string& photo);

    int FindNumber(const std::string& number) const;
    std::optional<TContact> LookupNumber(const std::string& number) const;
    // The number of the first row whose name equals text ignoring the case of ASCII letters; else text.
    std::string NumberForName(const std::string& text) const;
    // The number box's lines: the number, " | " name when set, " | " the number's label when set.
    std::vector<std::string> DropDownLines() const;

private:
    bool loadPhotos(const std::string& path);

    TStoreFolders folders;
    TItemStore items{ColumnCount};
    std::vector<std::string> photos;
    bool changed = false;
};

} // namespace stores
