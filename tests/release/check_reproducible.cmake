# Builds the release package again from the same sources and checks that
# the unsigned exe and plug-ins, the zip and SHA256SUMS come out byte for byte the same as
# this build's: in another build folder (on tmpfs where /dev/shm is one) and
# time zone; by another user (a throw-away one, when this runs as root); and
# from a source tarball made by git archive (when the tree has no
# uncommitted changes, so that the tarball holds what this build was made of),
# unpacked inside another, unrelated repository.
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DVERSION=... -P check_reproducible.cmake
# The builds go to a folder of their own, which this script, run again as
# the check itself, leaves to its first run to remove in every outcome: a
# failed step stops a CMake script where it stands.
if(NOT DEFINED BASE)
    string(RANDOM LENGTH 8 suffix)
    set(base /dev/shm/remover-reproducible-${suffix})
    execute_process(COMMAND ${CMAKE_COMMAND} -E make_directory ${base} RESULT_VARIABLE no_tmpfs ERROR_QUIET)
    if(no_tmpfs)
        set(base ${BUILD_DIR}/reproducible/builds)
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${BUILD_DIR} -DSOURCE_DIR=${SOURCE_DIR}
                            -DVERSION=${VERSION} -DBASE=${base} -DSUFFIX=${suffix} -P ${CMAKE_CURRENT_LIST_FILE}
                    RESULT_VARIABLE failed)
    file(REMOVE_RECURSE ${base})
    if(failed)
        message(FATAL_ERROR "the reproducibility check failed; ${base} is removed")
    endif()
    return()
endif()

include(${CMAKE_CURRENT_LIST_DIR}/release_helpers.cmake)
set(scratch ${BUILD_DIR}/reproducible)
file(REMOVE_RECURSE ${scratch}/first)
package_this_build(${scratch}/first)
# A signed build is rebuilt with the same signing settings.
load_cache(${BUILD_DIR} READ_WITH_PREFIX BUILT_ REMOVER_SIGN_CERT REMOVER_SIGN_KEY REMOVER_SIGN_OPTIONS)
set(signing -DREMOVER_SIGN_CERT=${BUILT_REMOVER_SIGN_CERT} -DREMOVER_SIGN_KEY=${BUILT_REMOVER_SIGN_KEY}
    "-DREMOVER_SIGN_OPTIONS=${BUILT_REMOVER_SIGN_OPTIONS}")

set(base ${BASE})
set(suffix ${SUFFIX})
file(MAKE_DIRECTORY ${base})

# compare(FOLDER WHAT): FOLDER's release is this build's.
set(zip remover-${VERSION}-win32.zip)
function(compare folder what)
    set(plugins)
    foreach(plugin IN LISTS RELEASE_PLUGINS)
        list(APPEND plugins "${BUILD_DIR}/${plugin}|${folder}/${plugin}")
    endforeach()
    same_files("built again ${what}" "${BUILD_DIR}/remover.exe|${folder}/remover.exe" ${plugins}
        "${scratch}/first/${zip}|${folder}/package/${zip}"
        "${scratch}/first/SHA256SUMS|${folder}/package/SHA256SUMS")
    message(STATUS "built again ${what}: remover.exe, the plug-ins, ${zip} and SHA256SUMS are the same")
endfunction()

build_release(${base}/elsewhere ENVIRONMENT TZ=Asia/Tokyo OPTIONS ${signing})
compare(${base}/elsewhere "in ${base} under TZ=Asia/Tokyo")

execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
if(uid EQUAL 0)
    set(user remover-build-${suffix})
    run("making the user ${user}" useradd --system --no-create-home --shell /usr/sbin/nologin ${user})
    file(MAKE_DIRECTORY ${base}/other-user)
    execute_process(COMMAND chown ${user} ${base}/other-user)
    # root's checkout, as another user reads it: git calls it of dubious ownership.
    execute_process(COMMAND runuser -u ${user} -- test -r ${SOURCE_DIR}/CMakeLists.txt RESULT_VARIABLE unreadable)
    if(unreadable)
        message(STATUS "not built by another user: ${user} cannot read ${SOURCE_DIR}")
    else()
        build_release(${base}/other-user AS_USER ${user} OPTIONS ${signing} KEEP_GOING)
    endif()
    execute_process(COMMAND userdel ${user})
    if(RELEASE_ERROR)
        message(FATAL_ERROR "${RELEASE_ERROR}")
    endif()
    if(NOT unreadable)
        compare(${base}/other-user "by the user ${user}")
    endif()
else()
    message(STATUS "not built by another user: that needs root, to make a throw-away user")
endif()

include(${SOURCE_DIR}/cmake/release_facts.cmake)
remover_release_facts(${SOURCE_DIR})
if(NOT REMOVER_CHECKOUT)
    message(STATUS "not built from git archive: ${SOURCE_DIR} is no git checkout")
elseif(REMOVER_DIRTY)
    message(STATUS "not built from git archive: the tree has uncommitted changes")
else()
    # Unpacked inside another, unrelated repository, as a packager's own
    # tree may hold it: its commit is not this release's.
    file(MAKE_DIRECTORY ${base}/tarball/source)
    run("an unrelated repository" git init -q ${base}/tarball)
    run("a commit of its own" git -C ${base}/tarball -c user.name=remover -c user.email=remover@invalid
        commit -q --allow-empty -m "an unrelated commit")
    run("git archive" git -c safe.directory=* -C ${SOURCE_DIR} archive --format=tar
        --output=${base}/tarball/source.tar HEAD)
    run("unpacking the tarball" ${CMAKE_COMMAND} -E chdir ${base}/tarball/source
        ${CMAKE_COMMAND} -E tar xf ${base}/tarball/source.tar)
    build_release(${base}/tarball/build SOURCE ${base}/tarball/source OPTIONS ${signing})
    compare(${base}/tarball/build "from git archive")
endif()
