# Installs the build into a fresh prefix and checks that the program, its
# desktop entry and its icons land where a desktop looks for them.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
foreach(path bin/Torlund share/applications/torlund.desktop
             share/icons/hicolor/scalable/apps/torlund.svg
             share/icons/hicolor/16x16/apps/torlund.png
             share/icons/hicolor/32x32/apps/torlund.png
             share/icons/hicolor/48x48/apps/torlund.png)
  if(NOT EXISTS "${PREFIX}/${path}")
    message(FATAL_ERROR "missing after install: ${path}")
  endif()
endforeach()
file(READ "${PREFIX}/share/applications/torlund.desktop" entry)
foreach(line "Exec=Torlund" "Icon=torlund" "Type=Application")
  string(FIND "${entry}" "${line}" at)
  if(at LESS 0)
    message(FATAL_ERROR "the desktop entry lacks ${line}")
  endif()
endforeach()
file(REMOVE_RECURSE "${PREFIX}")
