// A fresh Wine prefix for the tests and benchmarks of the Windows program: made in a scratch
// folder, served by a wineserver of its own that this process starts, booted once, and given
// the installed IPA fonts in place of the fonts the program and the system's menus ask for.
// Every process in it ends with it.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

#include "tests/e2e/x11_harness.h"
#include "tests/support/scratch.h"

namespace winetest {

class WinePrefix {
public:
    WinePrefix() = default;
    ~WinePrefix() { Stop(); }
    WinePrefix(const WinePrefix&) = delete;
    WinePrefix& operator=(const WinePrefix&) = delete;

    // Makes and boots the prefix, with programs started through the session; points this
    // process's WINEPREFIX at it, so that every Wine program the session starts later runs in
    // it. False with one line saying why.
    bool Start(e2e::XSession& session, std::string* error);
    // Ends every process of the prefix and its server, then removes the prefix.
    void Stop();

    // Starts a Windows program or Wine command (wine ARGS...) in the prefix; its pid or -1.
    pid_t Spawn(const std::vector<std::string>& args);
    // The prefix's server, which does part of every Wine program's work; -1 before Start.
    pid_t Server() const { return server_; }

private:
    int Run(const std::vector<std::string>& args, int timeoutMs);

    e2e::XSession* session_ = nullptr;
    std::unique_ptr<support::ScratchFolder> folder_;
    pid_t server_ = -1;
};

// A path of this machine as a Windows program names it: on Wine's drive Z.
std::string WindowsPath(const std::string& path);

// Where the map view's grid starts in a picture of the program's window: the top-left corner
// of cell (0, 0), found as the first run of the grid's colour longer than any picture of the
// palette, of a map at least four cells wide. False while no grid is drawn.
bool FindMapGrid(const e2e::Shot& shot, int* x, int* y);

}  // namespace winetest
