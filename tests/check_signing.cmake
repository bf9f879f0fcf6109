# Signs a build with a throw-away code-signing certificate, as an installer
# author would with their own: configured with REMOVER_SIGN_CERT and
# REMOVER_SIGN_KEY, the build signs remover.exe as it links it. Checks that
# osslsigncode accepts the signature, that the image check still accepts the
# exe, that the package and its checksums hold the signed exe, and leaves
# the signed exe beside this build's as remover_signed.exe for the e2e run.
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DVERSION=... -DOSSLSIGNCODE=... -P check_signing.cmake
include(${CMAKE_CURRENT_LIST_DIR}/release_build.cmake)
set(scratch ${BUILD_DIR}/signing)
file(REMOVE_RECURSE ${scratch})
file(MAKE_DIRECTORY ${scratch})

function(run what)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${what} failed (${result}):\n${output}")
    endif()
    set(output "${output}" PARENT_SCOPE)
endfunction()

run("making the certificate" openssl req -x509 -newkey rsa:2048 -nodes -days 2
    -subj "/CN=remover test signing" -addext extendedKeyUsage=codeSigning
    -keyout ${scratch}/key.pem -out ${scratch}/cert.pem)
build_release(${scratch}/build
    OPTIONS -DREMOVER_SIGN_CERT=${scratch}/cert.pem -DREMOVER_SIGN_KEY=${scratch}/key.pem)

set(signed ${scratch}/build/remover.exe)
run("osslsigncode verify" ${OSSLSIGNCODE} verify -CAfile ${scratch}/cert.pem -in ${signed})
run("check-image" ${SOURCE_DIR}/tools/check-image ${signed} ${VERSION})
if(NOT output MATCHES "and a signature of [1-9][0-9]*")
    message(FATAL_ERROR "check-image found no signature: ${output}")
endif()

set(package ${scratch}/build/package)
set(zip remover-${VERSION}-win32.zip)
run("sha256sum -c" ${CMAKE_COMMAND} -E chdir ${package} sha256sum -c SHA256SUMS)
file(ARCHIVE_EXTRACT INPUT ${package}/${zip} DESTINATION ${scratch}/contents)
run("comparing the packaged exe" ${CMAKE_COMMAND} -E compare_files
    ${scratch}/contents/remover-${VERSION}-win32/remover.exe ${signed})

file(COPY_FILE ${signed} ${BUILD_DIR}/remover_signed.exe)
message(STATUS "signed, verified and packaged: ${signed}")
