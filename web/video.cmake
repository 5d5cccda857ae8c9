# Browser test of the video test page: a small host program runs the real
# video server and takes its commands from standard input (switch drawing
# on, stop), printing the page's reports; Playwright drives Debian's
# Chromium, with its software WebGL, over the page (web/video.test.mjs).
if(WIN32)
  return()
endif()
add_executable(video_driver ${CMAKE_SOURCE_DIR}/src/checks/teste/video_driver.cpp)
target_link_libraries(video_driver PRIVATE zr_checks)
find_program(ZR_NODE node)
if(ZR_NODE)
  add_test(NAME pagina_video COMMAND ${ZR_NODE} --test ${CMAKE_SOURCE_DIR}/web/video.test.mjs)
  set_tests_properties(pagina_video PROPERTIES
    ENVIRONMENT "ZR_VIDEO_DRIVER=$<TARGET_FILE:video_driver>"
    TIMEOUT 300)
else()
  message(STATUS "node não encontrado: o teste da página de vídeo fica de fora (rode tools/setup)")
endif()
