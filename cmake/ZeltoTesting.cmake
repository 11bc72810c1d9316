# One place that registers tests, so every suite runs through ctest the same way.
set(ZELTO_WITH_DISPLAY "${CMAKE_SOURCE_DIR}/scripts/with-display")

# zelto_add_gtest(NAME SOURCES... [LIBS ...]): a headless GoogleTest suite.
function(zelto_add_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE GTest::gtest_main ${ARG_LIBS})
  target_compile_definitions(${name} PRIVATE
    ZELTO_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    ZELTO_BIN_DIR="${CMAKE_RUNTIME_OUTPUT_DIRECTORY}")
  add_test(NAME ${name} COMMAND ${name})
endfunction()

# zelto_add_display_test(NAME COMMAND...): runs COMMAND on a private Xvfb with a window
# manager and private D-Bus (see scripts/with-display for the switches it reads).
function(zelto_add_display_test name)
  cmake_parse_arguments(ARG "" "" "COMMAND;ENV" ${ARGN})
  add_test(NAME ${name} COMMAND ${ZELTO_WITH_DISPLAY} ${ARG_COMMAND})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${ARG_ENV}")
endfunction()
