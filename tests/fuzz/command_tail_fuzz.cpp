// The command tail and TargetPath against a model of their rules, as the
// integrator's guide states them ("The hand-over", step 2,
// and "Limits"): the whole rest of the line after the program's own name,
// quoted or not, and the spaces after it, is the path, taken verbatim; an
// unclosed quote makes the whole line the path; only a space ends an
// unquoted name; a path of 1 to 255 bytes is a target, stored byte for
// byte, and a longer one none at all.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "target_path.h"

namespace {

// The offset of the tail in line, by the rule above.
size_t ModelTail(const std::string& line)
{
    size_t at = 0;
    if (!line.empty() && line[0] == '"') {
        const size_t close = line.find('"', 1);
        if (close == std::string::npos)
            return 0;
        at = close + 1;
    } else {
        while (at < line.size() && line[at] != ' ')
            ++at;
    }
    while (at < line.size() && line[at] == ' ')
        ++at;
    return at;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A command line ends at its first NUL.
    std::string line(reinterpret_cast<const char*>(data), size);
    line = line.substr(0, line.find('\0'));
    std::string buffer = line;
    char* tail = FindCommandTail(buffer.data());
    const size_t expected = ModelTail(line);
    if (tail != buffer.data() + expected)
        std::abort();
    std::wstring wide(line.begin(), line.end());
    if (FindCommandTail(wide.data()) != wide.data() + expected)
        std::abort();

    const std::string path = line.substr(expected);
    const bool isTarget = !path.empty() && path.size() <= 255;
    if (FitsTargetPath(tail) != isTarget)
        std::abort();
    std::memset(TargetPath, 'x', sizeof TargetPath);
    if (isTarget) {
        StoreTarget(tail);
        if (path != TargetPath)
            std::abort();
    }
    return 0;
}
