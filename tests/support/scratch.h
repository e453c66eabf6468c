// Scratch folders for tests and benchmarks: a new folder under the temporary folder, removed
// with everything in it when its owner goes, so that parallel test processes never share files
// and nothing is left behind.
#pragma once

#include <string>

namespace support {

class ScratchFolder {
public:
    // Makes the folder, named after the prefix; Ok() says whether that worked.
    explicit ScratchFolder(const std::string& prefix = "zanso");
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    bool Ok() const { return !path_.empty(); }
    // The folder, without a trailing slash.
    const std::string& Path() const { return path_; }
    // A path inside the folder.
    std::string Path(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// A scratch folder of this process, made on first use and removed when the process exits.
const ScratchFolder& ProcessScratch();

// Writes the bytes to the file, replacing it; false when that failed.
bool PutFile(const std::string& path, const std::string& content);
// The whole content of the file; empty when it cannot be read.
std::string GetFile(const std::string& path);

}  // namespace support
