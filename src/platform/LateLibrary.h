// A shared library opened at its first use instead of at start-up. The kernel maps a library's
// pages in large pieces, so each library linked in costs about its size in resident memory from the
// start, used or not; the rarely used ones (with the libraries they bring) are opened this way.
#pragma once

#include <optional>

namespace platform {

class TLateLibrary {
public:
    // Opens `soname` now (it stays loaded for the rest of the run); Loaded() says whether it could.
    explicit TLateLibrary(const char* soname);
    bool Loaded() const { return handle != nullptr; }
    // Points `to` at the function `name`; false (and `to` null) when the library or the name is missing.
    template <typename F> bool Find(const char* name, F& to) const {
        to = reinterpret_cast<F>(symbol(name));
        return to != nullptr;
    }

private:
    void* symbol(const char* name) const;
    void* handle;
};

// A table of functions of the library `soname`, filled once at the first call by `Table::Load(library)`,
// which says whether it found them all. Null when the library or one of the functions is missing.
template <typename Table> const Table* LateFunctions(const char* soname) {
    static const std::optional<Table> table = [soname]() -> std::optional<Table> {
        static const TLateLibrary library(soname);
        Table functions;
        return functions.Load(library) ? std::optional<Table>(functions) : std::nullopt;
    }();
    return table ? &*table : nullptr;
}

} // namespace platform
