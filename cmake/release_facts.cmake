# remover_release_facts(SOURCE_DIR): what a release of SOURCE_DIR is dated
# and built from. Sets in the caller's scope:
#   REMOVER_EPOCH       the time that every entry of the zip, and a signature, carries
#   REMOVER_EPOCH_FROM  where that time came from, for the build output
#   REMOVER_COMMIT      the commit, or "unknown"
#   REMOVER_CHECKOUT    TRUE when SOURCE_DIR is a git checkout of its own
#   REMOVER_DIRTY       TRUE when tracked files differ from that commit
# The time is SOURCE_DATE_EPOCH when the builder sets it; else that of the
# last commit of this very tree; else the one that git archive wrote into
# cmake/source-date; else packaging stops and says how to set it.
function(remover_release_facts source_dir)
    set(time "")
    set(commit "")
    set(dirty FALSE)
    set(checkout FALSE)
    set(from "")
    # Only a repository whose top level is this tree, whoever owns it: not
    # one that a source tarball was unpacked in.
    set(git git -c safe.directory=* -C ${source_dir})
    execute_process(COMMAND ${git} rev-parse --show-toplevel RESULT_VARIABLE no_git
        OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(no_git EQUAL 0)
        file(REAL_PATH "${top}" top)
        file(REAL_PATH "${source_dir}" source)
    endif()
    if(no_git EQUAL 0 AND top STREQUAL source)
        set(checkout TRUE)
        execute_process(COMMAND ${git} log -1 --format=%ct\ %H
            OUTPUT_VARIABLE last OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
        execute_process(COMMAND ${git} status --porcelain --untracked-files=no
            OUTPUT_VARIABLE changes ERROR_QUIET)
        if(last MATCHES "^([0-9]+) ([0-9a-f]+)$")
            set(time ${CMAKE_MATCH_1})
            set(commit ${CMAKE_MATCH_2})
            set(from "the last commit")
        endif()
        if(changes)
            set(dirty TRUE)
        endif()
    endif()
    if(NOT commit AND EXISTS ${source_dir}/cmake/source-date)
        file(READ ${source_dir}/cmake/source-date recorded)
        if(recorded MATCHES "^([0-9]+) ([0-9a-f]+)")
            set(time ${CMAKE_MATCH_1})
            set(commit ${CMAKE_MATCH_2})
            set(from "the time git archive recorded in cmake/source-date")
        endif()
    endif()
    if(DEFINED ENV{SOURCE_DATE_EPOCH})
        set(time $ENV{SOURCE_DATE_EPOCH})
        set(from "SOURCE_DATE_EPOCH")
    endif()
    if(NOT time MATCHES "^[0-9]+$")
        message(FATAL_ERROR "remover: cannot tell what time to give the release: ${source_dir} is "
            "neither a git checkout of its own nor made by git archive. Set SOURCE_DATE_EPOCH to "
            "the seconds since 1970 that the release should carry, for example that of its commit.")
    endif()
    if(NOT commit)
        set(commit unknown)
    endif()
    set(REMOVER_EPOCH ${time} PARENT_SCOPE)
    set(REMOVER_EPOCH_FROM "${from}" PARENT_SCOPE)
    set(REMOVER_COMMIT ${commit} PARENT_SCOPE)
    set(REMOVER_CHECKOUT ${checkout} PARENT_SCOPE)
    set(REMOVER_DIRTY ${dirty} PARENT_SCOPE)
endfunction()
