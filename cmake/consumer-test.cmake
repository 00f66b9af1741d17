# The package test: installs this build into a prefix inside the build tree,
# then configures, builds and runs tests/consumer against that prefix alone,
# with this build's compiler, flags and generator (a sanitizer build's
# libraries need the consumer linked with the same sanitizers).
add_test(NAME package.consumer
    COMMAND ${CMAKE_COMMAND}
        -D BUILD_DIR=${PROJECT_BINARY_DIR}
        -D CONFIG=$<CONFIG>
        -D WORK_DIR=${PROJECT_BINARY_DIR}/consumer-test
        -D CONSUMER_SOURCE_DIR=${PROJECT_SOURCE_DIR}/tests/consumer
        -D GENERATOR=${CMAKE_GENERATOR}
        -D CXX_COMPILER=${CMAKE_CXX_COMPILER}
        -D CXX_FLAGS=${CMAKE_CXX_FLAGS}
        -D EXE_LINKER_FLAGS=${CMAKE_EXE_LINKER_FLAGS}
        -P ${CMAKE_CURRENT_LIST_DIR}/run-consumer-test.cmake)
set_tests_properties(package.consumer PROPERTIES TIMEOUT 300)
