#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace meter {

// `kronodex status [--json] [--follow]`: the meter's figures for a status bar,
// one line (or, with --json, one object as waybar reads it), from the running
// meter's status file, or with no meter running from the figures it saved last.
// --follow prints again whenever the figures change (woken by the meter's
// rewrites of its status file and by its end, never polling) and ends, with 0,
// once its output is closed. Reads only; needs no display.
//
// Returns 0; 1 when there are no figures (no meter runs and none has ever run:
// no settings file) or they cannot be written; 2 for a wrong command line (one
// line and a pointer to --help on `errors`).
int RunStatusCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* errors);

// The status file the running meter keeps beside its instance lock
// ($XDG_RUNTIME_DIR/kronodex.status).
std::filesystem::path StatusFilePath();

}  // namespace meter
