// The hidapi function table: the linked library, a loaded stand-in, and the sysfs descriptor reader.
#include "HidApi.h"

#include <dlfcn.h>

#include <fstream>
#include <iterator>

namespace devices {
namespace {
// The largest descriptor the kernel keeps (HID_MAX_DESCRIPTOR_SIZE).
constexpr size_t maxDescriptor = 4096;

// Looks the name up in library and casts it to the entry's pointer type. It returns true when the
// symbol exists; otherwise the entry is left null.
template <typename F> bool resolve(void* library, const char* name, F& function) {
    function = reinterpret_cast<F>(dlsym(library, name));
    return function != nullptr;
}
} // namespace

// The eight required entries are bound at link time. The descriptor reader is looked up by name
// among the objects already loaded, so a hidapi without it leaves the entry null and
// ReportDescriptor falls back to sysfs.
THidApi THidApi::System() {
    THidApi api;
    api.init = hid_init;
    api.exit = hid_exit;
    api.enumerate = hid_enumerate;
    api.free_enumeration = hid_free_enumeration;
    api.open_path = hid_open_path;
    api.write = hid_write;
    api.read_timeout = hid_read_timeout;
    api.close = hid_close;
    resolve(RTLD_DEFAULT, "hid_get_report_descriptor", api.get_report_descriptor);
    return api;
}

bool THidApi::Load(const std::string& path, THidApi& api, std::string& error) {
    // RTLD_NOW resolves the library's own references while loading, so a broken library fails here
    // rather than on its first call.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        error = dlerror();
        return false;
    }
    // The table is filled separately, so api is left as it was when any of the eight is missing.
    THidApi loaded;
    if (!resolve(library, "hid_init", loaded.init) || !resolve(library, "hid_exit", loaded.exit) ||
        !resolve(library, "hid_enumerate", loaded.enumerate) ||
        !resolve(library, "hid_free_enumeration", loaded.free_enumeration) ||
        !resolve(library, "hid_open_path", loaded.open_path) ||
        !resolve(library, "hid_write", loaded.write) ||
        !resolve(library, "hid_read_timeout", loaded.read_timeout) ||
        !resolve(library, "hid_close", loaded.close)) {
        error = path + " lacks a hidapi function";
        dlclose(library);
        return false;
    }
    // This entry is optional, as in System. Once accepted, the library is never closed.
    resolve(library, "hid_get_report_descriptor", loaded.get_report_descriptor);
    api = loaded;
    return true;
}

std::vector<unsigned char> THidApi::ReportDescriptor(hid_device* device, const std::string& path) const {
    std::vector<unsigned char> descriptor;
    if (get_report_descriptor) {
        descriptor.resize(maxDescriptor);
        const int n = get_report_descriptor(device, descriptor.data(), descriptor.size());
        // A failing call returns a negative count, which yields an empty descriptor.
        descriptor.resize(n > 0 ? size_t(n) : 0);
        return descriptor;
    }
    // hidraw's path is /dev/hidrawN; the kernel shows the descriptor beside the node's device.
    const std::string node = path.substr(path.rfind('/') + 1);
    // When path has no '/', rfind gives npos, npos + 1 wraps to 0, and the whole path is taken as
    // the node name.
    std::ifstream file("/sys/class/hidraw/" + node + "/device/report_descriptor", std::ios::binary);
    if (file)
        descriptor.assign(std::istreambuf_iterator<char>(file), {});
    // A file longer than the kernel's limit is treated as unreadable.
    if (descriptor.size() > maxDescriptor)
        descriptor.clear();
    return descriptor;
}

// Each code point becomes one to four bytes, and surrogates and values above U+10FFFF become
// U+FFFD. For example, U+00E9 takes the two-byte branch: 0xC0 | 0xE9 >> 6 gives 0xC3, and 0x80 |
// (0xE9 & 0x3F) gives 0xA9. A null pointer yields an empty string.
std::string WideToUtf8(const wchar_t* text) {
    std::string out;
    for (; text && *text; ++text) {
        auto c = uint32_t(*text);
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            c = 0xFFFD;
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | c >> 6);
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | c >> 12);
            out += char(0x80 | (c >> 6 & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | c >> 18);
            out += char(0x80 | (c >> 12 & 0x3F));
            out += char(0x80 | (c >> 6 & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

} // namespace devices
