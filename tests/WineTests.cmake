# Windows tests run under Wine, in a prefix and an Xvfb display of this build
# folder's own. A setup test starts both before the first Wine test and a
# cleanup test ends them after the last, so no Wine process outlives the run.
set(WINE_SESSION ${PROJECT_SOURCE_DIR}/tools/wine-session)
set(WINE_STATE ${CMAKE_BINARY_DIR}/wine)
set(CMAKE_CROSSCOMPILING_EMULATOR ${WINE_SESSION} run ${WINE_STATE})

add_test(NAME wine_start COMMAND ${WINE_SESSION} start ${WINE_STATE})
add_test(NAME wine_stop COMMAND ${WINE_SESSION} stop ${WINE_STATE})
set_tests_properties(wine_start PROPERTIES FIXTURES_SETUP wine)
set_tests_properties(wine_stop PROPERTIES FIXTURES_CLEANUP wine)

# The same suites in a 64-bit prefix, where remover.exe runs under WOW64 as
# on most users' Windows: the file system redirects its System32.
set(WINE64_STATE ${CMAKE_BINARY_DIR}/wine64)
add_test(NAME wine64_start COMMAND ${CMAKE_COMMAND} -E env WINEARCH=win64 ${WINE_SESSION} start ${WINE64_STATE})
add_test(NAME wine64_stop COMMAND ${CMAKE_COMMAND} -E env WINEARCH=win64 ${WINE_SESSION} stop ${WINE64_STATE})
set_tests_properties(wine64_start PROPERTIES FIXTURES_SETUP wine64)
set_tests_properties(wine64_stop PROPERTIES FIXTURES_CLEANUP wine64)
