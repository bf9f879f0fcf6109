# The C recipe ships on its own, and remover.nsh runs it as a plug-in: it
# carries its own copies of remover.exe's window class and retry period, as
# it cannot include the program's contract, and each must be the
# contract's. Its bound on the wait for the window is its own, and the
# header and the guide must give that figure. The guide's table of outcomes
# is where each outcome is named: every result of the recipe's header is a
# row's, and only those; the plug-in says only its words, and the header's
# comment each, and each result the plug-in tells as it is gets its row's
# words; MayDeleteAtReboot falls back on exactly the rows that say so.
# (The header's exit codes are checked by running them: uninstaller_test.)
#   cmake -DCONTRACT=... -DTARGET_PATH=... -DRECIPE=... -DRECIPE_HEADER=... -DPLUGIN=... -DHEADER=... -DGUIDE=...
#         -P check_callers_contract.cmake

cmake_policy(SET CMP0057 NEW) # if(... IN_LIST ...)

# value(FILE REGEX VARIABLE): the first group of REGEX on its line of FILE.
function(value file regex variable)
    file(STRINGS ${file} line REGEX "${regex}")
    string(REGEX REPLACE ".*${regex}.*" "\\1" found "${line}")
    if(line STREQUAL "" OR found STREQUAL line)
        message(FATAL_ERROR "no line matching '${regex}' in ${file}")
    endif()
    set(${variable} "${found}" PARENT_SCOPE)
endfunction()

value(${CONTRACT} "^#define REMOVER_CLASS_NAME_TEXT \"(.*)\"$" class)
value(${CONTRACT} "REMOVE_TIMER_MS = ([0-9]+)" period)
value(${RECIPE} "^#define REMOVER_CLASS L\"(.*)\"$" recipe_class)
value(${RECIPE} "^#define REMOVER_PERIOD_MS ([0-9]+)$" recipe_period)
if(NOT recipe_class STREQUAL class OR NOT recipe_period STREQUAL period)
    message(FATAL_ERROR "${RECIPE} has the class \"${recipe_class}\" and the period ${recipe_period}, "
        "not the contract's \"${class}\" and ${period}")
endif()

# The wait for a read-only file's first attempt is a period and more, and
# the header and the guide give its figure, as they give the bound below.
value(${RECIPE_HEADER} "^#define FIRST_ATTEMPT_MS ([0-9]+)$" first_attempt)
if(NOT first_attempt GREATER period)
    message(FATAL_ERROR "${RECIPE_HEADER}: FIRST_ATTEMPT_MS ${first_attempt} is no longer than a period, ${period} ms")
endif()

# remover.exe takes at most 255 bytes, its buffer's size less one: the
# recipe's bound is that buffer's size.
value(${TARGET_PATH} "TARGET_PATH_SIZE = ([0-9]+)" target_size)
value(${RECIPE} "^#define REMOVER_PATH_BYTES ([0-9]+)$" recipe_bytes)
if(NOT recipe_bytes EQUAL target_size)
    message(FATAL_ERROR "${RECIPE} takes paths of ${recipe_bytes} bytes with the terminator, "
        "remover.exe's TargetPath holds ${target_size}")
endif()

value(${RECIPE_HEADER} "^#define HAND_OVER_MS ([0-9]+)$" bound)
foreach(file IN ITEMS ${HEADER} ${GUIDE})
    file(READ ${file} text)
    string(REGEX REPLACE "[ \n;]+" " " text "${text}")
    if(NOT text MATCHES " ${first_attempt} ms ")
        message(FATAL_ERROR "${file} does not give the first attempt's wait, ${first_attempt} ms")
    endif()
    if(NOT text MATCHES " at most ([0-9]+) s for the window")
        message(FATAL_ERROR "${file} does not say how long the wait for the window is at most")
    endif()
    math(EXPR said "${CMAKE_MATCH_1} * 1000")
    if(NOT said EQUAL bound)
        message(FATAL_ERROR "${file} says the wait for the window is at most ${CMAKE_MATCH_1} s, "
            "not HAND_OVER_MS's ${bound} ms")
    endif()
