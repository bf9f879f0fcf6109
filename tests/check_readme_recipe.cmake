# The README quotes the C recipe whole; this keeps the quote and the file
# that the suite builds the same.
#   cmake -DSOURCE_DIR=... -P check_readme_recipe.cmake
file(READ ${SOURCE_DIR}/README.md readme)
file(READ ${SOURCE_DIR}/examples/delete_after_exit.c recipe)
set(marker "<!-- examples/delete_after_exit.c -->\n```c\n")
string(FIND "${readme}" "${marker}" start)
if(start EQUAL -1)
    message(FATAL_ERROR "README.md does not quote examples/delete_after_exit.c")
endif()
string(LENGTH "${marker}" length)
math(EXPR start "${start} + ${length}")
string(SUBSTRING "${readme}" ${start} -1 rest)
string(FIND "${rest}" "```" end)
string(SUBSTRING "${rest}" 0 ${end} quoted)
if(NOT quoted STREQUAL recipe)
    message(FATAL_ERROR "README.md's quote of examples/delete_after_exit.c differs from the file")
endif()
message(STATUS "README.md quotes examples/delete_after_exit.c as it is")
