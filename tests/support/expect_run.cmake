# expect_run(NAME TOOL RESULT OUTPUT SHOULD_SUCCEED [TEXT...]): stops the
# script unless TOOL's run for NAME, which gave RESULT and OUTPUT,
# succeeded or failed as SHOULD_SUCCEED says, with every TEXT in OUTPUT.
function(expect_run name tool result output should_succeed)
    if(should_succeed AND NOT result EQUAL 0)
        message(FATAL_ERROR "${name}: ${tool} fails, and should not:\n${output}")
    elseif(NOT should_succeed AND result EQUAL 0)
        message(FATAL_ERROR "${name}: ${tool} succeeds, and should not")
    endif()
    foreach(text IN LISTS ARGN)
        string(FIND "${output}" "${text}" found)
        if(found EQUAL -1)
            message(FATAL_ERROR "${name}: ${tool} does not say \"${text}\":\n${output}")
        endif()
    endforeach()
    message(STATUS "${name}: as expected")
endfunction()
