add_executable(bench_game ${CMAKE_CURRENT_LIST_DIR}/bench_game.cpp)
target_link_libraries(bench_game PRIVATE gh_scenes gh_input benchmark::benchmark)
gatehold_tables(bench_game)
