# sorvane.exe as it ships, made in a tree of its own: GoogleTest and the tests
# need the posix thread model, whose runtime (winpthread) imports functions that
# Windows XP lacks, so the program is compiled from the same sources with the
# win32 thread model in build/windows/program and linked, stripped, into
# shell/sorvane.exe of this tree. The GUI tests run that very image, and the
# zip holds it; the hosted tests link this tree's own build of the libraries.
include(ExternalProject)
set(SORVANE_PROGRAM ${CMAKE_BINARY_DIR}/shell/sorvane.exe)
ExternalProject_Add(sorvane_program
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${CMAKE_BINARY_DIR}/program
  CMAKE_CACHE_ARGS
    -DCMAKE_TOOLCHAIN_FILE:FILEPATH=${PROJECT_SOURCE_DIR}/cmake/mingw-i686-win32.cmake
    -DCMAKE_BUILD_TYPE:STRING=${CMAKE_BUILD_TYPE}
    -DSORVANE_PROGRAM_ONLY:BOOL=ON
    -DSORVANE_PROGRAM_FOLDER:PATH=${CMAKE_BINARY_DIR}/shell
    -DSORVANE_HOMEPAGE_URL:STRING=${SORVANE_HOMEPAGE_URL}
    -DSORVANE_CONTACT_ADDRESS:STRING=${SORVANE_CONTACT_ADDRESS}
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${SORVANE_PROGRAM})
add_executable(sorvane IMPORTED GLOBAL)
set_target_properties(sorvane PROPERTIES IMPORTED_LOCATION ${SORVANE_PROGRAM})
add_dependencies(sorvane sorvane_program)
