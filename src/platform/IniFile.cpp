// The INI file class over SimpleIni: whole-file load, sanitised writes, and an atomic replace on save
// so a crash or a full disk leaves either the old file or the new one, never half of either.
#include "IniFile.h"

#include "AtomicFile.h"

// The byte-for-byte "A" variant needs no converter (the header would otherwise want ConvertUTF.h),
// and the templates are compiled here so that sanitizer and fuzzer builds instrument the parser too.
#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

const char kBom[] = "\xEF\xBB\xBF";

// Names and values are one line each in the file; a line break inside one would forge another
// entry, so such characters become spaces before they reach the file.
std::string oneLine(std::string text, const char* forbidden) {
    for (auto& c : text)
        if (c == '\r' || c == '\n' || c == '\0' || std::strchr(forbidden, c))
            c = ' ';
    return text;
}

std::string trimmedName(const std::string& name) {
    auto first = name.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return name.substr(first, name.find_last_not_of(" \t") - first + 1);
}

// The name a section gets in the file: "]" would end it early and the reader trims blanks.
// Lookups use the same form, so a name reads back as it was written.
std::string sectionName(const std::string& section) {
    return trimmedName(oneLine(section, "]"));
}

// The same for keys, where "=" ends the name, and a key that starts like a section or a comment
// would not read back as a key.
std::string keyName(const std::string& key) {
    auto name = trimmedName(oneLine(key, "="));
    if (!name.empty() && (name[0] == '[' || name[0] == ';' || name[0] == '#'))
        name[0] = '_';
    return name;
}

// Decimal, or hexadecimal after "0x" or "$"; the whole text must be a number that fits an int.
bool parseInteger(std::string text, int& value) {
    auto first = text.find_first_not_of(" \t");
    auto last = text.find_last_not_of(" \t");
    if (first == std::string::npos)
        return false;
    text = text.substr(first, last - first + 1);
    bool negative = text[0] == '-';
    size_t pos = (text[0] == '-' || text[0] == '+') ? 1 : 0;
    int base = 10;
    if (text.compare(pos, 2, "0x") == 0 || text.compare(pos, 2, "0X") == 0) {
        base = 16;
        pos += 2;
    } else if (text.compare(pos, 1, "$") == 0) {
        base = 16;
        pos += 1;
    }
    if (pos >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[pos])))
        return false;
    errno = 0;
    char* end = nullptr;
    long long parsed = std::strtoll(text.c_str() + pos, &end, base);
    if (errno != 0 || *end != '\0')
        return false;
    if (negative)
        parsed = -parsed;
    // Hexadecimal texts name bit patterns, so "0xFFFFFFFF" reads as -1 like a 32-bit register.
    if (base == 16 && parsed > INT_MAX && parsed <= static_cast<long long>(UINT_MAX))
        parsed = static_cast<int>(static_cast<unsigned int>(parsed));
    if (parsed < INT_MIN || parsed > INT_MAX)
        return false;
    value = static_cast<int>(parsed);
    return true;
}

// A line that opens a section name without closing it would leave the parser's idea of the current
// section pointing into the following lines; such a line is kept as a comment instead.
std::string withBrokenSectionsAsComments(const std::string& text) {
    std::string out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        // The parser drops a byte-order mark that starts the text (a second one, after ours).
        size_t lead = (start == 0 && text.compare(0, 3, kBom) == 0) ? 3 : start;
        size_t first = text.find_first_not_of(" \t", lead);
        if (first < end && text[first] == '[' && text.find(']', first) >= end) {
            out.append(text, start, first - start);
            out += ';';
            start = first;
        }
        size_t next = text.find_first_not_of("\r\n", end);
        if (next == std::string::npos)
            next = text.size();
        out.append(text, start, next - start);
        start = next;
    }
    return out;
}

} // namespace

struct IniFile::Impl {
    // Repeated keys are all kept so that a save loses none of them; reads see the first, as the
    // Windows profile functions do, and a write replaces them all with one.
    CSimpleIniA ini{/*isUtf8*/ true, /*multiKey*/ true, /*multiLine*/ false};
    std::string path;
    bool crlf = false;    // line breaks of the loaded file, kept on save
    bool partial = false; // the file held bytes the parser cannot keep (a NUL): never write it back

    Impl() {
        ini.SetSpaces(false);
        ini.SetQuotes(false);
    }
};

IniFile::IniFile() : impl(std::make_unique<Impl>()) {}

