# The built-in run's code together at the start of the program's text.
#
# The kernel maps a program's code in windows of 64 kB around each page it
# runs (fault-around), so the built-in run, which executes some 200 kB of
# functions spread over the program's 1.4 MB, would hold nearly all of it:
# 1.1 MB of the 4.8 MB it peaks at, where the floor of writing its report
# (bench/report_floor) peaks at 3.5 MB. The linker places those functions
# first, in the order of app/built_in/built_in_run.order (their symbols,
# written by scripts/perf/write_link_order.sh), which brings the peak to some
# 4.0 MB. A symbol of the list that the program no longer has is passed
# over, and a function that is not on it is placed as before: a list that
# has aged costs memory, never correctness.
#
# The order needs a section per function (-ffunction-sections, on every
# object of the project) and a linker that takes it: lld
# (--symbol-ordering-file) where it is installed (Debian: lld), else gold
# (--section-ordering-file, part of binutils); without either, and in the
# sanitizer builds, the program is linked as it comes.

include(CheckLinkerFlag)

set(AIRCRAFT_LQR_LINK_ORDER ${PROJECT_SOURCE_DIR}/app/built_in/built_in_run.order)
set(aircraft_lqr_link_order_options "")
if(NOT "${CMAKE_CXX_FLAGS}" MATCHES "-fsanitize")
    check_linker_flag(CXX "-fuse-ld=lld;LINKER:--symbol-ordering-file=${AIRCRAFT_LQR_LINK_ORDER}"
        AIRCRAFT_LQR_LINKER_LLD_ORDERS)
    if(AIRCRAFT_LQR_LINKER_LLD_ORDERS)
        set(aircraft_lqr_link_order_options -fuse-ld=lld
            "LINKER:--symbol-ordering-file=${AIRCRAFT_LQR_LINK_ORDER}"
            "LINKER:--no-warn-symbol-ordering")
    else()
        # gold orders sections: each symbol's function in whichever text
        # section the compiler gave it (.text., .text.startup., .text.hot. ...).
        file(STRINGS ${AIRCRAFT_LQR_LINK_ORDER} symbols)
        list(TRANSFORM symbols PREPEND ".text*.")
        list(JOIN symbols "\n" sections)
        set(sections_file ${PROJECT_BINARY_DIR}/built_in_run.sections)
        file(WRITE ${sections_file} "${sections}\n")
        check_linker_flag(CXX "-fuse-ld=gold;LINKER:--section-ordering-file=${sections_file}"
            AIRCRAFT_LQR_LINKER_GOLD_ORDERS)
        if(AIRCRAFT_LQR_LINKER_GOLD_ORDERS)
            set(aircraft_lqr_link_order_options -fuse-ld=gold
                "LINKER:--section-ordering-file=${sections_file}")
        endif()
    endif()
endif()
if(aircraft_lqr_link_order_options)
    add_compile_options(-ffunction-sections)
endif()

# Links target (the program) with the order, where the linker takes it.
function(aircraft_lqr_order_built_in_run target)
    if(aircraft_lqr_link_order_options)
        target_link_options(${target} PRIVATE ${aircraft_lqr_link_order_options})
        set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${AIRCRAFT_LQR_LINK_ORDER})
    endif()
endfunction()
