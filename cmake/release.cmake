# The release of remover.exe: signed, with its NSIS plug-ins, when a
# certificate and key are given, and packaged with cpack (cmake --workflow
# --preset release): remover-<version>-win32.zip with the exe, the NSIS
# header and its plug-ins in NSIS's folder layout (Plugins/<target>/), the
# CPack module, the C recipe, the integrator's guide as README.md,
# BUILD-INFO.txt and the licence, and SHA256SUMS beside it.

# Takes the builder's uid and gid out of the zip (finish_package.cmake).
find_program(PERL perl REQUIRED)
set(CPACK_REMOVER_PERL ${PERL})
set(REMOVER_SIGN_CERT "" CACHE STRING "Certificate to sign remover.exe with: a PEM file, or what osslsigncode -certs takes")
set(REMOVER_SIGN_KEY "" CACHE STRING "Its private key: a PEM file, or a PKCS#11 key URI with the engine and module in REMOVER_SIGN_OPTIONS")
set(REMOVER_SIGN_OPTIONS "" CACHE STRING "Further options of osslsigncode sign, as a ;-list (-ts;<url>, -readpass;<file>, -pkcs11module;<module>, ...)")

# Each image the zip holds: where the build makes it, and its path in the zip.
set(REMOVER_IMAGES "$<TARGET_FILE:remover>|remover.exe")
foreach(target IN LISTS REMOVER_PLUGIN_TARGETS)
    list(APPEND REMOVER_IMAGES "${CMAKE_BINARY_DIR}/Plugins/${target}/${REMOVER_PLUGIN_NAME}|Plugins/${target}/${REMOVER_PLUGIN_NAME}")
endforeach()
if(REMOVER_SIGN_CERT AND REMOVER_SIGN_KEY)
    # The signed copies are made below signed/, in the zip's layout, and the
    # images stay as linked: the reproducibility check compares unsigned
    # images. They are made again when an image, the certificate or the key
    # file changes.
    find_program(OSSLSIGNCODE osslsigncode REQUIRED)
    set(REMOVER_SIGNED ${CMAKE_BINARY_DIR}/signed)
    set(signing_inputs ${PROJECT_SOURCE_DIR}/cmake/sign.cmake)
    foreach(file IN ITEMS ${REMOVER_SIGN_CERT} ${REMOVER_SIGN_KEY})
        if(EXISTS ${file})
            list(APPEND signing_inputs ${file})
        endif()
    endforeach()
    set(signed_images)
    foreach(image IN LISTS REMOVER_IMAGES)
        string(REPLACE "|" ";" image "${image}")
        list(GET image 0 built)
        list(GET image 1 packaged)
        add_custom_command(OUTPUT ${REMOVER_SIGNED}/${packaged}
            COMMAND ${CMAKE_COMMAND} -DOSSLSIGNCODE=${OSSLSIGNCODE} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
                    -DCERT=${REMOVER_SIGN_CERT} -DKEY=${REMOVER_SIGN_KEY} "-DOPTIONS=${REMOVER_SIGN_OPTIONS}"
                    -DIN=${built} -DOUT=${REMOVER_SIGNED}/${packaged} -P ${PROJECT_SOURCE_DIR}/cmake/sign.cmake
            DEPENDS ${built} ${signing_inputs}
            COMMENT "Signing ${packaged}"
            VERBATIM)
        list(APPEND signed_images ${REMOVER_SIGNED}/${packaged})
    endforeach()
    add_custom_target(remover_signed ALL DEPENDS ${signed_images})
    add_dependencies(remover_signed remover remover_plugins)
    install(PROGRAMS ${REMOVER_SIGNED}/remover.exe DESTINATION . COMPONENT remover.exe)
    set(shipped_plugins ${REMOVER_SIGNED}/Plugins)
elseif(REMOVER_SIGN_CERT OR REMOVER_SIGN_KEY)
    message(FATAL_ERROR "signing needs both REMOVER_SIGN_CERT and REMOVER_SIGN_KEY")
else()
    install(TARGETS remover RUNTIME DESTINATION . COMPONENT remover.exe)
    set(shipped_plugins ${CMAKE_BINARY_DIR}/Plugins)
endif()
set(REMOVER_PLUGIN_FILES)
foreach(target IN LISTS REMOVER_PLUGIN_TARGETS)
    install(FILES ${shipped_plugins}/${target}/${REMOVER_PLUGIN_NAME} DESTINATION Plugins/${target}
            COMPONENT plugin-${target})
    list(APPEND REMOVER_PLUGIN_FILES Plugins/${target}/${REMOVER_PLUGIN_NAME})
endforeach()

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
install(FILES ${PROJECT_SOURCE_DIR}/callers/nsis/remover.nsh DESTINATION . COMPONENT remover.nsh)
install(FILES ${PROJECT_SOURCE_DIR}/callers/nsis/remover.cmake DESTINATION . COMPONENT remover.cmake)
# The C recipe: the function, its header, and an uninstaller that uses it.
set(REMOVER_RECIPE_FILES delete_after_exit.h delete_after_exit.c uninstall_example.c)
foreach(file IN LISTS REMOVER_RECIPE_FILES)
    install(FILES ${PROJECT_SOURCE_DIR}/callers/recipe/${file} DESTINATION . COMPONENT ${file})
endforeach()
# What installer authors copy out of the zip into their own trees, each of
# which SHA256SUMS vouches for beside the zip.
set(REMOVER_VOUCHED_FILES remover.exe remover.nsh ${REMOVER_PLUGIN_FILES} remover.cmake ${REMOVER_RECIPE_FILES})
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
set(CPACK_COMPONENTS_ALL remover.exe remover.nsh)
foreach(target IN LISTS REMOVER_PLUGIN_TARGETS)
    list(APPEND CPACK_COMPONENTS_ALL plugin-${target})
endforeach()
list(APPEND CPACK_COMPONENTS_ALL remover.cmake ${REMOVER_RECIPE_FILES} README.md BUILD-INFO.txt LICENSE)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(REMOVER_SOURCE_DIR ${PROJECT_SOURCE_DIR})
configure_file(${PROJECT_SOURCE_DIR}/cmake/package_config.cmake.in
    ${CMAKE_BINARY_DIR}/package_config.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/package_config.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/finish_package.cmake)
include(CPack)
