# The technician's package of the Windows build: the program and its
# LEIA-ME.txt in one zip, build/windows/ZelkRaraduzida.zip, made with every
# build (target pacote).
if(NOT WIN32 OR NOT TARGET zelk)
  return()
endif()
set(zr_zip ${CMAKE_BINARY_DIR}/ZelkRaraduzida.zip)
set(zr_pasta_pacote ${CMAKE_BINARY_DIR}/pacote)
set(zr_leiame ${CMAKE_SOURCE_DIR}/pacote/LEIA-ME.txt)
add_custom_command(OUTPUT ${zr_zip}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${zr_pasta_pacote}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${zr_pasta_pacote}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:zelk> ${zr_leiame} ${zr_pasta_pacote}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${zr_zip}
  # Names at the top of the zip, no folder around them.
  COMMAND ${CMAKE_COMMAND} -E chdir ${zr_pasta_pacote}
          ${CMAKE_COMMAND} -E tar cf ${zr_zip} --format=zip $<TARGET_FILE_NAME:zelk> LEIA-ME.txt
  DEPENDS zelk ${zr_leiame}
  COMMENT "Empacotando ZelkRaraduzida.zip"
  VERBATIM)
add_custom_target(pacote ALL DEPENDS ${zr_zip})
