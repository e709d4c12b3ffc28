# gatehold_library(NAME SOURCES... [DEPS targets...])
# One static library per folder of src/, named gh_<folder>.
function(gatehold_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# gatehold_tables(TARGET)
# Copies the tuning tables of data/ into a "data" folder beside the target's binary, where the game
# reads them; again whenever one changes, and a removed table does not linger.
function(gatehold_tables target)
  file(GLOB tables CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/data/*)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/data)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}_tables.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${dir}
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${PROJECT_SOURCE_DIR}/data ${dir}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${tables}
    COMMENT "Copying the tuning tables beside ${target}")
  add_custom_target(${target}_tables DEPENDS ${stamp})
  add_dependencies(${target} ${target}_tables)
endfunction()

# gatehold_test(NAME SOURCES... [DEPS targets...])
# One test binary per folder of tests/; cases are registered with ctest one by one.
function(gatehold_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  # Scenes built in the test read the shipped tables, found as the game finds them.
  gatehold_tables(${name})
  target_compile_definitions(${name} PRIVATE
    GATEHOLD_BINARY_DIR="${PROJECT_BINARY_DIR}"
    GATEHOLD_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  # Caches the game writes (the baked navmesh) stay in the build tree, not the user's home.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300
    ENVIRONMENT "XDG_CACHE_HOME=${PROJECT_BINARY_DIR}/test-cache")
endfunction()
