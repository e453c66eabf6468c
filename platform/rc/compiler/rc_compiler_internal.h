// The build-time resource compiler: reads the resource script subset the program uses and
// turns it into the tables of rc_tables_internal.h. Only the compiler tool and its tests include this.
#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rc/rc_tables_internal.h"

namespace rc::compiler {

// A fault in the script. what() reads "file:line: message", the form build tools print.
class CompileError : public std::runtime_error {
public:
    CompileError(const std::string& file, int line, const std::string& message);
    const std::string& file() const { return file_; }
    int line() const { return line_; }
    const std::string& message() const { return message_; }

private:
    std::string file_;
    int line_;
    std::string message_;
};

struct MenuItemDef {
    int depth = 0;
    bool popup = false;
    bool separator = false;
    uint32_t flags = 0;
    uint16_t id = 0;
    std::string text;
};

struct MenuDef {
    uint16_t id = 0;
    std::vector<MenuItemDef> items;
};

struct AcceleratorDef {
    uint8_t fVirt = 0;
    uint16_t key = 0;
    uint16_t cmd = 0;
};

struct AcceleratorTableDef {
    uint16_t id = 0;
    std::vector<AcceleratorDef> entries;
};

struct DialogItemDef {
    std::string className;
    std::string text;
    int id = 0;
    uint32_t style = 0;
    uint32_t exStyle = 0;
    int x = 0, y = 0, cx = 0, cy = 0;
};

struct DialogDef {
    uint16_t id = 0;
    uint32_t style = 0;
    uint32_t exStyle = 0;
    int x = 0, y = 0, cx = 0, cy = 0;
    std::string caption;
    std::string fontName;
    int pointSize = 0;
    std::vector<DialogItemDef> items;
};

struct BlobDef {
    BlobType type = BlobType::Bitmap;
    uint16_t id = 0;
    std::filesystem::path path;
    std::vector<unsigned char> data;
};

struct Script {
    std::vector<MenuDef> menus;
    std::vector<AcceleratorTableDef> accelerators;
    std::vector<DialogDef> dialogs;
    std::vector<BlobDef> blobs;
    // Every file read while compiling, the script first, for build dependencies.
    std::vector<std::filesystem::path> inputs;
};

// Compiles a script file. Quoted includes are found relative to the file that names them,
// picture files relative to the script's folder. Throws CompileError.
Script CompileFile(const std::filesystem::path& path);

// Compiles script text as if it were the file `name` in the folder `baseDir`.
Script CompileText(std::string_view text, const std::string& name, const std::filesystem::path& baseDir);

// The C++ source that defines rc::ProgramTables() with the script's tables and pictures.
std::string EmitTables(const Script& script);

}  // namespace rc::compiler
