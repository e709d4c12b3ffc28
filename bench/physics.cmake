add_executable(bench_physics ${CMAKE_CURRENT_SOURCE_DIR}/bench_physics.cpp)
# The ragdoll of the physics tests is the one measured here.
target_include_directories(bench_physics PRIVATE ${PROJECT_SOURCE_DIR}/tests/platform/physics)
target_link_libraries(bench_physics PRIVATE gh_physics benchmark::benchmark benchmark::benchmark_main)
# The raw-Bullet baseline builds the same bodies in a Bullet world of its own.
pkg_check_modules(BENCH_BULLET REQUIRED IMPORTED_TARGET bullet)
target_link_libraries(bench_physics PRIVATE PkgConfig::BENCH_BULLET)
