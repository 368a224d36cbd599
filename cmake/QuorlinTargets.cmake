# Helpers that give every target of the project the same flags.

set(QUORLIN_WARNINGS -Wall -Wextra -Wpedantic)
if(QUORLIN_WERROR)
  list(APPEND QUORLIN_WARNINGS -Werror)
endif()

include(GoogleTest)

if(QUORLIN_SANITIZE)
  set(QUORLIN_SANITIZER_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer
                              -fno-sanitize-recover=undefined)
  add_compile_options(${QUORLIN_SANITIZER_FLAGS})
  add_link_options(${QUORLIN_SANITIZER_FLAGS})
  # The standard library checks its own preconditions too: a slot read past the end of a list
  # stops the run instead of reading a neighbour's memory.
  add_compile_definitions(_GLIBCXX_ASSERTIONS)
endif()

# quorlin_add_library(name SOURCES ... LIBS ...)
function(quorlin_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(${name} PRIVATE ${QUORLIN_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
endfunction()

# quorlin_add_test(name [GUI] SOURCES ... LIBS ... [TIMEOUT s]): one GoogleTest executable whose
# cases CTest runs and reports one by one, named <name>.<Suite>.<Case>, so that
# `ctest -R main_window_test.MainWindowStart` runs just those. GUI tests get a QApplication on the offscreen
# platform, so no test needs a display; the others get a QCoreApplication. The sanitizer options
# are built into the test main, so a case runs the same under CTest and on its own.
function(quorlin_add_test name)
  cmake_parse_arguments(ARG "GUI" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(ARG_GUI)
    set(main quorlin_gui_test_main)
  else()
    set(main quorlin_test_main)
  endif()
  add_executable(${name} ${ARG_SOURCES} $<TARGET_OBJECTS:${main}> $<TARGET_OBJECTS:quorlin_sanitizer_options>)
  target_compile_options(${name} PRIVATE ${QUORLIN_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} quorlin_test_support GTest::gtest)
  if(ARG_GUI)
    target_link_libraries(${name} PRIVATE Qt6::Widgets Qt6::Test)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  gtest_discover_tests(${name}
    TEST_PREFIX "${name}."
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${ARG_TIMEOUT} ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# quorlin_add_one_core_test(name): the test program once more, all its cases in one CTest entry
# <name>.one_core, on a single core, where the file pool has no helpers and the calling thread does
# all the pool's work itself. The core is the first one this process may use.
find_program(QUORLIN_TASKSET taskset)
function(quorlin_add_one_core_test name)
  if(NOT QUORLIN_TASKSET)
    return()
  endif()
  add_test(NAME ${name}.one_core
    COMMAND sh -c "exec '${QUORLIN_TASKSET}' -c \"$('${QUORLIN_TASKSET}' -cp $$ | sed 's/.*: //; s/[-,].*//')\" \"$0\""
      $<TARGET_FILE:${name}>)
  set_tests_properties(${name}.one_core PROPERTIES TIMEOUT 300
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
