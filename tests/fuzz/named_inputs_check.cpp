// Replays each named input of the removal attempt (tests/fuzz/named) once
// and checks that it still reaches what its name says: each was found by
// planting a fault that only it, of the checked-in inputs, may catch, so a
// change to the script's layout or to the simulated Windows that re-maps
// it shows here, not as a fault that the replay silently stops catching.
// Every file there must have its expectation here, and every expectation
// its file.
//   named_inputs_check FOLDER

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "simulated_platform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

struct Expectation {
    const char* name;
    bool (*reaches)(const Reached& reached);
};

const Expectation EXPECTATIONS[] = {
    {"ntfs-record-reused-high-word", [](const Reached& r) { return r.recordReusedUnderTheIndex; }},
    {"read-only-running-exe-attribute-right-denied", [](const Reached& r) { return r.runningExeWaitedFor; }},
    {"name-kept-by-a-holder-sharing-deletion", [](const Reached& r) { return r.nameKeptAfterDeletion; }},
    {"disposition-ex-refused-1",
     [](const Reached& r) { return r.dispositionExRefusal == ERROR_INVALID_FUNCTION; }},
    {"disposition-ex-refused-50", [](const Reached& r) { return r.dispositionExRefusal == ERROR_NOT_SUPPORTED; }},
    {"identity-hiccup", [](const Reached& r) { return r.identityHiccup; }},
    {"file-id-lost-after-start", [](const Reached& r) { return r.deletedAfterFileIdLost; }},
    {"rewritten-with-the-same-bytes-and-time", [](const Reached& r) { return r.rewrittenAlike; }},
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: named_inputs_check FOLDER\n");
        return 2;
    }
    int failures = 0;
    for (const Expectation& expectation : EXPECTATIONS) {
        std::ifstream file(std::string(argv[1]) + "/" + expectation.name, std::ios::binary);
        if (!file) {
            std::fprintf(stderr, "%s: no such input\n", expectation.name);
            ++failures;
            continue;
        }
        const std::vector<uint8_t> input((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        LLVMFuzzerTestOneInput(input.data(), input.size());
        const bool reached = expectation.reaches(LastWorld().reached);
        std::printf("%s: %s\n", expectation.name, reached ? "reached" : "NOT reached");
        failures += reached ? 0 : 1;
    }
    for (const auto& entry : std::filesystem::directory_iterator(argv[1])) {
        const std::string name = entry.path().filename().string();
        bool expected = false;
        for (const Expectation& expectation : EXPECTATIONS)
            expected |= name == expectation.name;
        if (!expected) {
            std::fprintf(stderr, "%s: no expectation for it\n", name.c_str());
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
