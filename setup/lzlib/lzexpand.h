#pragma once

// LZExpand.DLL: opening files that may be LZ-compressed (the SZDD format that
// COMPRESS.EXE and Debian's mscompress write) and copying them with expansion.
// The installer loads it by name and takes the five functions below by name.

#include <cstdint>

#define KX_LZ_EXPORT extern "C" __attribute__((visibility("default")))

// LZOpenFile styles (the low two bits are the access).
enum : std::uint16_t {
    OF_READ = 0x0000,
    OF_WRITE = 0x0001,
    OF_READWRITE = 0x0002,
    OF_CREATE = 0x1000,
};

// Results below 0 of LZOpenFile and CopyLZFile.
enum : int {
    LZERROR_BADINHANDLE = -1,   // the source cannot be opened, or is no open handle
    LZERROR_BADOUTHANDLE = -2,  // the target is no open, writable handle
    LZERROR_READ = -3,          // the source cannot be read, or its compressed data is bad
    LZERROR_WRITE = -4,         // the target cannot be written (errno tells why)
    LZERROR_GLOBALLOC = -5,     // no memory, or too many compressed files open
    LZERROR_BADVALUE = -7,      // a style this library does not offer
};

// What LZOpenFile reports about the file it opened.
struct OFSTRUCT {
    std::uint8_t cBytes;      // size of this record
    std::uint8_t fFixedDisk;  // 1: the file is on a local disk
    std::uint16_t nErrCode;   // errno of a failed open, else 0
    std::uint8_t reserved[4];
    char szPathName[128];  // the path as opened ("\" turned into "/"), cut to 127
};

// Handles: a plain file is known by its POSIX file descriptor; a compressed
// source opened for reading by a value at or above this bias.
inline constexpr int kLzHandleBias = 0x40000000;

// Prepares for copies; returns 1 (kept for callers: copies need no shared state).
KX_LZ_EXPORT int LZStart();
// Ends a series of copies started by LZStart.
KX_LZ_EXPORT void LZDone();

// Opens `fileName` ("\" or "/" separators) with `style`. For reading, a file that
// starts with an SZDD header gets a compressed-file handle, any other file its
// descriptor; OF_CREATE creates or truncates the file for writing. Returns the
// handle, or LZERROR_BADINHANDLE / LZERROR_GLOBALLOC / LZERROR_BADVALUE.
// `reOpen` may be null.
KX_LZ_EXPORT int LZOpenFile(const char* fileName, OFSTRUCT* reOpen, std::uint16_t style);

// Copies `source` to the plain handle `target`, expanding a compressed source. The
// expansion writes at most the length its header declares and must produce exactly
// that length, else LZERROR_READ. Returns the number of bytes written or an LZERROR.
KX_LZ_EXPORT long CopyLZFile(int source, int target);

// Closes a handle from LZOpenFile (or any descriptor handed to CopyLZFile).
KX_LZ_EXPORT void LZClose(int handle);

// Signatures, for callers that take the functions by name.
using LZStartProc = int (*)();
using LZDoneProc = void (*)();
using LZOpenFileProc = int (*)(const char*, OFSTRUCT*, std::uint16_t);
using CopyLZFileProc = long (*)(int, int);
using LZCloseProc = void (*)(int);
