# The cross build of sorvane.exe as it ships: the win32 thread model, whose
# runtime needs nothing that Windows XP SP3 lacks.
set(SORVANE_THREAD_MODEL win32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-i686.cmake)
