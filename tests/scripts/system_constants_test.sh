#!/usr/bin/env bash
# Every constant of the layer's public headers that the program names has the value the
# system's own headers give it: the values are printed by a program built against the layer's
# headers, then checked, one static_assert each, by compiling against MinGW-w64's.
#   system_constants_test.sh SOURCE_DIR HOST_CXX MINGW_CXX WORK_DIR
set -euo pipefail
src=$1
host=$2
mingw=$3
work=$4
mkdir -p "$work"
layer=("$src"/platform/include/*.h "$src"/platform/include/win/*.h)
program=()
for folder in app document tools view palette; do
  program+=("$src/$folder"/*.cpp "$src/$folder"/*.h)
done

# Object-like macros with a value, and the identifiers that the program's files name.
defined=$(grep -hE '^#define [A-Za-z_][A-Za-z0-9_]*[[:space:]]+[^[:space:]]' "${layer[@]}" | awk '{print $2}' | sort -u)
used=$(cat "${program[@]}" | grep -oE '\b[A-Za-z_][A-Za-z0-9_]*\b' | sort -u)
names=$(comm -12 <(echo "$defined") <(echo "$used"))
if [ -z "$names" ]; then
  echo "system_constants_test: no constants of the layer found in the program" >&2
  exit 1
fi

{
  echo '#include <windows.h>'
  echo '#include <commctrl.h>'
  echo '#include <commdlg.h>'
  echo '#include <shellapi.h>'
  echo '#include <cstdio>'
  echo '#include <type_traits>'
  echo 'template <class T> void Print(const char* name, T value) {'
  echo '    if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) {'
  echo '        std::printf("static_assert((long long)(%s) == %lldLL, \"%s\");\n", name, (long long)value, name);'
  echo '    }'
  echo '}'
  echo 'int main() {'
  for name in $names; do
    echo "    Print(\"$name\", $name);"
  done
  echo '}'
} >"$work/print_constants.cpp"
"$host" -std=c++20 -I "$src/platform/include" -o "$work/print_constants" "$work/print_constants.cpp"

{
  echo '#include <windows.h>'
  echo '#include <commctrl.h>'
  echo '#include <commdlg.h>'
  echo '#include <shellapi.h>'
  "$work/print_constants"
} >"$work/system_constants.cpp"
count=$(grep -c static_assert "$work/system_constants.cpp")
"$mingw" -std=c++20 -fsyntax-only "$work/system_constants.cpp"
echo "system_constants_test: $count constants of the layer that the program names have the system's values"
