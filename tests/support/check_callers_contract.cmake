# The C recipe ships on its own, and remover.nsh runs it as a plug-in: it
# carries its own copies of remover.exe's window class and retry period, as
# it cannot include the program's contract, and each must be the
# contract's. Its bound on the wait for the window is its own, and the
# header and the guide must give that figure.
#   cmake -DCONTRACT=... -DRECIPE=... -DRECIPE_HEADER=... -DHEADER=... -DGUIDE=... -P check_callers_contract.cmake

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

value(${RECIPE_HEADER} "^#define HAND_OVER_MS ([0-9]+)$" bound)
math(EXPR seconds "${bound} / 1000")
foreach(file IN ITEMS ${HEADER} ${GUIDE})
    file(READ ${file} text)
    string(REGEX REPLACE "[ \n;]+" " " text "${text}")
    if(NOT text MATCHES " at most ${seconds} s for the window")
        message(FATAL_ERROR "${file} does not say that the wait for the window is at most ${seconds} s")
    endif()
endforeach()
message(STATUS "the recipe names the class \"${class}\" and the period ${period} ms; "
    "the header and the guide give its bound of ${seconds} s")
