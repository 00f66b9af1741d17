# Install rules: the header-only matrix library, the system, design, response
# and analysis libraries with their headers, and the aircraft_lqr program, with a CMake
# package so that another project can write
#
#   find_package(aircraft_lqr 2.0 REQUIRED)
#   target_link_libraries(app PRIVATE aircraft_lqr::matrix)
#
# The headers go to <prefix>/include/aircraft_lqr/{matrix,system,design,response,analysis}/,
# so they are included as "matrix/matrix.hpp" as in this tree, without taking
# the generic folder name matrix/ directly under <prefix>/include.

include(CMakePackageConfigHelpers)

set(AIRCRAFT_LQR_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/aircraft_lqr
    CACHE STRING "Where the aircraft_lqr CMake package files are installed")
mark_as_advanced(AIRCRAFT_LQR_INSTALL_CMAKEDIR)

# Installed library files carry the project's name: libdesign.a alone would
# be too generic a name for <prefix>/lib.
set_target_properties(system PROPERTIES OUTPUT_NAME aircraft_lqr_system)
set_target_properties(design PROPERTIES OUTPUT_NAME aircraft_lqr_design)
set_target_properties(response PROPERTIES OUTPUT_NAME aircraft_lqr_response)
set_target_properties(analysis PROPERTIES OUTPUT_NAME aircraft_lqr_analysis)

foreach(folder IN ITEMS matrix system design response analysis)
    install(DIRECTORY ${PROJECT_SOURCE_DIR}/${folder}
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/aircraft_lqr
        COMPONENT aircraft_lqr_development
        FILES_MATCHING PATTERN "*.hpp")
endforeach()

install(TARGETS matrix system design response analysis
    EXPORT aircraft_lqrTargets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT aircraft_lqr_development)

install(TARGETS aircraft_lqr
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT aircraft_lqr_runtime)

install(EXPORT aircraft_lqrTargets
    NAMESPACE aircraft_lqr::
    DESTINATION ${AIRCRAFT_LQR_INSTALL_CMAKEDIR}
    COMPONENT aircraft_lqr_development)

configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/aircraft_lqrConfig.cmake.in
    ${PROJECT_BINARY_DIR}/aircraft_lqrConfig.cmake
    INSTALL_DESTINATION ${AIRCRAFT_LQR_INSTALL_CMAKEDIR})

# The major version is the compatibility promise: the same major version keeps
# the matrix API and the exact results.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/aircraft_lqrConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)

install(FILES
    ${PROJECT_BINARY_DIR}/aircraft_lqrConfig.cmake
    ${PROJECT_BINARY_DIR}/aircraft_lqrConfigVersion.cmake
    DESTINATION ${AIRCRAFT_LQR_INSTALL_CMAKEDIR}
    COMPONENT aircraft_lqr_development)
