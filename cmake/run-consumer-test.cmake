# Script of the package test (cmake -P), registered by consumer-test.cmake.
# Every step must succeed; the consumer must have found the package in the
# fresh prefix and nowhere else.
foreach(variable IN ITEMS BUILD_DIR CONFIG WORK_DIR CONSUMER_SOURCE_DIR GENERATOR CXX_COMPILER)
    if(NOT DEFINED ${variable} OR "${${variable}}" STREQUAL "")
        message(FATAL_ERROR "run-consumer-test.cmake needs -D ${variable}=...")
    endif()
endforeach()

set(prefix ${WORK_DIR}/prefix)
set(consumer_build ${WORK_DIR}/build)
file(REMOVE_RECURSE ${WORK_DIR})

function(run_step description)
    message(STATUS "${description}")
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${description} failed (${result})")
    endif()
endfunction()

run_step("Installing into ${prefix}"
    ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix} --config ${CONFIG})

run_step("Configuring the consumer"
    ${CMAKE_COMMAND} -S ${CONSUMER_SOURCE_DIR} -B ${consumer_build} -G ${GENERATOR}
    -D CMAKE_BUILD_TYPE=${CONFIG}
    -D CMAKE_CXX_COMPILER=${CXX_COMPILER}
    "-D CMAKE_CXX_FLAGS=${CXX_FLAGS}"
    "-D CMAKE_EXE_LINKER_FLAGS=${EXE_LINKER_FLAGS}"
    -D CMAKE_PREFIX_PATH=${prefix}
    -D CMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
    -D CMAKE_FIND_USE_SYSTEM_PACKAGE_REGISTRY=OFF)

file(STRINGS ${consumer_build}/CMakeCache.txt package_dir REGEX "^aircraft_lqr_DIR:")
string(REGEX REPLACE "^[^=]*=" "" package_dir "${package_dir}")
cmake_path(IS_PREFIX prefix "${package_dir}" NORMALIZE found_in_prefix)
if(NOT found_in_prefix)
    message(FATAL_ERROR "The consumer found aircraft_lqr in '${package_dir}', not in ${prefix}")
endif()

run_step("Building the consumer" ${CMAKE_COMMAND} --build ${consumer_build} --config ${CONFIG})
run_step("Running the consumer" ${consumer_build}/consumer)
