# Windows test images run under Wine, with a prefix of the build tree's own that
# asks for none of Wine's add-ons and prints nothing of its own.
set(SORVANE_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)

set(SORVANE_WINE_ENVIRONMENT
  "WINEPREFIX=${SORVANE_WINEPREFIX}"
  "WINEDEBUG=-all"
  "WINEDLLOVERRIDES=mscoree,mshtml=")

# One Wine server and one set of Wine's own services for the whole run. They are
# started with their output on /dev/null: a service started by a test would
# inherit that test's output pipe and keep ctest waiting for it to close.
function(sorvane_wine_fixture)
  if(CMAKE_CROSSCOMPILING)
    add_test(NAME wine_start
      COMMAND sh -c "wineserver -p </dev/null >/dev/null 2>&1 && wineboot </dev/null >/dev/null 2>&1")
    add_test(NAME wine_stop COMMAND wineserver -k)
    set_tests_properties(wine_start PROPERTIES
      FIXTURES_SETUP wine ENVIRONMENT "${SORVANE_WINE_ENVIRONMENT}")
    set_tests_properties(wine_stop PROPERTIES
      FIXTURES_CLEANUP wine ENVIRONMENT "${SORVANE_WINE_ENVIRONMENT}")
  endif()
endfunction()

function(sorvane_test_environment test)
  if(CMAKE_CROSSCOMPILING)
    set_tests_properties(${test} PROPERTIES
      FIXTURES_REQUIRED wine ENVIRONMENT "${SORVANE_WINE_ENVIRONMENT}")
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
