// Any bytes as an SZDD file: the expansion must never write past the length its
// header declares, and a success must have written exactly that length.
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include "setup/lzlib/szddexpander.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const int input = ::memfd_create("szdd-in", MFD_CLOEXEC);
    static const int output = ::memfd_create("szdd-out", MFD_CLOEXEC);
    if (input < 0 || output < 0 || ::ftruncate(input, 0) != 0 || ::ftruncate(output, 0) != 0 ||
        ::lseek(output, 0, SEEK_SET) != 0 ||
        ::pwrite(input, data, size, 0) != static_cast<ssize_t>(size)) {
        return 0;
    }
    const lzlib::SzddProbe probe = lzlib::probeSzdd(input);
    const lzlib::SzddHeader* header =
        probe.kind == lzlib::SzddKind::Compressed ? &probe.header : nullptr;
    const lzlib::ExpandResult result = lzlib::expandSzdd(input, output);
    struct stat st {};
    ::fstat(output, &st);
    const auto written = static_cast<std::uint64_t>(st.st_size);
    if (!header && result.error != lzlib::ExpandError::BadData) {
        __builtin_trap();
    }
    if (header && written > header->length) {
        __builtin_trap();
    }
    if (result.error == lzlib::ExpandError::None && (!header || written != header->length)) {
        __builtin_trap();
    }
    return 0;
}
