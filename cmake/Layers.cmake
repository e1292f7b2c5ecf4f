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
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# One GoogleTest executable per test folder.
function(scr_test_folder name dir)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${dir}/*.cpp")
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    SCR_SOURCE_DIR="${PROJECT_SOURCE_DIR}" SCR_BINARY_DIR="${PROJECT_BINARY_DIR}")
  # Each test program publishes its status slots under a prefix of its own, so a
  # service started by one program never writes into another's slots.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 600 ENVIRONMENT "SCRIVANE_SHM_PREFIX=scrtest_${name}_")
endfunction()
