// SplitPath and HasFolderPart against a model of the folder rule, as the
// integrator's guide states it ("What remover.exe does": only the folder
// that holds the file, and names in any script): the drive is a letter
// and a colon; the folder runs to the last backslash or slash that is a
// character of its own, never the second byte of a double-byte character;
// the extension starts at the name's last dot. Run once with no lead bytes
// and once with code page 932's (REMOVER_FAKE_CODE_PAGE=932).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "path_split.h"
#include "platform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string path(reinterpret_cast<const char*>(data), size);
    path = path.substr(0, path.find('\0'));

    // The model: the offsets at which each character starts.
    size_t dirStart = 0;
    if (path.size() >= 2 && path[1] == ':' && (((path[0] | 0x20) >= 'a' && (path[0] | 0x20) <= 'z')))
        dirStart = 2;
    size_t nameStart = dirStart;
    size_t dot = std::string::npos;
    for (size_t at = dirStart; at < path.size();) {
        const char c = path[at];
        if (c == '\\' || c == '/') {
            nameStart = at + 1;
            dot = std::string::npos;
        } else if (c == '.') {
            dot = at;
        }
        at += IsDBCSLeadByte(static_cast<BYTE>(c)) && at + 1 < path.size() ? 2 : 1;
    }
    const size_t extStart = dot != std::string::npos ? dot : path.size();

    std::string drive(path.size() + 1, '\0'), dir = drive, name = drive, ext = drive;
    SplitPath(path.c_str(), drive.data(), dir.data(), name.data(), ext.data());
    if (drive.c_str() != path.substr(0, dirStart) || dir.c_str() != path.substr(dirStart, nameStart - dirStart) ||
        name.c_str() != path.substr(nameStart, extStart - nameStart) || ext.c_str() != path.substr(extStart))
        std::abort();
    if (HasFolderPart(path.c_str()) != (nameStart > 0))
        std::abort();
    return 0;
}
