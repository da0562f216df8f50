#!/usr/bin/env bash
# Checks the include rules of the tree (docs/architecture.md):
#  - game code (src/ outside src/port/) includes only the C++ standard library and game
#    headers; tests and benchmarks add their frameworks, and only the port layer's tests,
#    the test harness, the end-to-end tests and the renderer benchmark reach system headers;
#  - a subsystem includes its own headers and those of lower subsystems only
#    (port < platform < world < match < front; the launcher sees port only), and the port
#    layer includes no game header;
#  - no include cycle between the subsystem folders of src/ (the service folders inside a
#    subsystem, such as platform/core and platform/shell, may use each other);
#  - a header named *Internal.h is included only by the files of its own folder (a stand-in
#    reaches another through that one's public header);
#  - no weak definition in src/;
#  - no using declaration or directive at file scope in a header.
# Every fault is printed as "file:line: what"; the exit status is 1 when there is one.
# Usage: tools/check-layers.sh [tree root] (default: this repository).
set -euo pipefail

root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
cd "$root"

files=$(find src tests bench -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.hpp' \) \
    2>/dev/null | LC_ALL=C sort || true)
if [ -z "$files" ]; then
    echo "check-layers: no sources under $root" >&2
    exit 1
fi

status=0

# Weak definitions let a static library link a stand-in in place of the real code.
if grep -nE '\[\[[[:space:]]*(gnu::)?weak[[:space:]]*\]\]|__attribute__[[:space:]]*\(\([[:space:]]*(__)?weak|#[[:space:]]*pragma[[:space:]]+weak' \
    $(echo "$files" | grep '^src/') /dev/null | sed -E 's/^([^:]+:[0-9]+):.*/\1: weak definition/'; then
    status=1
fi

# A using declaration or directive at file scope in a header reaches every includer.
headers=$(echo "$files" | grep '\.h$' || true)
if [ -n "$headers" ]; then
    usings=$(echo "$headers" | xargs awk '
        FNR == 1 { depth = 0 }
        /^[[:space:]]*namespace[^;]*\{/ { depth++ }
        /^[[:space:]]*\}[[:space:]]*\/\/[[:space:]]*namespace/ { if (depth > 0) depth-- }
        depth == 0 && /^using[[:space:]]+(namespace[[:space:]]+)?[A-Za-z0-9_:]+[[:space:]]*;/ {
            print FILENAME ":" FNR ": using at file scope in a header"
        }' || true)
    if [ -n "$usings" ]; then
        echo "$usings"
        status=1
    fi
fi

# One record per include line: file, line, kind (< or "), name.
includes=$(echo "$files" | xargs grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' /dev/null |
    sed -E 's/^([^:]+):([0-9]+):[[:space:]]*#[[:space:]]*include[[:space:]]*([<"])([^>"]*)[>"].*/\1 \2 \3 \4/' || true)

faults=$(echo "$includes" | awk '
BEGIN {
    split("algorithm any array atomic barrier bit bitset cassert cctype cerrno cfenv cfloat " \
          "charconv chrono cinttypes climits clocale cmath codecvt compare complex concepts " \
          "condition_variable coroutine csetjmp csignal cstdarg cstddef cstdint cstdio cstdlib " \
          "cstring ctime cuchar cwchar cwctype deque exception execution filesystem format " \
          "forward_list fstream functional future initializer_list iomanip ios iosfwd iostream " \
          "istream iterator latch limits list locale map memory memory_resource mutex new " \
          "numbers numeric optional ostream queue random ranges ratio regex scoped_allocator " \
          "semaphore set shared_mutex source_location span sstream stack stdexcept stop_token " \
          "streambuf string string_view syncstream system_error thread tuple type_traits " \
          "typeindex typeinfo unordered_map unordered_set utility valarray variant vector version",
          names, " ")
    for (i in names) standard[names[i]] = 1
    rank["port"] = 0; rank["platform"] = 1; rank["world"] = 2; rank["match"] = 3; rank["front"] = 4
    faults = 0
}
function layer(path,    parts) {
    split(path, parts, "/")
    if (parts[1] == "src") {
        if (parts[2] in rank || parts[2] == "netpatch") return parts[2]
        return "program"
    }
    return parts[1]
}
function fault(file, line, text) {
    printf "%s:%s: %s\n", file, line, text
    faults = 1
}
NF >= 4 {
    file = $1; line = $2; kind = $3; name = $4
    from = layer(file)
    if (kind == "<") {
        if (name in standard || from == "port") next
        if ((from == "tests" || from == "bench") && name ~ /^(gtest|gmock|benchmark)\//) next
        if (file ~ /^tests\/(port|support|e2e)\// || file ~ /^bench\/render\//) next
        fault(file, line, "system or library header <" name "> outside src/port (go through the port layer)")
        next
    }
    if (name ~ /Internal\.h$/) {
        owner = name; sub(/\/[^\/]*$/, "", owner)
        folder = file; sub(/\/[^\/]*$/, "", folder)
        if (folder != "src/" owner)
            fault(file, line, "the internal header \"" name "\" is included outside src/" owner \
                  " (go through its public header)")
    }
    split(name, parts, "/")
    to = parts[1]
    if (!(to in rank) && to != "netpatch") {
        if (from in rank || from == "netpatch")
            fault(file, line, "include \"" name "\" is not a path from src/")
        next
    }
    if (file ~ /^src\//) {
        a = "src/" from; b = "src/" to
        if (a != b && !((a, b) in edge)) { edge[a, b] = file ":" line; nodes[a] = 1; nodes[b] = 1 }
    }
    if (from == "port" && to != "port") {
        fault(file, line, "the port layer includes the game header \"" name "\"")
        next
    }
    if (from == "netpatch" && to != "port" && to != "netpatch") {
        fault(file, line, "the launcher includes \"" name "\" (it sees the port layer only)")
        next
    }
    if ((from in rank) && (to == "netpatch" || rank[to] > rank[from])) {
        fault(file, line, "the " from " layer includes \"" name "\" of the higher " to \
              " layer (declare it in a service header of " from ")")
        next
    }
}
END {
    for (k in edge) { split(k, ab, SUBSEP); reach[ab[1], ab[2]] = 1 }
    for (m in nodes) for (i in nodes) if ((i, m) in reach) for (j in nodes)
        if ((m, j) in reach) reach[i, j] = 1
    for (k in edge) {
        split(k, ab, SUBSEP)
        if ((ab[2], ab[1]) in reach)
            fault(edge[k], "", "include cycle between the subsystem folders " ab[1] " and " ab[2])
    }
    exit faults
}' | sed -E 's/^([^:]+:[0-9]+):: /\1: /' | LC_ALL=C sort -u || true)
if [ -n "$faults" ]; then
    echo "$faults"
    status=1
fi
exit "$status"
