// An INI file read whole into memory and written back whole: UTF-8 with a byte-order mark,
// section and key names compared without regard to case, unknown sections and keys kept in their
// order, booleans written "1"/"0" and read as integers. Writes replace the file atomically.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace platform {

// A plain value: any thread may use its own object; one object is not shared between threads.
// Names and values are single lines: line breaks become spaces, as do "]" in section names and "="
// in key names, and names lose surrounding blanks; reads map names the same way. So written text
// cannot forge other entries, and any name reads back what was written under it.
// A file holding a NUL byte is read but never written back, as the text after it would be lost.
class IniFile {
public:
    IniFile();
    // Loads the file; a missing or unreadable file reads as empty.
    explicit IniFile(const std::string& path);
    ~IniFile();
    IniFile(IniFile&&) noexcept;
    IniFile& operator=(IniFile&&) noexcept;

    // Returns false (and leaves the object empty) when the file is missing or unreadable.
    bool Load(const std::string& path);
    // Writes to a temporary file beside the target and renames it over the target.
    // Returns false on any error; the previous file is then untouched.
    bool Save() const;
    bool SaveAs(const std::string& path) const;
    const std::string& Path() const;

    // The file's content as read and as it would be written (byte-order mark included).
    void SetText(const std::string& text);
    std::string Text() const;

    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& defaultValue = {}) const;
    int ReadInteger(const std::string& section, const std::string& key, int defaultValue) const;
    bool ReadBool(const std::string& section, const std::string& key, bool defaultValue) const;

    void WriteString(const std::string& section, const std::string& key, const std::string& value);
    void WriteInteger(const std::string& section, const std::string& key, int value);
    void WriteBool(const std::string& section, const std::string& key, bool value);

    bool SectionExists(const std::string& section) const;
    bool ValueExists(const std::string& section, const std::string& key) const;
    std::vector<std::string> ReadSections() const;
    std::vector<std::string> ReadSection(const std::string& section) const; // key names
    void EraseSection(const std::string& section);
    void DeleteKey(const std::string& section, const std::string& key);

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

} // namespace platform
