# Build helpers shared by every folder.
#
# Sources are collected by glob so that adding a class is adding its files. Files named
# *_test.cpp go to the folder's test executable, never into the library.

# Designated initializers leave the members they skip at their defaults on purpose (link
# structs); GCC 12 still warns for those, later versions do not.
set(KELO_WARNINGS -Wall -Wextra -Wno-missing-field-initializers)

# Test programs: their own code is not what is measured or shipped, so it is compiled with
# -O1 (a quarter cheaper than -O2) in bigger unity batches (their headers, gtest and the
# fixtures, cost more than the libraries'); the libraries they test keep the
# build's optimisation. The sanitizer and debug builds keep their own flags.
function(kelo_test_program_options target)
  if(NOT KELO_SANITIZE AND NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
    target_compile_options(${target} PRIVATE -O1)
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD_BATCH_SIZE 32)
endfunction()

# kelo_test_bound(test seconds): the time after which ctest stops a test as hung. The bounds
# are written down (tests/bounds) so that KELO_TEST_TIME_SCALE in ctest's environment can widen
# them all on a machine loaded on purpose (scripts/stress-tests); a test's own checks still
# wait for states, not for stretches of time.
function(kelo_test_bound test seconds)
  set_tests_properties(${test} PROPERTIES TIMEOUT ${seconds})
  set_property(GLOBAL APPEND PROPERTY KELO_TEST_BOUNDS ${test} ${seconds})
endfunction()

function(kelo_collect_sources out_srcs out_tests)
  set(srcs)
  set(tests)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
         "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp")
    foreach(f IN LISTS found)
      if(f MATCHES "_test\\.cpp$")
        list(APPEND tests "${f}")
      else()
        list(APPEND srcs "${f}")
      endif()
    endforeach()
  endforeach()
  set(${out_srcs} "${srcs}" PARENT_SCOPE)
  set(${out_tests} "${tests}" PARENT_SCOPE)
endfunction()

# kelo_library(NAME name DIRS dir... LIBS lib...)
# A static library from the given folders (relative to the current one). The repository
# root is the include root: #include "platform/foundation/base/NSObject.h".
function(kelo_library)
  cmake_parse_arguments(K "" "NAME" "DIRS;LIBS" ${ARGN})
  kelo_collect_sources(srcs tests ${K_DIRS})
  if(NOT srcs)
    set(stub "${CMAKE_CURRENT_BINARY_DIR}/${K_NAME}_empty.cpp")
    file(WRITE "${stub}" "// Placeholder until the first source of this library lands.\n")
    set(srcs "${stub}")
  endif()
  add_library(${K_NAME} STATIC ${srcs})
  target_include_directories(${K_NAME} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${K_NAME} PRIVATE ${KELO_WARNINGS})
  target_link_libraries(${K_NAME} PUBLIC ${K_LIBS})
  set_property(GLOBAL APPEND PROPERTY KELO_TESTS_${K_NAME} ${tests})
endfunction()

