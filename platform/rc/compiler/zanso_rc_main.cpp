// zanso_rc: compiles the program's resource script into a C++ source file.
//
//   zanso_rc SCRIPT.rc -o OUTPUT.cpp
//
// Faults are printed as "file:line: error: message" and end the run with status 1, so the
// build stops at the line to fix.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "platform/rc/compiler/rc_compiler_internal.h"

namespace fs = std::filesystem;

namespace {

int Usage()
{
    std::fprintf(stderr, "usage: zanso_rc SCRIPT.rc -o OUTPUT.cpp\n");
    return 2;
}

// Writes beside the target and renames, so an interrupted build never leaves half a file
// that a later build would take for up to date.
bool WriteFileAtomically(const fs::path& target, const std::string& text)
{
    fs::path temp = target;
    temp += ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) {
            return false;
        }
        out << text;
        out.close();
        if (!out) {
            return false;
        }
    }
    std::error_code ec;
    fs::rename(temp, target, ec);
    if (ec) {
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string script;
    std::string output;
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        if (arg == "-o" && i + 1 < argc) {
            output = argv[++i];
        } else if (!arg.empty() && arg[0] != '-' && script.empty()) {
            script = arg;
        } else {
            return Usage();
        }
    }
    if (script.empty() || output.empty()) {
        return Usage();
    }
    try {
        rc::compiler::Script compiled = rc::compiler::CompileFile(script);
        if (!WriteFileAtomically(output, rc::compiler::EmitTables(compiled))) {
            std::fprintf(stderr, "%s: error: cannot write the output\n", output.c_str());
            return 1;
        }
    } catch (const rc::compiler::CompileError& e) {
        std::fprintf(stderr, "%s:%d: error: %s\n", e.file().c_str(), e.line(), e.message().c_str());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: error: %s\n", script.c_str(), e.what());
        return 1;
    }
    return 0;
}
