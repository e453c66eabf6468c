// The resource compiler's front end: preprocessing (#include, #define, #ifdef, #pragma
// code_page) and tokens with the file and line they came from.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace rc::compiler {

enum class TokenKind { Identifier, Number, String, Punct, End };

struct Token {
    TokenKind kind = TokenKind::End;
    std::string text;   // identifier name, punctuation, or the decoded UTF-8 string
    int64_t value = 0;  // numbers only
    std::string file;
    int line = 0;
};

struct Preprocessed {
    std::vector<Token> tokens;  // ends with one End token
    std::vector<std::filesystem::path> inputs;
};

// Reads the script and everything it includes, expands object-like macros and returns the
// token stream. `text` is the script's own content, named `name`, with `baseDir` as the
// folder that quoted includes are relative to.
Preprocessed Preprocess(std::string_view text, const std::string& name, const std::filesystem::path& baseDir);

// Reads a whole source or picture file; `from` and `line` name the statement that asked for it.
std::string ReadSourceFile(const std::filesystem::path& path, const std::string& from, int line);

// The constants that a real script takes from <windows.h>: window, dialog and control
// styles, menu flags, virtual keys, dialog result ids and language ids.
struct SystemConstant {
    const char* name;
    int64_t value;
};
const std::vector<SystemConstant>& SystemConstants();

}  // namespace rc::compiler