IniFile::IniFile(const std::string& path) : IniFile() {
    Load(path);
}

IniFile::~IniFile() = default;
IniFile::IniFile(IniFile&&) noexcept = default;
IniFile& IniFile::operator=(IniFile&&) noexcept = default;

bool IniFile::Load(const std::string& path) {
    impl->path = path;
    std::string text;
    bool ok = ReadFileContents(path, text);
    SetText(text);
    return ok;
}

void IniFile::SetText(const std::string& text) {
    impl->ini.Reset();
    impl->crlf = text.find("\r\n") != std::string::npos;
    impl->partial = text.find('\0') != std::string::npos;
    const bool bom = text.compare(0, 3, kBom) == 0;
    impl->ini.LoadData(withBrokenSectionsAsComments(bom ? text.substr(3) : text));
}

std::string IniFile::Text() const {
    std::string text;
    impl->ini.Save(text, /*addSignature*/ true);
    // A first key that itself starts with a byte-order mark must not run into ours, or the reader
    // would take both for one mark; an empty line keeps them apart.
    if (text.compare(3, 3, kBom) == 0)
        text.insert(3, "\n");
    if (!impl->crlf)
        return text;
    std::string withCr;
    withCr.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n')
            withCr += '\r';
        withCr += c;
    }
    return withCr;
}

bool IniFile::Save() const {
    return SaveAs(impl->path);
}

bool IniFile::SaveAs(const std::string& path) const {
    if (path.empty() || impl->partial)
        return false;
    return ReplaceFileContents(path, Text());
}

const std::string& IniFile::Path() const {
    return impl->path;
}

std::string IniFile::ReadString(const std::string& section, const std::string& key,
                                const std::string& defaultValue) const {
    const char* value = impl->ini.GetValue(sectionName(section).c_str(), keyName(key).c_str(), nullptr);
    return value ? std::string(value) : defaultValue;
}

int IniFile::ReadInteger(const std::string& section, const std::string& key, int defaultValue) const {
    const char* text = impl->ini.GetValue(sectionName(section).c_str(), keyName(key).c_str(), nullptr);
    int value = defaultValue;
    if (text && parseInteger(text, value))
        return value;
    return defaultValue;
}

bool IniFile::ReadBool(const std::string& section, const std::string& key, bool defaultValue) const {
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void IniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
    const std::string name = sectionName(section);
    std::string entry = keyName(key);
    if (entry.empty())
        return; // "=value" would not read back as anything
    // An existing key keeps the spelling the file gave it.
    if (const auto* keys = impl->ini.GetSection(name.c_str()))
        if (auto found = keys->find(CSimpleIniA::Entry(entry.c_str())); found != keys->end())
            entry = found->first.pItem;
    impl->ini.SetValue(name.c_str(), entry.c_str(), oneLine(value, "").c_str(), /*comment*/ nullptr,
                       /*forceReplace*/ true);
}

void IniFile::WriteInteger(const std::string& section, const std::string& key, int value) {
    WriteString(section, key, std::to_string(value));
}

void IniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

bool IniFile::SectionExists(const std::string& section) const {
    return impl->ini.GetSection(sectionName(section).c_str()) != nullptr;
}

bool IniFile::ValueExists(const std::string& section, const std::string& key) const {
    return impl->ini.GetValue(sectionName(section).c_str(), keyName(key).c_str(), nullptr) != nullptr;
}

std::vector<std::string> IniFile::ReadSections() const {
    CSimpleIniA::TNamesDepend names;
    impl->ini.GetAllSections(names);
    names.sort(CSimpleIniA::Entry::LoadOrder());
    std::vector<std::string> result;
    for (const auto& name : names)
        result.emplace_back(name.pItem);
    return result;
}

std::vector<std::string> IniFile::ReadSection(const std::string& section) const {
    CSimpleIniA::TNamesDepend names;
    impl->ini.GetAllKeys(sectionName(section).c_str(), names);
    names.sort(CSimpleIniA::Entry::LoadOrder());
    std::vector<std::string> result;
    for (const auto& name : names)
        result.emplace_back(name.pItem);
    return result;
}

void IniFile::EraseSection(const std::string& section) {
    impl->ini.Delete(sectionName(section).c_str(), nullptr);
}

void IniFile::DeleteKey(const std::string& section, const std::string& key) {
    impl->ini.Delete(sectionName(section).c_str(), keyName(key).c_str());
}

} // namespace platform
