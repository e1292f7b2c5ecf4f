# One static library per layer, built from every .cpp below the layer's folder
# except the listed program entry points.
function(scr_layer name)
  cmake_parse_arguments(ARG "" "" "SOURCES_UNDER;EXCLUDE;DEPS" ${ARGN})
  set(sources "")
  foreach(dir IN LISTS ARG_SOURCES_UNDER)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS "${dir}/*.cpp")
    list(APPEND sources ${found})
  endforeach()
  foreach(pattern IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${pattern}")
  endforeach()
  if(NOT sources)
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# One GoogleTest executable per test folder, linked with the libraries that follow.
# ALONE takes a GoogleTest filter of the tests that disturb everything beside them
# (they restart PostgreSQL, mount file systems or flood the service): ctest runs
# them with nothing else running.
function(scr_test_folder name dir)
  cmake_parse_arguments(ARG "" "ALONE" "" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${dir}/*.cpp")
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_UNPARSED_ARGUMENTS}
    GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    SCR_SOURCE_DIR="${PROJECT_SOURCE_DIR}" SCR_BINARY_DIR="${PROJECT_BINARY_DIR}")
  # Each test program publishes its status slots under a prefix of its own, so a
  # service started by one program never writes into another's slots.
  # The program's name is the tests' label: ctest -L integration_tests runs its tests.
  set(properties TIMEOUT 600 LABELS ${name} ENVIRONMENT "SCRIVANE_SHM_PREFIX=scrtest_${name}_")
  # Listing the tests only bounds a program that hangs at start; a sanitizer build on a
  # busy machine takes more than a minute to start.
  set(discovery DISCOVERY_TIMEOUT 300)
  if(NOT ARG_ALONE)
    gtest_discover_tests(${name} ${discovery} PROPERTIES ${properties})
    return()
  endif()
  gtest_discover_tests(${name} ${discovery} TEST_FILTER "-${ARG_ALONE}" PROPERTIES ${properties})
  gtest_discover_tests(${name} ${discovery} TEST_FILTER "${ARG_ALONE}"
    PROPERTIES ${properties} RUN_SERIAL TRUE)
endfunction()

# QtTest programs of a folder: every tst_*.cpp is a program of its own, the other
# .cpp files of the folder are support linked into each. Tests are named
# <prefix>_<file stem> and run on the offscreen platform with slots of their own.
function(scr_qt_test_folder prefix dir)
  file(GLOB_RECURSE tests CONFIGURE_DEPENDS "${dir}/tst_*.cpp")
  if(NOT tests)
    return()
  endif()
  file(GLOB_RECURSE support CONFIGURE_DEPENDS "${dir}/*.cpp")
  list(FILTER support EXCLUDE REGEX "/tst_[^/]*\\.cpp$")
  set(support_lib "")
  if(support)
    set(support_lib ${prefix}_test_support)
    add_library(${support_lib} STATIC ${support})
    set_target_properties(${support_lib} PROPERTIES AUTOMOC ON)
    target_link_libraries(${support_lib} PUBLIC ${ARGN} Qt6::Test)
    target_compile_definitions(${support_lib} PUBLIC
      SCR_SOURCE_DIR="${PROJECT_SOURCE_DIR}" SCR_BINARY_DIR="${PROJECT_BINARY_DIR}")
  endif()
  foreach(source IN LISTS tests)
    get_filename_component(stem ${source} NAME_WE)
    set(name ${prefix}_${stem})
    add_executable(${name} ${source})
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    target_link_libraries(${name} PRIVATE ${support_lib} ${ARGN} Qt6::Test)
    target_compile_definitions(${name} PRIVATE
      SCR_SOURCE_DIR="${PROJECT_SOURCE_DIR}" SCR_BINARY_DIR="${PROJECT_BINARY_DIR}")
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES TIMEOUT 600 LABELS ${prefix}_qt ENVIRONMENT
      "QT_QPA_PLATFORM=offscreen;SCRIVANE_SHM_PREFIX=scrtest_${name}_")
  endforeach()
endfunction()
