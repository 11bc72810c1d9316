# One place that registers tests, so every suite runs through ctest the same way.
set(ZELTO_WITH_DISPLAY "${CMAKE_SOURCE_DIR}/scripts/with-display")

# A cross build's tests run under Wine, CMake's emulator for the target, each in the
# environment the harness gives (tests/windows/run: one Wine prefix, one display, for the
# whole suite), with the DLLs taken from where they were built: Z: is the root of this
# machine's files in a Wine prefix.
set(ZELTO_TEST_ENVIRONMENT)
if(CMAKE_CROSSCOMPILING)
  set(dll_path)
  foreach(dir ${ZELTO_WINDOWS_DLL_DIRS})
    string(REPLACE "/" "\\" dir "Z:${dir}")
    list(APPEND dll_path "${dir}")
  endforeach()
  string(REPLACE ";" "\\;" dll_path "${dll_path}")
  set(ZELTO_TEST_ENVIRONMENT "WINEPATH=${dll_path}")
endif()

# zelto_add_gtest(NAME SOURCES... [LIBS ...]): a headless GoogleTest suite.
function(zelto_add_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE GTest::gtest_main ${ARG_LIBS})
  target_compile_definitions(${name} PRIVATE
    ZELTO_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    ZELTO_BIN_DIR="${CMAKE_RUNTIME_OUTPUT_DIRECTORY}")
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${ZELTO_TEST_ENVIRONMENT}")
endfunction()

# zelto_add_display_test(NAME COMMAND...): runs COMMAND on a private Xvfb with a window
# manager and private D-Bus (see scripts/with-display for the switches it reads).
# Under Wine the whole suite already runs on one such display, and a program named by
# $<TARGET_FILE:...> is named by its target instead, so that CMake starts it under Wine.
function(zelto_add_display_test name)
  cmake_parse_arguments(ARG "" "" "COMMAND;ENV" ${ARGN})
  if(CMAKE_CROSSCOMPILING)
    list(TRANSFORM ARG_COMMAND REPLACE "^\\$<TARGET_FILE:(.+)>$" "\\1")
    add_test(NAME ${name} COMMAND ${ARG_COMMAND})
    list(APPEND ARG_ENV "${ZELTO_TEST_ENVIRONMENT}")
  else()
    add_test(NAME ${name} COMMAND ${ZELTO_WITH_DISPLAY} ${ARG_COMMAND})
  endif()
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${ARG_ENV}")
endfunction()
