// The desktop's own file chooser, reached through the desktop's file-chooser portal on the
// session bus (libportal, loaded when first needed), which the file dialogs show in place of
// their own where the desktop offers it. Layer-internal.
#pragma once

#include <glib.h>
#include <windows.h>

#include <string>
#include <vector>

#include "file_filters_internal.h"

namespace comdlg {

struct PortalRequest {
    bool save = false;
    std::string title;
    std::vector<Filter> filters;
    int filter = 0;      // the filter shown first, from 0
    std::string folder;  // Save As: the folder and the name it starts with
    std::string name;
};

struct PortalChoice {
    std::string path;
    int filter = 0;  // the filter chosen, from 0
};

enum class PortalOutcome {
    Chosen,
    Cancelled,    // the user closed the chooser without a file
    Unavailable,  // no portal, or it failed: the layer's own dialog is shown instead
};

// Whether the desktop's chooser is to be asked at all: only on a desktop's display, not when
// ZANSO_FILE_PORTAL is 0, and only with a session bus to reach it on. Once the portal has
// failed, it is not asked again in this run.
bool PortalWanted();
// Shows the chooser over the owner, which is disabled meanwhile, and waits for the user's
// answer while the program's own windows are served as in any modal loop.
// The desktop's chooser is unavailable where libportal cannot be loaded.
PortalOutcome RunPortalChooser(HWND owner, const PortalRequest& request, PortalChoice* choice);

// The calls of libportal and GLib that the chooser makes, found in the library file named,
// which then stays loaded; null when the file cannot be loaded or lacks any of them.
struct PortalCalls;
const PortalCalls* LoadPortalCalls(const char* file);

// The translations between the dialogs' filters and results and the portal's. A pattern is a
// glob there, matched with case: letters become classes of both cases, "*.*" (every name
// here) becomes "*", and '[' stands for itself.
std::string PortalGlob(const std::string& pattern);
// The filter list, of type a(sa(us)), and one filter, (sa(us)); both floating, and null
// without libportal (ReadPortalResults is then false).
GVariant* PortalFilters(const std::vector<Filter>& filters);
GVariant* PortalFilter(const Filter& filter);
// Reads the portal's results (a{sv}): the first chosen file as a path, and the filter chosen
// where the portal reports one of ours (otherwise *choice keeps the filter it holds). False
// when no local file was chosen.
bool ReadPortalResults(GVariant* results, const std::vector<Filter>& filters, PortalChoice* choice);

}  // namespace comdlg
