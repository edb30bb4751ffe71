// SETUP.INF text into the parser, then every accessor over what it built.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "setup/inf/setupinf.h"
#include "setup/inf/textroutines.h"

// Feeds one input through every call in turn, with inf shared by the accessors, so they run on
// whatever the parse left, even a partly filled one.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    setup::SetupInf inf;
    setup::ParseSetupInf(text, inf);

    std::string groupFile, groupName, itemText, path;
    inf.GetDefPMGroup(groupFile, groupName);
    // Each loop runs up to the count itself, so its last pass asks for an index one past the end;
    // with a count of 0 that is index 0.
    for (std::size_t i = 0; i <= inf.GetDstDirCount(); ++i) {
        inf.GetDstDir(i);
    }
    for (std::size_t i = 0; i <= inf.GetFileCount(); ++i) {
        inf.GetFileEntry(i);
        inf.SetFileInstalledDir(i, i % 2 ? "/opt/demo" : "C:\\DEMO\\");
    }
    for (std::size_t i = 0; i <= inf.GetPmInfoCount(); ++i) {
        inf.GetPmItem(i, itemText, path);
    }
    std::vector<char> line(text.begin(), text.end());
    // TrimBlanks gets a bare writable pointer, so it needs a copy that ends in a NUL even when the
    // text is empty.
    line.push_back('\0');
    setup::TrimBlanks(line.data());
    setup::ParseNumber(text);
    return 0;
}
