add_executable(bench_build ${CMAKE_CURRENT_LIST_DIR}/bench_build.cpp)
target_link_libraries(bench_build PRIVATE gh_scenes gh_input benchmark::benchmark)
gatehold_tables(bench_build)
