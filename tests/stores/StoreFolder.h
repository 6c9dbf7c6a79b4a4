// A scratch data and resources folder for one test, removed at its end.
#pragma once

#include "StoreFile.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace storetest {

// Gives each test its own temporary root with data and res subfolders; copying is deleted so only
// one destructor removes the tree.
class TStoreFolder {
public:
    TStoreFolder() {
        // mkdtemp replaces the trailing XXXXXX in place, so the pattern must be a writable array.
        char pattern[] = "/tmp/cw-stores-XXXXXX";
        root = mkdtemp(pattern);
        std::filesystem::create_directory(root + "/data");
        std::filesystem::create_directory(root + "/res");
        // Both paths end in a slash, so tests append file names directly.
        Folders = {root + "/data/", root + "/res/"};
    }
    ~TStoreFolder() { std::filesystem::remove_all(root); }
    TStoreFolder(const TStoreFolder&) = delete;
    TStoreFolder& operator=(const TStoreFolder&) = delete;

    static void Write(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string Read(const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        // Binary mode with stream iterators returns every byte unchanged, zeros and CR LF
        // included.
        return {std::istreambuf_iterator<char>(file), {}};
    }

    stores::TStoreFolders Folders;

private:
    std::string root;
};

} // namespace storetest
