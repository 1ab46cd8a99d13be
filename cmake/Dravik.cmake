# Small helpers so that each unit folder declares itself in one line and owns its own
# CMakeLists.txt.

# A static library made of every .cpp of the calling folder.
function(dravik_unit name)
  cmake_parse_arguments(U "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(${name} STATIC ${sources} ${headers})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${U_LIBS})
endfunction()

# Adds every subfolder of the calling folder that has a CMakeLists.txt.
function(dravik_add_subfolders)
  file(GLOB entries LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT entries)
  foreach(entry ${entries})
    if(IS_DIRECTORY ${entry} AND EXISTS ${entry}/CMakeLists.txt)
      add_subdirectory(${entry})
    endif()
  endforeach()
endfunction()

# One GoogleTest program made of every .cpp of the calling folder, registered with CTest.
# Tests run in the programs' folder and make their own temporary folders. SERIAL: each of its
# tests runs alone, for those that play at the system clock and would starve under load.
# WIDGETS: the program's main is the one of tests/support/aplicacion, with one QApplication
# on the offscreen platform unless another is chosen.
function(dravik_test_suite name)
  cmake_parse_arguments(T "SERIAL;WIDGETS" "TIMEOUT" "LIBS;LABELS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(T_WIDGETS)
    add_executable(${name} ${sources} ${PROJECT_SOURCE_DIR}/tests/support/aplicacion/aplicacion.cpp)
    target_link_libraries(${name} PRIVATE ${T_LIBS} dravik_ui Qt6::Widgets GTest::gtest GTest::gmock)
  else()
    add_executable(${name} ${sources})
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  endif()
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  add_dependencies(${name} dravik_resources)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set(props TIMEOUT ${T_TIMEOUT})
  if(T_SERIAL)
    list(APPEND props RUN_SERIAL TRUE)
  endif()
  # One variable only: test discovery passes the properties on as a flat list, so a second
  # entry of ENVIRONMENT would be read as a property name and never reach the tests.
  list(APPEND props ENVIRONMENT "DRAVIK_TEST_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  if(T_LABELS)
    list(APPEND props LABELS "${T_LABELS}")
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${DRAVIK_BIN_DIR}
    PROPERTIES ${props})
endfunction()

# A benchmark program made of every .cpp of the calling folder.
function(dravik_bench name)
  cmake_parse_arguments(B "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  add_dependencies(${name} dravik_resources)
endfunction()

# A libFuzzer target from one source file (clang, DRAVIK_SANITIZE=fuzzer).
function(dravik_fuzzer name source)
  cmake_parse_arguments(F "" "" "LIBS" ${ARGN})
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src)
endfunction()
