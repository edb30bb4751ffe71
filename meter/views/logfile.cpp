/*
 * Reads the log file and makes the viewer's decisions without touching a window. ReadLogFile turns
 * every outcome into a LogFileRead, ViewOfLogFile turns that into the text to show, and PlanSave
 * compares the read made at loading with a fresh one to find out what may be written. Apart from
 * the read itself, the functions depend on their arguments alone.
 */
#include "meter/views/logfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/fileio.h"
#include "platform/regularfile.h"

namespace meter {

namespace {

LogFileRead unreadable(const std::string& reason) {
    return {LogFileState::Unreadable, {}, reason};
}

std::string reasonOf(int error) {
    if (error == EISDIR) {
        return "it is a directory";
    }
    if (error == EINVAL) {
        return "it is not a regular file";
    }
    return std::strerror(error);
}

}  // namespace

LogFileRead ReadLogFile(const std::string& path, std::size_t limit) {
    const int fd = platform::openRegularFile(path.c_str(), O_RDONLY);
    if (fd < 0) {
        // A missing file is a normal state and gives the default LogFileRead; other failures carry
        // a reason.
        return errno == ENOENT ? LogFileRead{} : unreadable(reasonOf(errno));
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        // The reason is taken before close, which may overwrite errno.
        const std::string reason = std::strerror(errno);
        ::close(fd);
        return unreadable(reason);
    }
    // The limit itself is already too much: with 32000, a file of 31999 bytes is read and one of
    // 32000 is not.
    if (static_cast<std::size_t>(info.st_size) >= limit) {
        ::close(fd);
        return {LogFileState::TooLarge, {}, {}};
    }
    // Read to the end, whatever the size said: the file may grow meanwhile.
    LogFileRead read{LogFileState::Read, {}, {}};
    char buffer[8192];
    for (;;) {
        const ssize_t n = platform::readSome(fd, buffer, sizeof buffer);
        if (n < 0) {
            read = unreadable(std::strerror(errno));
            break;
        }
        if (n == 0) {
            break;
        }
        read.bytes.append(buffer, static_cast<std::size_t>(n));
        // Checked after each block, so a growing file cannot fill memory. With a limit of 32000,
        // four full blocks make 32768 bytes and the read is given up, its bytes dropped.
        if (read.bytes.size() >= limit) {
            read = {LogFileState::TooLarge, {}, {}};
            break;
        }
    }
    ::close(fd);
    return read;
}

LogView ViewOfLogFile(const LogFileRead& read) {
    switch (read.state) {
        case LogFileState::Missing:
            return {kLogEmptyText, false};
        case LogFileState::TooLarge:
            return {kLogTooLargeText, true};
        case LogFileState::Unreadable:
            return {"Data Log File cannot be read\r\r\n(" + read.reason +
                        ")!\r\r\nThe file Kronodex.DAT is left as it is.",
                    true};
        case LogFileState::Read:
            break;
    }
    if (read.bytes.find('\0') != std::string::npos) {
        return {
            "Data Log File holds binary data\r\r\nthat this window cannot show!\r\r\n"
            "The file Kronodex.DAT is left as it is.",
            true};
    }
    return {read.bytes, false};
}

EditMenuStates MenuStatesFor(bool hasSelection, bool clipboardHasText) {
    // The values follow the field order: cut, copy, clear, deselectAll, paste. Only paste depends
    // on the clipboard.
    return {hasSelection, hasSelection, hasSelection, hasSelection, clipboardHasText};
}

CloseStep DecideClose(bool modified, bool saveBlocked) {
    return modified && !saveBlocked ? CloseStep::AskToSave : CloseStep::Close;
}

SavePlan PlanSave(const LogFileRead& loaded, const LogFileRead& now, const std::string& text) {
    if (now.state == LogFileState::Unreadable || now.state == LogFileState::TooLarge ||
        loaded.state == LogFileState::Unreadable || loaded.state == LogFileState::TooLarge) {
        return {SaveOutcome::CannotRead, {}};
    }
    // Without this test, an empty log that was then removed would pass the prefix check below and
    // be created again.
    if (loaded.state == LogFileState::Read && now.state == LogFileState::Missing) {
        return {SaveOutcome::ChangedElsewhere, {}};  // removed meanwhile
    }
    const std::string& before = loaded.bytes;
    const std::string& after = now.bytes;
    // The loaded bytes must still be the start of the file. A file that was missing at loading has
    // an empty start, so whatever it holds now counts as appended.
    if (after.compare(0, before.size(), before) != 0 || after.size() < before.size()) {
        return {SaveOutcome::ChangedElsewhere, {}};
    }
    // Loaded "AB", now "ABC" and edited to "AX" gives "AXC": the edit and the new tail both
    // survive.
    return {SaveOutcome::Write, text + after.substr(before.size())};
}

}  // namespace meter
