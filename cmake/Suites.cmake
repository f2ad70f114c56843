# One GoogleTest executable per folder: tests/<dir>/*_test.cpp -> <dir>_tests, linked to
# corvanta_<dir>. Extra libraries can be added with target_link_libraries(<dir>_tests ...).
function(corvanta_test_suite dir)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
    if(NOT sources)
        return()
    endif()
    add_executable(${dir}_tests ${sources})
    target_link_libraries(${dir}_tests PRIVATE corvanta_${dir} GTest::gtest_main GTest::gmock
                                               corvanta_warnings)
    target_include_directories(${dir}_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
    target_compile_definitions(${dir}_tests PRIVATE
        CORVANTA_SHARED_DIR="${CORVANTA_SHARED_DIR}"
        CORVANTA_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    gtest_discover_tests(${dir}_tests DISCOVERY_TIMEOUT 60
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;SDL_AUDIODRIVER=dummy")
endfunction()

# One benchmark program per folder: bench/<dir>/*_bench.cpp -> <dir>_bench.
function(corvanta_bench_suite dir)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_bench.cpp)
    if(NOT sources)
        return()
    endif()
    add_executable(${dir}_bench ${sources})
    target_link_libraries(${dir}_bench PRIVATE corvanta_${dir} benchmark::benchmark_main
                                               corvanta_warnings)
    target_include_directories(${dir}_bench PRIVATE ${CMAKE_SOURCE_DIR}/bench)
    target_compile_definitions(${dir}_bench PRIVATE
        CORVANTA_SHARED_DIR="${CORVANTA_SHARED_DIR}"
        CORVANTA_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
endfunction()

# One libFuzzer program per harness: fuzz/<dir>/fuzz_<name>.cpp -> fuzz_<name>.
function(corvanta_fuzz_suite dir)
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_*.cpp)
    foreach(src ${sources})
        get_filename_component(name ${src} NAME_WE)
        add_executable(${name} ${src})
        target_link_libraries(${name} PRIVATE corvanta_${dir})
        target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    endforeach()
endfunction()
