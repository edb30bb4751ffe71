/*
 * Judges whether a new file may replace an installed one by comparing the version resources read
 * from both. Missing information counts against the newcomer only: an existing file without it can
 * be replaced by anything.
 */
#include "setup/verlib/versioncompare.h"

#include "setup/verlib/verlib.h"
#include "setup/verlib/versionfile.h"
#include "setup/verlib/versionresource.h"

namespace verlib {

namespace {

std::uint64_t fileVersion(const FixedFileInfo& info) {
    // Joined into one number so that the high half decides first: 0x00010002 and 0x00000003 become
    // 0x0001000200000003. Equal versions are not a conflict.
    return static_cast<std::uint64_t>(info.fileVersionMS) << 32 | info.fileVersionLS;
}

std::uint32_t compareBlocks(ByteSpan existing, ByteSpan incoming) {
    const auto oldInfo = readFixedInfo(existing);
    const auto newInfo = readFixedInfo(incoming);
    if (!oldInfo) {
        return 0;
    }
    if (!newInfo) {
        return VIF_MISMATCH;
    }
    std::uint32_t bits = 0;
    if (fileVersion(*newInfo) < fileVersion(*oldInfo)) {
        bits |= VIF_SRCOLD;
    }
    const auto oldLanguage = firstTranslation(existing);
    const auto newLanguage = firstTranslation(incoming);
    // Languages are compared only when both files state one.
    if (oldLanguage && newLanguage) {
        if (oldLanguage->language != newLanguage->language) {
            bits |= VIF_DIFFLANG;
        }
        if (oldLanguage->codePage != newLanguage->codePage) {
            bits |= VIF_DIFFCODEPG;
        }
    }
    if (oldInfo->fileType != newInfo->fileType || oldInfo->fileSubtype != newInfo->fileSubtype ||
        oldInfo->fileOS != newInfo->fileOS) {
        bits |= VIF_DIFFTYPE;
    }
    // An older version alone gives 0x4 | 0x2 = 0x6.
    return bits == 0 ? 0 : bits | VIF_MISMATCH;
}

}  // namespace

std::uint32_t compareVersionFiles(const std::string& existingPath, const std::string& newPath) {
    const VersionFileRead existing = readVersionResource(existingPath);
    if (existing.openErrno != 0) {
        return VIF_CANNOTREADDST;
    }
    if (!existing.block) {
        return 0;
    }
    const VersionFileRead incoming = readVersionResource(newPath);
    // A new file that cannot be opened ends here too, as a mismatch.
    if (!incoming.block) {
        return VIF_MISMATCH;
    }
    return compareBlocks(*existing.block, *incoming.block);
}

}  // namespace verlib
