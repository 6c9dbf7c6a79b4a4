// The start-up load of a stored list, with the move of an older ".cvs" file.
#include "StoreFile.h"

#include <filesystem>

namespace stores {

bool LoadStoreFile(TItemStore& store, const TStoreFolders& folders, const std::string& baseName,
                   bool withImage) {
    const std::string current = folders.Data + baseName + ".csv";
    const std::string older = folders.Data + baseName + ".cvs";
    if (store.LoadItems(older, withImage)) {
        // Only once the new file is written does the old one go: a failed write keeps both.
        if (store.SaveItems(current, withImage)) {
            std::error_code ignored;
            std::filesystem::remove(older, ignored);
        }
        return true;
    }
    return store.LoadItems(current, withImage) ||
           store.LoadItems(folders.Resources + baseName + ".csv", withImage);
}

} // namespace stores
