#!/usr/bin/env bash
# Fails when a file of the program's folders (app, document, tools, view, palette) includes
# anything but the layer's public headers, the C and C++ standard headers and the program's
# own headers. With file arguments it checks those files instead, as if they were the
# program's.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$top"

folders=(app document tools view palette)
if [ $# -gt 0 ]; then
    files=("$@")
else
    mapfile -t files < <(git ls-files -- "${folders[@]/%//*.cpp}" "${folders[@]/%//*.h}")
fi

layer="windows.h commctrl.h commdlg.h shellapi.h"
c_std="assert.h complex.h ctype.h errno.h fenv.h float.h inttypes.h iso646.h limits.h locale.h
math.h setjmp.h signal.h stdalign.h stdarg.h stdatomic.h stdbool.h stddef.h stdint.h stdio.h
stdlib.h stdnoreturn.h string.h tgmath.h threads.h time.h uchar.h wchar.h wctype.h"
cxx_std="algorithm any array atomic barrier bit bitset cassert ccomplex cctype cerrno cfenv
cfloat charconv chrono cinttypes ciso646 climits clocale cmath codecvt compare complex concepts
condition_variable coroutine csetjmp csignal cstdarg cstdbool cstddef cstdint cstdio cstdlib
cstring ctgmath ctime cuchar cwchar cwctype deque exception execution expected filesystem
format forward_list fstream functional future initializer_list iomanip ios iosfwd iostream
istream iterator latch limits list locale map memory memory_resource mutex new numbers numeric
optional ostream queue random ranges ratio regex scoped_allocator semaphore set shared_mutex
source_location span sstream stack stdexcept stop_token streambuf string string_view
syncstream system_error thread tuple type_traits typeindex typeinfo unordered_map
unordered_set utility valarray variant vector version"
# The compiler's own vector instructions, for fast paths that keep a portable one beside them.
intrinsics="xmmintrin.h emmintrin.h pmmintrin.h tmmintrin.h smmintrin.h nmmintrin.h immintrin.h"
declare -A allowed
for h in $layer $c_std $cxx_std $intrinsics; do
    allowed[$h]=1
done

any_include_re='^[[:space:]]*#[[:space:]]*include'
include_re='^[[:space:]]*#[[:space:]]*include[[:space:]]*([<"])([^>"]*)[>"]'
status=0
for file in "${files[@]}"; do
    line_no=0
    while IFS= read -r line; do
        line_no=$((line_no + 1))
        [[ $line =~ $any_include_re ]] || continue
        kind=
        name=${line#*include}
        if [[ $line =~ $include_re ]]; then
            kind=${BASH_REMATCH[1]}
            name=${BASH_REMATCH[2]}
        fi
        ok=0
        if [ "$kind" = "<" ]; then
            [ -n "${allowed[$name]:-}" ] && ok=1
        elif [ "$kind" = '"' ]; then
            # The program's own headers, named from the top of the tree, and the resource ids.
            # A path that climbs out of its folder is refused even when it would land there.
            folder=${name%%/*}
            if [[ $name != *..* && $name == */* ]] &&
                { [[ " ${folders[*]} " == *" $folder "* ]] || [ "$name" = "resources/resource.h" ]; }; then
                ok=1
            fi
        fi
        if [ $ok -eq 0 ]; then
            close=${kind/</>}
            echo "$file:$line_no: includes $kind$name$close; program code sees the layer only through <windows.h> and its siblings" >&2
            status=1
        fi
    done <"$file"
done
exit $status
