# Run by cpack after it packs, while the packages are still in its staging
# folder (their names are the same where they end up): the zip's entries
# lose the builder's uid and gid, and SHA256SUMS, in the format that
# sha256sum -c reads, lists the zip and the files that installer authors
# copy out of it into their own trees (REMOVER_VOUCHED_FILES), by their
# paths where the zip unpacks beside it: sha256sum -c checks all there.
set(sums "")
foreach(package IN LISTS CPACK_PACKAGE_FILES)
    execute_process(COMMAND ${CPACK_REMOVER_PERL} ${CMAKE_CURRENT_LIST_DIR}/zero_zip_owners.pl ${package}
        RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "zero_zip_owners.pl failed on ${package}")
    endif()
    file(SHA256 ${package} hash)
    get_filename_component(name ${package} NAME)
    string(APPEND sums "${hash}  ${name}\n")
    get_filename_component(folder ${package} NAME_WLE)
    set(contents ${CPACK_TOPLEVEL_DIRECTORY}/checksummed)
    file(REMOVE_RECURSE ${contents})
    file(ARCHIVE_EXTRACT INPUT ${package} DESTINATION ${contents})
    foreach(file IN LISTS CPACK_REMOVER_VOUCHED_FILES)
        file(SHA256 ${contents}/${folder}/${file} hash)
        string(APPEND sums "${hash}  ${folder}/${file}\n")
    endforeach()
    file(REMOVE_RECURSE ${contents})
endforeach()
file(WRITE ${CPACK_PACKAGE_DIRECTORY}/SHA256SUMS "${sums}")
