# The release of remover.exe: signed when a certificate and key are given,
# and packaged with cpack (cmake --workflow --preset release):
# remover-<version>-win32.zip with the exe, the NSIS header, the CPack
# module, the C recipe, the integrator's guide as README.md, BUILD-INFO.txt
# and the licence, and SHA256SUMS beside it.

# Takes the builder's uid and gid out of the zip (finish_package.cmake).
find_program(PERL perl REQUIRED)
set(CPACK_REMOVER_PERL ${PERL})
set(REMOVER_SIGN_CERT "" CACHE STRING "Certificate to sign remover.exe with: a PEM file, or what osslsigncode -certs takes")
set(REMOVER_SIGN_KEY "" CACHE STRING "Its private key: a PEM file, or a PKCS#11 key URI with the engine and module in REMOVER_SIGN_OPTIONS")
set(REMOVER_SIGN_OPTIONS "" CACHE STRING "Further options of osslsigncode sign, as a ;-list (-ts;<url>, -readpass;<file>, -pkcs11module;<module>, ...)")

if(REMOVER_SIGN_CERT AND REMOVER_SIGN_KEY)
    # The signed copy is made beside the image, which stays as linked: the
    # reproducibility check compares unsigned images. It is made again when
    # the image, the certificate or the key file changes.
    find_program(OSSLSIGNCODE osslsigncode REQUIRED)
    set(REMOVER_SIGNED ${CMAKE_BINARY_DIR}/signed/remover.exe)
    set(signing_inputs remover ${PROJECT_SOURCE_DIR}/cmake/sign.cmake)
    foreach(file IN ITEMS ${REMOVER_SIGN_CERT} ${REMOVER_SIGN_KEY})
        if(EXISTS ${file})
            list(APPEND signing_inputs ${file})
        endif()
    endforeach()
    add_custom_command(OUTPUT ${REMOVER_SIGNED}
        COMMAND ${CMAKE_COMMAND} -DOSSLSIGNCODE=${OSSLSIGNCODE} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
                -DCERT=${REMOVER_SIGN_CERT} -DKEY=${REMOVER_SIGN_KEY} "-DOPTIONS=${REMOVER_SIGN_OPTIONS}"
                -DIN=$<TARGET_FILE:remover> -DOUT=${REMOVER_SIGNED} -P ${PROJECT_SOURCE_DIR}/cmake/sign.cmake
        DEPENDS ${signing_inputs}
        COMMENT "Signing remover.exe"
        VERBATIM)
    add_custom_target(remover_signed ALL DEPENDS ${REMOVER_SIGNED})
    install(PROGRAMS ${REMOVER_SIGNED} DESTINATION . COMPONENT remover.exe)
elseif(REMOVER_SIGN_CERT OR REMOVER_SIGN_KEY)
    message(FATAL_ERROR "signing needs both REMOVER_SIGN_CERT and REMOVER_SIGN_KEY")
else()
    install(TARGETS remover RUNTIME DESTINATION . COMPONENT remover.exe)
endif()

# What the release was built with, for BUILD-INFO.txt.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} --version OUTPUT_VARIABLE REMOVER_COMPILER_VERSION)
execute_process(COMMAND ${CMAKE_LINKER} --version OUTPUT_VARIABLE REMOVER_BINUTILS_VERSION)
execute_process(COMMAND ${CMAKE_COMMAND} -E echo __MINGW64_VERSION_STR
    COMMAND ${CMAKE_CXX_COMPILER} -include _mingw_mac.h -E -P -
    OUTPUT_VARIABLE REMOVER_MINGW_VERSION)
foreach(version REMOVER_COMPILER_VERSION REMOVER_BINUTILS_VERSION REMOVER_MINGW_VERSION)
    string(REGEX REPLACE "\n.*" "" ${version} "${${version}}")
endforeach()
string(REGEX REPLACE "[\" ]" "" REMOVER_MINGW_VERSION "${REMOVER_MINGW_VERSION}")
set(REMOVER_BUILD_INFO ${CMAKE_BINARY_DIR}/BUILD-INFO.txt)

# Each packaged file is a component of its own, so that the entries come in
# a fixed order, not the file system's; package_config.cmake fixes their
# times and writes BUILD-INFO.txt before cpack installs it.
install(FILES ${PROJECT_SOURCE_DIR}/nsis/remover.nsh DESTINATION . COMPONENT remover.nsh)
install(FILES ${PROJECT_SOURCE_DIR}/nsis/remover.cmake DESTINATION . COMPONENT remover.cmake)
# The C recipe: the function, its header, and an uninstaller that uses it.
set(REMOVER_RECIPE_FILES delete_after_exit.h delete_after_exit.c uninstall_example.c)
foreach(file IN LISTS REMOVER_RECIPE_FILES)
    install(FILES ${PROJECT_SOURCE_DIR}/examples/${file} DESTINATION . COMPONENT ${file})
endforeach()
# What installer authors copy out of the zip into their own trees, each of
# which SHA256SUMS vouches for beside the zip.
set(REMOVER_VOUCHED_FILES remover.exe remover.nsh remover.cmake ${REMOVER_RECIPE_FILES})
set(CPACK_REMOVER_VOUCHED_FILES ${REMOVER_VOUCHED_FILES})
# The integrator's guide, which speaks only of what the zip holds.
install(FILES ${PROJECT_SOURCE_DIR}/docs/integrating.md DESTINATION . RENAME README.md COMPONENT README.md)
install(FILES ${REMOVER_BUILD_INFO} DESTINATION . COMPONENT BUILD-INFO.txt OPTIONAL)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . COMPONENT LICENSE)
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME remover)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME remover-${PROJECT_VERSION}-win32)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_COMPONENTS_ALL ${REMOVER_VOUCHED_FILES} README.md BUILD-INFO.txt LICENSE)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(REMOVER_SOURCE_DIR ${PROJECT_SOURCE_DIR})
configure_file(${PROJECT_SOURCE_DIR}/cmake/package_config.cmake.in
    ${CMAKE_BINARY_DIR}/package_config.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/package_config.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/finish_package.cmake)
include(CPack)
