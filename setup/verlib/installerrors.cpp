/*
 * Maps errno values to the cause bits of an install result through one switch; an unlisted value
 * gives 0, so the caller's operation bit then stands alone.
 */
#include "setup/verlib/installerrors.h"

#include <cerrno>

#include "setup/verlib/verlib.h"

namespace verlib {

std::uint32_t errnoBits(int error) {
    switch (error) {
        case EACCES:
        case EPERM:
        case EROFS:
            return VIF_ACCESSVIOLATION;
        case ETXTBSY:
        case EBUSY:
            return VIF_SHARINGVIOLATION;
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return VIF_OUTOFSPACE;
        case ENOMEM:
            return VIF_OUTOFMEMORY;
        default:
            return 0;
    }
}

}  // namespace verlib
