# Header-only libraries from Debian's packages. MinGW must not see all of
# /usr/include (glibc's headers would clash), so the Windows build gets a
# folder of symbolic links to just these.
set(ZR_CABECALHOS boost nlohmann kainjow fmt rapidxml)
set(ZR_INCLUIR ${CMAKE_BINARY_DIR}/cabecalhos)
if(WIN32)
  file(MAKE_DIRECTORY ${ZR_INCLUIR})
  foreach(h ${ZR_CABECALHOS})
    if(NOT EXISTS /usr/include/${h})
      message(FATAL_ERROR "Falta /usr/include/${h}: rode tools/setup")
    endif()
    if(NOT EXISTS ${ZR_INCLUIR}/${h})
      file(CREATE_LINK /usr/include/${h} ${ZR_INCLUIR}/${h} SYMBOLIC)
    endif()
  endforeach()
  include_directories(SYSTEM ${ZR_INCLUIR})
endif()
