# The Windows test package: every program, DLL and document at the top of
# the build (the test programs and what they find beside themselves), the
# plug-ins below Plugins, and run-tests.cmd; nothing that needs Linux.
#   cmake -DFROM=<build> -DTO=<package> -DRUN_TESTS=<run-tests.cmd> -P make_package.cmake
file(REMOVE_RECURSE ${TO})
file(MAKE_DIRECTORY ${TO})
file(GLOB files ${FROM}/*.exe ${FROM}/*.dll ${FROM}/*.md)
file(COPY ${files} ${RUN_TESTS} DESTINATION ${TO})
file(COPY ${FROM}/Plugins DESTINATION ${TO})
