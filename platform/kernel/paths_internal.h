// Helpers on path names shared by the kernel's calls.
#pragma once

#include <string>

namespace kernel {

// The folder that holds the last component of `path`: "." for a bare name, "/" for a
// name directly under the root. Trailing slashes do not count as components.
std::string ParentFolder(const char* path);

}  // namespace kernel
