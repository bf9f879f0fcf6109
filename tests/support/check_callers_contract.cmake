# The callers that ship on their own, remover.nsh and the C recipe, each
# carry remover.exe's window class, as they cannot include the program's
# contract: each copy must be the contract's.
#   cmake -DCONTRACT=... -DHEADER=... -DRECIPE=... -P check_callers_contract.cmake
file(STRINGS ${CONTRACT} line REGEX "^#define REMOVER_CLASS_NAME_TEXT ")
string(REGEX REPLACE "^#define REMOVER_CLASS_NAME_TEXT \"(.*)\"$" "\\1" class "${line}")
if(class STREQUAL "" OR class STREQUAL line)
    message(FATAL_ERROR "no REMOVER_CLASS_NAME_TEXT in ${CONTRACT}")
endif()
foreach(copy IN ITEMS "${HEADER}|!define REMOVER_NSH_CLASS \"${class}\"" "${RECIPE}|#define REMOVER_CLASS L\"${class}\"")
    string(REPLACE "|" ";" copy "${copy}")
    list(GET copy 0 file)
    list(GET copy 1 expected)
    file(STRINGS ${file} found REGEX "^(!define REMOVER_NSH_CLASS|#define REMOVER_CLASS) ")
    if(NOT found STREQUAL expected)
        message(FATAL_ERROR "${file} has '${found}', not '${expected}'")
    endif()
endforeach()
message(STATUS "remover.nsh and the recipe name the class \"${class}\"")
