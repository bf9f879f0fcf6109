# Windows tests run under Wine, each suite in one of the prefixes of this
# build folder's own, each with its own Xvfb display: code page 1252 (the
# default), code page 932, and a 64-bit prefix, where remover.exe runs under
# WOW64 as on most users' Windows and the file system redirects its System32,
# made here; and the two of the reboot test (tests/reboot), 32- and 64-bit,
# which restarts its prefix's server and so needs one of its own.
# Each prefix has a setup test that starts it before its first suite and a
# cleanup test that ends it after its last, so no Wine process outlives the
# run, and a lock that its window-making suites take: they look for
# remover.exe's windows, which every program of the prefix shares, but
# prefixes see nothing of each other's, so suites in different prefixes run
# side by side.
set(WINE_SESSION ${PROJECT_SOURCE_DIR}/tools/wine-session)

# add_wine_prefix(NAME [ENVIRONMENT VAR=VALUE...]): the prefix under
# build/windows/NAME, its fixture NAME (tests NAME_start and NAME_stop),
# WINE_RUN_NAME, the command that runs a program in it, and WINE_CAPTURE_NAME,
# the same with its output gathered and printed once it ends (for cmd,
# whose console host may outlive it and hold a pipe open).
function(add_wine_prefix name)
    cmake_parse_arguments(PARSE_ARGV 1 PREFIX "" "" "ENVIRONMENT")
    set(state ${CMAKE_BINARY_DIR}/${name})
    set(session ${CMAKE_COMMAND} -E env ${PREFIX_ENVIRONMENT} ${WINE_SESSION})
    add_test(NAME ${name}_start COMMAND ${session} start ${state})
    add_test(NAME ${name}_stop COMMAND ${session} stop ${state})
    set_tests_properties(${name}_start PROPERTIES FIXTURES_SETUP ${name} COST 1000)
    set_tests_properties(${name}_stop PROPERTIES FIXTURES_CLEANUP ${name})
    set(WINE_RUN_${name} ${session} run ${state} PARENT_SCOPE)
    set(WINE_CAPTURE_${name} ${session} capture ${state} PARENT_SCOPE)
endfunction()

add_wine_prefix(wine ENVIRONMENT LC_ALL=C.UTF-8)
add_wine_prefix(wine932 ENVIRONMENT LC_ALL=ja_JP.UTF-8)
add_wine_prefix(wine64 ENVIRONMENT WINEARCH=win64 LC_ALL=C.UTF-8)
# Tests that run a Windows program without naming a prefix take the default one.
set(CMAKE_CROSSCOMPILING_EMULATOR ${WINE_RUN_wine})
