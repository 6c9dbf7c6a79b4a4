// Where a stored list comes from at start: an older ".cvs" file in the data folder (loaded, written
// as ".csv" and removed), else the ".csv" file in the data folder, else the one shipped in the
// resources folder. Writes always go to the data folder.
#pragma once

#include "ItemStore.h"

#include <string>

namespace stores {

struct TStoreFolders {
    std::string Data;      // with a trailing "/"
    std::string Resources; // with a trailing "/"
};

// baseName: "phonebook", "logbook", ... Returns whether a file was loaded.
bool LoadStoreFile(TItemStore& store, const TStoreFolders& folders, const std::string& baseName,
                   bool withImage);

} // namespace stores
