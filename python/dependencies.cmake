# Whether the Python module aircraft_lqr is built (python/, docs/python.md),
# included by the top CMakeLists.txt:
#
#   AIRCRAFT_LQR_BUILD_PYTHON = AUTO (default)  built when a Python 3 with its
#                                               headers and numpy and pybind11
#                                               are found, and the build is not
#                                               sanitized
#                             = ON              built, or the configure fails
#                             = OFF             not built
#
# Sets aircraft_lqr_build_python, and finds the packages python/ uses:
# Python (Interpreter, Development.Module, NumPy) and pybind11. Debian:
# python3-dev python3-numpy pybind11-dev python3-pybind11.
set(AIRCRAFT_LQR_BUILD_PYTHON AUTO CACHE STRING
    "Build the Python module aircraft_lqr: AUTO (when pybind11 and numpy are found), ON or OFF")
set_property(CACHE AIRCRAFT_LQR_BUILD_PYTHON PROPERTY STRINGS AUTO ON OFF)

set(aircraft_lqr_build_python OFF)
if(AIRCRAFT_LQR_BUILD_PYTHON STREQUAL "OFF")
    return()
endif()

# An interpreter sanitized code can be loaded into runs with the sanitizer's
# run-time library preloaded; a plain python3 refuses the module.
if(AIRCRAFT_LQR_BUILD_PYTHON STREQUAL "AUTO" AND "${CMAKE_CXX_FLAGS}" MATCHES "-fsanitize")
    message(STATUS "The Python module is not built in a sanitized build")
    return()
endif()

# Debian's numpy and pybind11 are the system interpreter's: it is preferred
# to another python3 earlier on the PATH (a pyenv or a virtual environment
# without numpy), unless Python_EXECUTABLE names one.
if(NOT Python_EXECUTABLE AND EXISTS /usr/bin/python3)
    execute_process(COMMAND /usr/bin/python3 -c "import numpy"
        RESULT_VARIABLE aircraft_lqr_numpy_missing OUTPUT_QUIET ERROR_QUIET)
    if(aircraft_lqr_numpy_missing EQUAL 0)
        set(Python_EXECUTABLE /usr/bin/python3 CACHE FILEPATH
            "The Python interpreter of the Python module and its tests")
    endif()
endif()
find_package(Python 3.8 QUIET COMPONENTS Interpreter Development.Module NumPy)
if(Python_FOUND)
    find_package(pybind11 2.6 CONFIG QUIET)
endif()

if(Python_FOUND AND pybind11_FOUND)
    set(aircraft_lqr_build_python ON)
elseif(AIRCRAFT_LQR_BUILD_PYTHON STREQUAL "ON")
    message(FATAL_ERROR "AIRCRAFT_LQR_BUILD_PYTHON is ON, but Python 3 with its headers and numpy "
        "or pybind11 was not found (Debian: python3-dev python3-numpy pybind11-dev)")
elseif(AIRCRAFT_LQR_BUILD_TESTS)
    # A missing suite is an error in CI (tests/CMakeLists.txt).
    aircraft_lqr_missing_reference_suite("No Python 3 with its headers and numpy, or no pybind11 "
        "(Debian: python3-dev python3-numpy pybind11-dev python3-pybind11): the Python module "
        "and its tests are not built")
endif()
