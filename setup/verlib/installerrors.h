#pragma once

#include <cstdint>

namespace verlib {

// The VIF_ bits for a failed file operation that set `error` (an errno value):
// EACCES, EPERM and EROFS an access violation, ETXTBSY and EBUSY a sharing violation,
// ENOSPC, EDQUOT and EFBIG no space, ENOMEM no memory; others add nothing. The
// caller adds the bit of the operation (cannot create, rename, delete).
std::uint32_t errnoBits(int error);

}  // namespace verlib
