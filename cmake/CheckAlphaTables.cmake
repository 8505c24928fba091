# Runs scripts/gen_alpha_tables.py on a copy of itself, so the source tree is
# left alone, and fails when the committed ustring/alpha_tables.cpp differs
# from what it writes.
#
#   cmake -DSOURCE_DIR=<repository> -DWORK_DIR=<scratch folder> -P CheckAlphaTables.cmake
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/scripts ${WORK_DIR}/ustring)
file(COPY ${SOURCE_DIR}/scripts/gen_alpha_tables.py DESTINATION ${WORK_DIR}/scripts)

execute_process(COMMAND python3 ${WORK_DIR}/scripts/gen_alpha_tables.py RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "scripts/gen_alpha_tables.py failed: ${status}")
endif()

set(committed ${SOURCE_DIR}/ustring/alpha_tables.cpp)
set(generated ${WORK_DIR}/ustring/alpha_tables.cpp)
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${committed} ${generated} RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
  execute_process(COMMAND diff -u ${committed} ${generated})
  message(FATAL_ERROR "ustring/alpha_tables.cpp is not what scripts/gen_alpha_tables.py writes now; "
                      "run: python3 scripts/gen_alpha_tables.py")
endif()
message(STATUS "ustring/alpha_tables.cpp is current")
