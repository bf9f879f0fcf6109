# Signs a build with a throw-away code-signing certificate, as an installer
# author would with their own: configured with REMOVER_SIGN_CERT and
# REMOVER_SIGN_KEY, the build signs a copy of remover.exe beside the image.
# Checks that osslsigncode accepts the signatures of the exe and the NSIS
# plug-ins, made with SHA-256, that the image check still accepts the exe,
# that the package and its checksums hold the signed images;
# that signing again with the same RSA key gives the same bytes, and that a
# certificate renewed at the same path for the same key is signed with anew. Leaves the
# signed exe beside this build's as remover_signed.exe for the e2e run.
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DVERSION=... -DOSSLSIGNCODE=... -P check_signing.cmake
include(${CMAKE_CURRENT_LIST_DIR}/release_helpers.cmake)
set(scratch ${BUILD_DIR}/signing)
file(REMOVE_RECURSE ${scratch})
file(MAKE_DIRECTORY ${scratch})

# make_certificate([RENEWED]): a new key and certificate, or, RENEWED, a new
# certificate for the same key, as a renewal gives.
function(make_certificate)
    set(key -newkey rsa:2048 -nodes -keyout ${scratch}/key.pem)
    if(ARGN STREQUAL "RENEWED")
        set(key -key ${scratch}/key.pem)
    endif()
    run("making the certificate" openssl req -x509 ${key} -days 2
        -subj "/CN=remover test signing" -addext extendedKeyUsage=codeSigning -out ${scratch}/cert.pem)
endfunction()

make_certificate()
set(signing -DREMOVER_SIGN_CERT=${scratch}/cert.pem -DREMOVER_SIGN_KEY=${scratch}/key.pem)
build_release(${scratch}/build OPTIONS ${signing})

set(signed ${scratch}/build/signed/remover.exe)
set(plugins ${RELEASE_PLUGINS})
foreach(image IN ITEMS remover.exe ${plugins})
    run("osslsigncode verify ${image}" ${OSSLSIGNCODE} verify -CAfile ${scratch}/cert.pem
        -in ${scratch}/build/signed/${image})
    # SHA-1 signatures are refused by today's Windows and attack-surface rules.
    if(NOT OUTPUT MATCHES "Message digest algorithm *: SHA256")
        message(FATAL_ERROR "the signature's digest of ${image} is not SHA-256:\n${OUTPUT}")
    endif()
endforeach()
run("check-image" ${SOURCE_DIR}/tools/check-image ${signed} ${VERSION})
if(NOT OUTPUT MATCHES "and a signature of [1-9][0-9]*")
    message(FATAL_ERROR "check-image found no signature: ${OUTPUT}")
endif()
foreach(plugin IN LISTS plugins)
    get_filename_component(target ${plugin} DIRECTORY)
    get_filename_component(target ${target} NAME)
    run("check-plugin" ${SOURCE_DIR}/tools/check-plugin ${scratch}/build/signed/${plugin} ${target})
    if(NOT OUTPUT MATCHES "and a signature of [1-9][0-9]*")
        message(FATAL_ERROR "check-plugin found no signature: ${OUTPUT}")
    endif()
endforeach()

set(package ${scratch}/build/package)
set(zip remover-${VERSION}-win32.zip)
unpack_zip(${package}/${zip} ${scratch}/contents)
set(packaged ${scratch}/contents/remover-${VERSION}-win32)
set(signed_pairs "${packaged}/remover.exe|${signed}")
foreach(plugin IN LISTS plugins)
    list(APPEND signed_pairs "${packaged}/${plugin}|${scratch}/build/signed/${plugin}")
endforeach()
same_files("the packaged images" ${signed_pairs})
unpack_zip(${package}/${zip} ${scratch}/vouched)
file(COPY ${package}/${zip} ${package}/SHA256SUMS DESTINATION ${scratch}/vouched)
run("sha256sum -c" ${CMAKE_COMMAND} -E chdir ${scratch}/vouched sha256sum -c --strict SHA256SUMS)

# The same key and the same sources: the same signed bytes.
build_release(${scratch}/again OPTIONS ${signing})
set(again_pairs)
foreach(image IN ITEMS remover.exe ${plugins})
    list(APPEND again_pairs "${scratch}/build/signed/${image}|${scratch}/again/signed/${image}")
endforeach()
same_files("signed twice with the same key" ${again_pairs})

# A certificate renewed at the same path, for the same key: the next build
# signs with it.
file(COPY_FILE ${signed} ${scratch}/first-signature.exe)
make_certificate(RENEWED)
run("building after the renewal" ${CMAKE_COMMAND} --build ${scratch}/build)
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${signed} ${scratch}/first-signature.exe
    RESULT_VARIABLE renewed)
if(NOT renewed)
    message(FATAL_ERROR "the build did not sign again with the renewed certificate")
endif()
run("osslsigncode verify after the renewal" ${OSSLSIGNCODE} verify -CAfile ${scratch}/cert.pem -in ${signed})

file(COPY_FILE ${signed} ${BUILD_DIR}/remover_signed.exe)
message(STATUS "signed, verified, packaged, signed again alike and renewed: ${signed}")
