// Any bytes as an ELF file: finding a section must not read outside the input
// (the source refuses such reads; the sanitizers catch any other slip).
#include <cstddef>
#include <cstdint>

#include "setup/verlib/bytesource.h"
#include "setup/verlib/elfsection.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto source = verlib::ByteSource::fromMemory({data, size});
    for (const char* name : {".kxversion", ".shstrtab", ""}) {
        const auto section = verlib::readElfSection(source, name, 1 << 16);
        if (section && section->size() > size) {
            __builtin_trap();
        }
    }
    return 0;
}
