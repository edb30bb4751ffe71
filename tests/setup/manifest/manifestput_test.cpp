#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "setup/manifest/manifest.h"

namespace setup {
namespace {

using Kind = ManifestEntry::Kind;

ManifestEntry entry(Kind kind, const std::string& path, std::uint64_t size = 0) {
    ManifestEntry e;
    e.kind = kind;
    e.path = path;
    e.size = size;
    return e;
}

// A new entry replaces the one of an equal path (however spelled) and the same
// kind, a file's the pending one's; entries of other paths or kinds stay, in order.
TEST(ManifestPut, ReplacesOnlyTheEntryOfAnEqualPathAndKind) {
    struct Case {
        ManifestEntry added;
        std::vector<std::string> expected;  // paths in order after the put
    };
    const std::vector<Case> cases = {
        {entry(Kind::File, "/d/sub/a.dat", 9),
         {"/d/sub/b.dat", "/d/a.dat", "/d/sub", "/d/sub/a.dat"}},
        {entry(Kind::File, "/d//sub/a.dat", 9),
         {"/d/sub/b.dat", "/d/a.dat", "/d/sub", "/d//sub/a.dat"}},
        {entry(Kind::Pending, "/d/sub/a.dat", 9),
         {"/d/sub/b.dat", "/d/a.dat", "/d/sub", "/d/sub/a.dat"}},
        {entry(Kind::File, "/d/other/a.dat", 9),
         {"/d/sub/a.dat", "/d/sub/b.dat", "/d/a.dat", "/d/sub", "/d/other/a.dat"}},
        {entry(Kind::Directory, "/d/sub/a.dat", 9),
         {"/d/sub/a.dat", "/d/sub/b.dat", "/d/a.dat", "/d/sub", "/d/sub/a.dat"}},
        {entry(Kind::Directory, "/d/sub/", 9),
         {"/d/sub/a.dat", "/d/sub/b.dat", "/d/a.dat", "/d/sub", "/d/sub/"}},
        {entry(Kind::Directory, "/d//sub", 9),
         {"/d/sub/a.dat", "/d/sub/b.dat", "/d/a.dat", "/d//sub"}},
    };
    for (const Case& c : cases) {
        Manifest manifest;
        manifest.entries = {entry(Kind::File, "/d/sub/a.dat"), entry(Kind::File, "/d/sub/b.dat"),
                            entry(Kind::File, "/d/a.dat"), entry(Kind::Directory, "/d/sub")};
        manifest.put(c.added);
        std::vector<std::string> paths;
        for (const ManifestEntry& e : manifest.entries) {
            paths.push_back(e.path.string());
        }
        EXPECT_EQ(paths, c.expected) << c.added.path << " of kind " << c.added.kind;
        EXPECT_EQ(manifest.entries.back().size, 9u);
    }
}

}  // namespace
}  // namespace setup