# kelo_tests(NAME name TESTS_OF library... LIBS lib...)
# One GoogleTest executable for the *_test.cpp files of the given libraries, registered
# with ctest. No executable is made while a library has no tests yet.
function(kelo_tests)
  if(NOT KELO_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(K "" "NAME" "TESTS_OF;LIBS" ${ARGN})
  set(all)
  foreach(lib IN LISTS K_TESTS_OF)
    get_property(t GLOBAL PROPERTY KELO_TESTS_${lib})
    list(APPEND all ${t})
  endforeach()
  if(NOT all)
    return()
  endif()
  add_executable(${K_NAME} ${all})
  kelo_test_program_options(${K_NAME})
  target_compile_options(${K_NAME} PRIVATE ${KELO_WARNINGS})
  target_link_libraries(${K_NAME} PRIVATE ${K_TESTS_OF} ${K_LIBS} kelo_test_support
                        kelo_test_main GTest::gmock)
  add_test(NAME ${K_NAME} COMMAND ${K_NAME} --gtest_brief=1)
  set(env "KELO_RESOURCES=${PROJECT_SOURCE_DIR}/resources"
      "KELO_SOURCE_DIR=${PROJECT_SOURCE_DIR}" ${KELO_TEST_SANITIZER_ENV})
  set_tests_properties(${K_NAME} PROPERTIES ENVIRONMENT "${env}")
  kelo_test_bound(${K_NAME} 900)
endfunction()

# kelo_dir_tests(NAME name DIR dir LIBS lib...)
# One GoogleTest executable for the *_test.cpp files under one folder whose sources
# belong to a library made elsewhere (the subsystem folders share the app library).
function(kelo_dir_tests)
  if(NOT KELO_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(K "" "NAME;DIR" "LIBS" ${ARGN})
  kelo_collect_sources(srcs tests ${K_DIR})
  if(NOT tests)
    return()
  endif()
  add_executable(${K_NAME} ${tests})
  kelo_test_program_options(${K_NAME})
  target_compile_options(${K_NAME} PRIVATE ${KELO_WARNINGS})
  target_link_libraries(${K_NAME} PRIVATE ${K_LIBS} kelo_test_support kelo_test_main GTest::gmock)
  add_test(NAME ${K_NAME} COMMAND ${K_NAME} --gtest_brief=1)
  set(env "KELO_RESOURCES=${PROJECT_SOURCE_DIR}/resources"
      "KELO_SOURCE_DIR=${PROJECT_SOURCE_DIR}" ${KELO_TEST_SANITIZER_ENV})
  set_tests_properties(${K_NAME} PROPERTIES ENVIRONMENT "${env}")
  kelo_test_bound(${K_NAME} 900)
endfunction()

# kelo_app_library(NAME folder [BASE] USES folder...)
# An app folder's library (kelo_<folder>): the folder's sources, and the folders it uses
# directly ("platform" is the platform libraries). A folder includes only its own files, the
# folders it lists, and the base folders (BASE: the layers every feature stands on) that its
# list reaches; what it reaches through another feature is not its own. The layer test
# (tests/layers) and tools/includegraph read this table from here and check every include
# against it. The folder's *_test.cpp files build into <folder>_tests, which links this library
# and what its uses link, nothing else. Classes, storyboards and boot hooks register themselves
# from static initialisers, so each app library is taken whole wherever it is linked.
function(kelo_app_library)
  cmake_parse_arguments(K "BASE" "NAME" "USES" ${ARGN})
  set(libs)
  foreach(use IN LISTS K_USES)
    if(use STREQUAL "platform")
      list(APPEND libs platform_host platform_services kelo_dep_amrnb)
    else()
      list(APPEND libs "$<LINK_LIBRARY:WHOLE_ARCHIVE,kelo_${use}>")
    endif()
  endforeach()
  set_property(GLOBAL APPEND PROPERTY KELO_APP_LIBRARIES kelo_${K_NAME})

  kelo_collect_sources(srcs tests .)
  # A folder's main.cpp is its program's (app/), not the library's.
  list(FILTER srcs EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/(\\./)?main\\.cpp$")
  add_library(kelo_${K_NAME} STATIC ${srcs})
  target_include_directories(kelo_${K_NAME} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(kelo_${K_NAME} PRIVATE ${KELO_WARNINGS})
  target_link_libraries(kelo_${K_NAME} PUBLIC ${libs})

  kelo_dir_tests(NAME ${K_NAME}_tests DIR . LIBS "$<LINK_LIBRARY:WHOLE_ARCHIVE,kelo_${K_NAME}>" PkgConfig::HTTPLIB)
endfunction()

# kelo_link_app(target): the whole app, every app library taken whole; kelo_all is this, for
# the executable, the app's own tests, benchmarks and fuzz targets.
function(kelo_link_app target)
  get_property(all GLOBAL PROPERTY KELO_APP_LIBRARIES)
  set(whole)
  foreach(lib IN LISTS all)
    list(APPEND whole "$<LINK_LIBRARY:WHOLE_ARCHIVE,${lib}>")
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_link_libraries(${target} INTERFACE ${whole})
  else()
    target_link_libraries(${target} PRIVATE ${whole})
  endif()
endfunction()
