add_executable(bench_nav ${CMAKE_CURRENT_LIST_DIR}/bench_nav.cpp)
target_link_libraries(bench_nav PRIVATE gh_nav benchmark::benchmark)
