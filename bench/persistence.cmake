# Save and load of the weapon bundle, and its parts (text, cipher, file system).
add_executable(bench_persistence ${CMAKE_CURRENT_LIST_DIR}/bench_persistence.cpp)
target_link_libraries(bench_persistence PRIVATE gh_persistence benchmark::benchmark_main)
