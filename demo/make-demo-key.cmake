# cmake -P script: gives the demo family its own unlock key, once. A family keeps
# its key for good (the tool refuses to replace one), so a later build leaves it.
if(EXISTS "${ROOT}/${KEY_FILE}")
    return()
endif()
execute_process(COMMAND ${TOOL} --make-key ${ROOT} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cannot make the demo family's unlock key in ${ROOT}")
endif()
