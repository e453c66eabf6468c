// The filters of an OPENFILENAMEA record as the file dialogs use them: pairs of a shown text
// and patterns. Layer-internal.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace comdlg {

struct Filter {
    std::string text;
    std::vector<std::string> patterns;
};

// The filter pairs of the record: shown text, then patterns separated by ';'. The list ends
// with an empty text; a text without patterns ends it too.
std::vector<Filter> ParseFilters(LPCSTR spec);

}  // namespace comdlg
