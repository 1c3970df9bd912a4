# Installs the build into a fresh prefix and checks that the program, its
# manual page, desktop entry, metainfo and icons land where a desktop and man
# look for them, under one id.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
set(id com.halvik.Torlund)
foreach(path bin/Torlund share/man/man1/Torlund.1
             share/applications/${id}.desktop
             share/metainfo/${id}.metainfo.xml
             share/icons/hicolor/scalable/apps/${id}.svg
             share/icons/hicolor/16x16/apps/${id}.png
             share/icons/hicolor/32x32/apps/${id}.png
             share/icons/hicolor/48x48/apps/${id}.png)
  if(NOT EXISTS "${PREFIX}/${path}")
    message(FATAL_ERROR "missing after install: ${path}")
  endif()
endforeach()
file(READ "${PREFIX}/share/applications/${id}.desktop" entry)
foreach(line "Exec=Torlund\n" "Icon=${id}\n" "Type=Application\n")
  string(FIND "${entry}" "${line}" at)
  if(at LESS 0)
    message(FATAL_ERROR "the desktop entry lacks ${line}")
  endif()
endforeach()
file(READ "${PREFIX}/share/metainfo/${id}.metainfo.xml" metainfo)
foreach(text "<id>${id}</id>" "<launchable type=\"desktop-id\">${id}.desktop</launchable>"
             "<binary>Torlund</binary>")
  string(FIND "${metainfo}" "${text}" at)
  if(at LESS 0)
    message(FATAL_ERROR "the metainfo lacks ${text}")
  endif()
endforeach()
execute_process(COMMAND "${PREFIX}/bin/Torlund" --version
                OUTPUT_VARIABLE said RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT said STREQUAL "Torlund ${VERSION}\n")
  message(FATAL_ERROR "the installed program says \"${said}\" (exit ${result}), not Torlund ${VERSION}")
endif()
file(REMOVE_RECURSE "${PREFIX}")