endforeach()
# The table: the rows below its heading line, up to the first that is none.
file(STRINGS ${GUIDE} guide_lines)
set(in_table FALSE)
set(table_names)
set(table_words)
set(falling_back)
set(named_words) # "name=words" for each result and each of its row's words
foreach(line IN LISTS guide_lines)
    if(line MATCHES "^\\| outcome \\| `remover.nsh` \\| the recipe \\| falls back \\|")
        set(in_table TRUE)
        continue()
    endif()
    if(in_table AND NOT line MATCHES "^\\|")
        break()
    endif()
    if(NOT in_table OR line MATCHES "^\\|---")
        continue()
    endif()
    string(REPLACE ";" "," line "${line}")
    string(REPLACE " | " ";" cells "${line}")
    list(GET cells 1 words)
    list(GET cells 2 names)
    list(GET cells 3 falls_back)
    string(REGEX MATCHALL "\"[^\"]+\"" row_words "${words}")
    string(REGEX MATCHALL "REMOVER_[A-Z_]+" row_names "${names}")
    list(APPEND table_words ${row_words})
    foreach(name IN LISTS row_names)
        foreach(word IN LISTS row_words)
            list(APPEND named_words "${name}=${word}")
        endforeach()
    endforeach()
    list(APPEND table_names ${row_names})
    if(falls_back STREQUAL "yes")
        list(APPEND falling_back ${row_names})
    endif()
endforeach()
list(REMOVE_DUPLICATES table_words)
if(NOT table_names)
    message(FATAL_ERROR "${GUIDE} has no table of outcomes")
endif()

# The recipe's rows: ROW(name, value, falls back, "words", "line").
file(READ ${RECIPE_HEADER} recipe_header)
string(REGEX MATCHALL "ROW\\(REMOVER_[A-Z_]+, [0-9]+, (TRUE|FALSE), \"[^\"]*\"" rows "${recipe_header}")
set(results)
set(row_falling_back)
set(plugin_words)
foreach(row IN LISTS rows)
    string(REGEX MATCH "ROW\\((REMOVER_[A-Z_]+), [0-9]+, (TRUE|FALSE), (\"[^\"]*\")" row "${row}")
    list(APPEND results ${CMAKE_MATCH_1})
    if(CMAKE_MATCH_2 STREQUAL "TRUE")
        list(APPEND row_falling_back ${CMAKE_MATCH_1})
    endif()
    if(NOT CMAKE_MATCH_3 STREQUAL "\"\"")
        if(NOT "${CMAKE_MATCH_1}=${CMAKE_MATCH_3}" IN_LIST named_words)
            message(FATAL_ERROR "${RECIPE_HEADER} tells ${CMAKE_MATCH_1} as ${CMAKE_MATCH_3}, "
                "which is not its row's words")
        endif()
        list(APPEND plugin_words ${CMAKE_MATCH_3})
    endif()
endforeach()
foreach(name IN LISTS results table_names)
    if(NOT name IN_LIST results OR NOT name IN_LIST table_names)
        message(FATAL_ERROR "${name}: a result of ${RECIPE_HEADER} or a row of the guide's table, not both")
    endif()
endforeach()

# The plug-in's own words are the fall-back's outcomes.
file(READ ${PLUGIN} plugin)
string(REGEX MATCHALL "outcome = L\"[^\"]+\"" fall_back_words "${plugin}")
string(REGEX REPLACE "outcome = L" "" fall_back_words "${fall_back_words}")
list(APPEND plugin_words ${fall_back_words})
list(REMOVE_DUPLICATES plugin_words)
file(READ ${HEADER} header)
string(REGEX REPLACE "[\n;]+ *" " " header "${header}")
foreach(word IN LISTS table_words plugin_words)
    if(NOT word IN_LIST table_words OR NOT word IN_LIST plugin_words)
        message(FATAL_ERROR "${word}: an outcome of the plug-in or of the guide's table, not both")
    endif()
    string(FIND "${header}" "${word}" found)
    if(found EQUAL -1)
        message(FATAL_ERROR "${HEADER} does not name the outcome ${word}")
    endif()
endforeach()

list(SORT row_falling_back)
list(SORT falling_back)
if(NOT row_falling_back STREQUAL falling_back)
    message(FATAL_ERROR "MayDeleteAtReboot falls back on ${row_falling_back}, the guide's table on ${falling_back}")
endif()

message(STATUS "the recipe names the class \"${class}\" and the period ${period} ms; "
    "the header and the guide give its bound of ${bound} ms")
