// Helpers on path names shared by the kernel's calls.
#pragma once

#include <string>
#include <string_view>

namespace kernel {

// The folder that holds the last component of `path`: "." for a bare name, "/" for a
// name directly under the root. Trailing slashes do not count as components.
std::string ParentFolder(const char* path);

// Lower case for ASCII letters only: the bytes of other UTF-8 characters are left as they
// are, so a folded name is still valid UTF-8.
char FoldAscii(char c);

// Win32 wildcards only: '*' for any run of characters, '?' for any one. Other characters,
// '[' and '\\' among them, stand for themselves, so a name that holds them is safe to use
// in a pattern. With `ignoreCase`, ASCII letters match either case; the bytes of other
// UTF-8 characters must be the same.
bool MatchesWildcard(std::string_view pattern, std::string_view name, bool ignoreCase);

}  // namespace kernel
