#pragma once

// A private folder for the built program: its home, its settings under
// dir/config, its log in dir (see MeterProcess), and helpers to read them.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/profile.h"
#include "tests/meter/app/meterprocess.h"
#include "tests/support/tempdir.h"

namespace apptest {

class MeterFolder : public testing::Test {
protected:
    testsupport::TempDir dir;
    testsupport::IsolatedHome home{dir.path()};

    std::filesystem::path settingsPath() const { return home.configDir() / "Kronodex.ini"; }
    std::string settings() const { return testsupport::readFile(settingsPath()); }
    std::string log() const { return testsupport::readFile(apptest::StateLog(dir.path())); }
    std::string read(const char* section, const char* key) const {
        return platform::GetPrivateProfileString(section, key, "<absent>", 256, "Kronodex.ini");
    }
    // A settings file of SettingsText with the given [Status] keys.
    void prepare(const std::string& status = "") {
        testsupport::writeFile(settingsPath(), SettingsText(dir.path(), status));
    }
    // Start-up is done: it records the process first and clears the LOGON time last.
    bool running(const MeterProcess& p) const {
        return read("Special", "hwnd") == std::to_string(p.pid()) &&
               read("LastLogON", "Time") == "0";
    }
};

}  // namespace apptest
