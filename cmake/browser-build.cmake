# The build of the page in the browser (web/) with emscripten, included by
# the top CMakeLists.txt before the libraries.

# The errors of a design are exceptions, which emscripten catches only when
# asked to. Its standard library (libc++ 13) has no std::to_chars of a
# double, which web/floating_to_chars.hpp adds to every file.
add_compile_options(-fexceptions "SHELL:-include ${PROJECT_SOURCE_DIR}/web/floating_to_chars.hpp")
add_link_options(-fexceptions)

# The header-only libraries. toml++ and nlohmann-json are the machine's own packages
# (Debian: libtomlplusplus-dev, nlohmann-json3-dev); emscripten gets only
# their two folders, linked into an include folder of the build tree, never
# the machine's whole include folder, whose headers are for the machine's C
# library and not emscripten's. Emscripten's toolchain searches its own
# folders only: the machine's are named here.
set(aircraft_lqr_host_include /usr/local/include /usr/include)
find_path(AIRCRAFT_LQR_HOST_TOMLPLUSPLUS_DIR toml++/toml.h REQUIRED
    PATHS ${aircraft_lqr_host_include} NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH
    DOC "The machine's folder that holds toml++/toml.h (Debian: libtomlplusplus-dev)")
find_path(AIRCRAFT_LQR_HOST_NLOHMANN_JSON_DIR nlohmann/json.hpp REQUIRED
    PATHS ${aircraft_lqr_host_include} NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH
    DOC "The machine's folder that holds nlohmann/json.hpp (Debian: nlohmann-json3-dev)")

set(aircraft_lqr_browser_include ${PROJECT_BINARY_DIR}/browser-include)
file(MAKE_DIRECTORY ${aircraft_lqr_browser_include})
foreach(library IN ITEMS "TOMLPLUSPLUS;toml++" "NLOHMANN_JSON;nlohmann")
    list(GET library 0 variable)
    list(GET library 1 folder)
    file(REMOVE ${aircraft_lqr_browser_include}/${folder})
    file(CREATE_LINK ${AIRCRAFT_LQR_HOST_${variable}_DIR}/${folder}
        ${aircraft_lqr_browser_include}/${folder} SYMBOLIC)
endforeach()

# What app/CMakeLists.txt takes from the packages in the program's build.
set(AIRCRAFT_LQR_TOMLPLUSPLUS_INCLUDE_DIR ${aircraft_lqr_browser_include})
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES ${aircraft_lqr_browser_include})
