/*
 * Opens a shared library by name and looks up symbols, null when missing.
 */
#include "LateLibrary.h"

#include <dlfcn.h>

namespace platform {

TLateLibrary::TLateLibrary(const char* soname) : handle(dlopen(soname, RTLD_NOW | RTLD_LOCAL)) {}

void* TLateLibrary::symbol(const char* name) const {
    return handle ? dlsym(handle, name) : nullptr;
}

} // namespace platform
