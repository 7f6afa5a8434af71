# Windows test images run under Wine, with a prefix of the build tree's own that
# asks for none of Wine's add-ons and prints nothing of its own.
set(SORVANE_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)

function(sorvane_test_environment test)
  if(CMAKE_CROSSCOMPILING)
    set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT
      "WINEPREFIX=${SORVANE_WINEPREFIX}"
      "WINEDEBUG=-all"
      "WINEDLLOVERRIDES=mscoree,mshtml=")
  endif()
endfunction()

# GoogleTest: Debian's libgtest-dev natively, built from /usr/src/googletest
# with the cross compiler for Windows.
macro(sorvane_find_gtest)
  if(CMAKE_CROSSCOMPILING)
    set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  else()
    find_package(GTest REQUIRED)
  endif()
endmacro()
