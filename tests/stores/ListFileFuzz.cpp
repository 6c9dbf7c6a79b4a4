// Fuzz target: any bytes as a stored list's file. What is read and written back must read back the
// same after that first write.
#include "ItemStore.h"
#include "ListFile.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    stores::TItemStore first(4);
    for (const std::string& line : stores::SplitLines(stores::DecodeFileText(bytes)))
        first.AddLine(line, true);
    const std::string written = first.FileText(true);
    stores::TItemStore second(4);
    for (const std::string& line : stores::SplitLines(stores::DecodeFileText(written)))
        second.AddLine(line, true);
    if (second.FileText(true) != written)
        std::abort();
    return 0;
}
