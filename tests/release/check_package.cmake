# Builds the release package into a scratch folder and checks that the zip
# holds exactly the exe that was built, the NSIS header and the plug-ins
# built for it, the CPack module,
# the C recipe, the integrator's guide, BUILD-INFO.txt and the licence; that
# SHA256SUMS vouches for the zip and the files taken out of it; and that the
# header finds the exe beside it.
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DVERSION=... -P check_package.cmake
include(${CMAKE_CURRENT_LIST_DIR}/release_helpers.cmake)
set(scratch ${BUILD_DIR}/package-check)
package_this_build(${scratch})

set(zip ${scratch}/remover-${VERSION}-win32.zip)
if(NOT EXISTS ${zip})
    message(FATAL_ERROR "no ${zip}")
endif()
unpack_zip(${zip} ${scratch}/contents)
file(GLOB_RECURSE contents RELATIVE ${scratch}/contents ${scratch}/contents/*)
list(SORT contents)
set(expected)
set(plugins ${RELEASE_PLUGINS})
foreach(name BUILD-INFO.txt LICENSE ${plugins} README.md delete_after_exit.c delete_after_exit.h remover.cmake
             remover.exe remover.nsh uninstall_example.c)
    list(APPEND expected remover-${VERSION}-win32/${name})
endforeach()
list(SORT expected)
if(NOT contents STREQUAL expected)
    message(FATAL_ERROR "package holds: ${contents}")
endif()

set(packaged ${scratch}/contents/remover-${VERSION}-win32)
set(plugin_pairs)
foreach(plugin IN LISTS plugins)
    list(APPEND plugin_pairs "${BUILD_DIR}/${plugin}|${packaged}/${plugin}")
endforeach()
same_files("the packaged files and their sources"
    "${BUILD_DIR}/remover.exe|${packaged}/remover.exe" ${plugin_pairs}
    "${SOURCE_DIR}/callers/nsis/remover.nsh|${packaged}/remover.nsh"
    "${SOURCE_DIR}/callers/nsis/remover.cmake|${packaged}/remover.cmake"
    "${SOURCE_DIR}/callers/recipe/delete_after_exit.c|${packaged}/delete_after_exit.c"
    "${SOURCE_DIR}/callers/recipe/delete_after_exit.h|${packaged}/delete_after_exit.h"
    "${SOURCE_DIR}/callers/recipe/uninstall_example.c|${packaged}/uninstall_example.c"
    "${SOURCE_DIR}/docs/integrating.md|${packaged}/README.md"
    "${SOURCE_DIR}/LICENSE|${packaged}/LICENSE")

# SHA256SUMS vouches for the zip and for every file that installer authors
# copy out of it, as the zip unpacks beside it.
set(copied remover.exe remover.nsh ${plugins} remover.cmake delete_after_exit.h delete_after_exit.c
    uninstall_example.c)
set(vouched "remover-${VERSION}-win32.zip: OK\n")
foreach(name IN LISTS copied)
    string(APPEND vouched "remover-${VERSION}-win32/${name}: OK\n")
endforeach()
unpack_zip(${zip} ${scratch}/vouched)
file(COPY ${zip} ${scratch}/SHA256SUMS DESTINATION ${scratch}/vouched)
execute_process(COMMAND sha256sum -c --strict SHA256SUMS WORKING_DIRECTORY ${scratch}/vouched
    RESULT_VARIABLE result OUTPUT_VARIABLE checked ERROR_VARIABLE checked)
if(NOT result EQUAL 0 OR NOT checked STREQUAL vouched)
    message(FATAL_ERROR "SHA256SUMS does not vouch for the zip and its files: ${checked}")
endif()

# BUILD-INFO.txt names the version, the commit and what built it.
file(READ ${packaged}/BUILD-INFO.txt info)
# Each entry, whoever built it, is owned by uid 0 and gid 0, and carries
# the release's time.
string(REGEX MATCH "source date epoch: ([0-9]+)" epoch "${info}")
run("the zip's entries" perl ${CMAKE_CURRENT_LIST_DIR}/check_zip_entries.pl ${zip} ${CMAKE_MATCH_1})
foreach(line "remover ${VERSION}\ncommit: " "\nsource date epoch: " "\ncompiler: " "\nbinutils: GNU ld"
             "\nmingw-w64 headers: " "\ncmake: ${CMAKE_VERSION}")
    string(FIND "${info}" "${line}" found)
    if(found EQUAL -1)
        message(FATAL_ERROR "BUILD-INFO.txt lacks \"${line}\":\n${info}")
    endif()
endforeach()
# An installer script that includes the packaged header, with no REMOVER_EXE
# of its own, compiles for each target: the header takes the remover.exe
# and the plug-ins beside it.
foreach(directive IN ITEMS "Unicode true" "Unicode false" "Target amd64-unicode")
    file(WRITE ${scratch}/uses-header.nsi "${directive}
!include \"remover.nsh\"
OutFile \"uses-header.exe\"
RequestExecutionLevel user
Section
    WriteUninstaller \"$EXEDIR\\uninstall.exe\"
SectionEnd
Section \"Uninstall\"
    \${RemoverDeleteAfterExit} \"$EXEPATH\"
SectionEnd
")
    execute_process(COMMAND ${MAKENSIS} -V2 "-X!addincludedir ${packaged}" uses-header.nsi
        WORKING_DIRECTORY ${scratch} RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "an installer using the packaged remover.nsh does not compile (${directive}): ${result}")
    endif()
endforeach()
message(STATUS "${zip}: ${contents}; the packaged remover.nsh compiles with its own remover.exe")

# The builder's SOURCE_DATE_EPOCH is the release's time: the zip's entries
# and BUILD-INFO.txt carry it.
set(epoch 1700000000)
package_this_build(${scratch}/epoch SOURCE_DATE_EPOCH=${epoch})
run("the zip's entries under SOURCE_DATE_EPOCH" perl ${CMAKE_CURRENT_LIST_DIR}/check_zip_entries.pl
    ${scratch}/epoch/remover-${VERSION}-win32.zip ${epoch})
unpack_zip(${scratch}/epoch/remover-${VERSION}-win32.zip ${scratch}/epoch/contents)
file(READ ${scratch}/epoch/contents/remover-${VERSION}-win32/BUILD-INFO.txt info)
if(NOT info MATCHES "\nsource date epoch: ${epoch}\n")
    message(FATAL_ERROR "BUILD-INFO.txt does not carry SOURCE_DATE_EPOCH ${epoch}:\n${info}")
endif()

# A checkout with uncommitted changes: BUILD-INFO.txt and the build say so.
execute_process(COMMAND git -c safe.directory=* -C ${SOURCE_DIR} rev-parse --show-toplevel
    OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE no_checkout ERROR_QUIET)
if(no_checkout OR NOT top STREQUAL SOURCE_DIR)
    message(STATUS "no build with uncommitted changes: ${SOURCE_DIR} is no git checkout")
else()
    file(REMOVE_RECURSE ${scratch}/changed)
    run("cloning" git -c safe.directory=* clone -q ${SOURCE_DIR} ${scratch}/changed/source)
    file(APPEND ${scratch}/changed/source/README.md "An uncommitted line.\n")
    build_release(${scratch}/changed/build SOURCE ${scratch}/changed/source)
    if(NOT OUTPUT MATCHES "uncommitted changes")
        message(FATAL_ERROR "the build of a tree with uncommitted changes does not say so:\n${OUTPUT}")
    endif()
    unpack_zip(${scratch}/changed/build/package/remover-${VERSION}-win32.zip ${scratch}/changed/contents)
    file(READ ${scratch}/changed/contents/remover-${VERSION}-win32/BUILD-INFO.txt info)
    if(NOT info MATCHES "commit: [0-9a-f]+, with uncommitted changes")
        message(FATAL_ERROR "BUILD-INFO.txt of a tree with uncommitted changes does not say so:\n${info}")
    endif()
    message(STATUS "a tree with uncommitted changes says so in its build and in BUILD-INFO.txt")

    # A last commit authored long before it was committed (a rebase or a
    # cherry-pick makes one), with an untracked file beside it: the release
    # is dated by the commit, as every rebuild of that commit is, and an
    # untracked file is no uncommitted change.
    set(authored 1600000000)
    set(committed 1650000000)
    file(REMOVE_RECURSE ${scratch}/dated)
    run("cloning" git -c safe.directory=* clone -q ${SOURCE_DIR} ${scratch}/dated/source)
    run("a commit authored earlier" ${CMAKE_COMMAND} -E env "GIT_AUTHOR_DATE=@${authored} +0000"
        "GIT_COMMITTER_DATE=@${committed} +0000" git -C ${scratch}/dated/source -c user.name=remover
        -c user.email=remover@invalid commit -q --allow-empty -m "A commit authored earlier")
    file(WRITE ${scratch}/dated/source/untracked.txt "Not part of the release.\n")
    build_release(${scratch}/dated/build SOURCE ${scratch}/dated/source)
    set(datedZip ${scratch}/dated/build/package/remover-${VERSION}-win32.zip)
    run("the zip's entries at the commit's time" perl ${CMAKE_CURRENT_LIST_DIR}/check_zip_entries.pl
        ${datedZip} ${committed})
    unpack_zip(${datedZip} ${scratch}/dated/contents)
    file(READ ${scratch}/dated/contents/remover-${VERSION}-win32/BUILD-INFO.txt info)
    if(NOT info MATCHES "\nsource date epoch: ${committed}\n" OR info MATCHES "uncommitted")
        message(FATAL_ERROR "BUILD-INFO.txt of a commit made at ${committed}, authored at ${authored}, "
            "with an untracked file, is not dated by the commit or counts the file as a change:\n${info}")
    endif()
    message(STATUS "a commit authored earlier dates the release by its commit; an untracked file is no change")
endif()
