# Installs the build into a fresh prefix and checks that the program, its
# manual page, desktop entry, metainfo and icons land where a desktop and man
# look for them, under one id; and the terminal tool beside it, with its own
# manual page.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
set(id com.halvik.Torlund)
foreach(path bin/Torlund share/man/man1/Torlund.1 bin/torlund-cli share/man/man1/torlund-cli.1
             share/applications/${id}.desktop
             share/metainfo/${id}.metainfo.xml
             share/icons/hicolor/scalable/apps/${id}.svg
             share/icons/hicolor/16x16/apps/${id}.png
             share/icons/hicolor/32x32/apps/${id}.png
             share/icons/hicolor/48x48/apps/${id}.png
             share/icons/hicolor/64x64/apps/${id}.png
             share/icons/hicolor/128x128/apps/${id}.png
             share/icons/hicolor/256x256/apps/${id}.png
             share/doc/torlund/user-guide.md
             share/mime/packages/${id}.xml)
  if(NOT EXISTS "${PREFIX}/${path}")
    message(FATAL_ERROR "missing after install: ${path}")
  endif()
endforeach()
file(READ "${PREFIX}/share/applications/${id}.desktop" entry)
# Offered under Open With for panel backups (their own type, never every XML file), tied to the window by its class
# (Qt's WM_CLASS is the application's name), and in German too.
foreach(line "Exec=Torlund %f\n" "Icon=${id}\n" "Type=Application\n" "MimeType=application/vnd.halvik.panel-backup+xml;\n"
             "StartupWMClass=Torlund\n" "\nName[de]=" "\nComment[de]=" "\nKeywords[de]=")
  string(FIND "${entry}" "${line}" at)
  if(at LESS 0)
    message(FATAL_ERROR "the desktop entry lacks ${line}")
  endif()
endforeach()
file(READ "${PREFIX}/share/metainfo/${id}.metainfo.xml" metainfo)
foreach(text "<id>${id}</id>" "<launchable type=\"desktop-id\">${id}.desktop</launchable>"
             "<binary>Torlund</binary>" "<binary>torlund-cli</binary>"
             "<mediatype>application/vnd.halvik.panel-backup+xml</mediatype>" "<summary xml:lang=\"de\">" "<p xml:lang=\"de\">"
             "<keyword xml:lang=\"de\">")
  string(FIND "${metainfo}" "${text}" at)
  if(at LESS 0)
    message(FATAL_ERROR "the metainfo lacks ${text}")
  endif()
endforeach()
# Each icon is the size its folder says.
foreach(size 16 32 48 64 128 256)
  file(READ "${PREFIX}/share/icons/hicolor/${size}x${size}/apps/${id}.png" header LIMIT 24 HEX)
  string(SUBSTRING "${header}" 32 16 dimensions)
  math(EXPR hex_size "${size}" OUTPUT_FORMAT HEXADECIMAL)
  string(REPLACE "0x" "" hex_size "${hex_size}")
  string(LENGTH "${hex_size}" digits)
  math(EXPR pad "8 - ${digits}")
  string(REPEAT "0" ${pad} zeros)
  string(TOLOWER "${zeros}${hex_size}${zeros}${hex_size}" expected)
  if(NOT dimensions STREQUAL expected)
    message(FATAL_ERROR "the ${size}x${size} icon is not ${size} px square: ${dimensions}")
  endif()
endforeach()
execute_process(COMMAND "${PREFIX}/bin/Torlund" --version
                OUTPUT_VARIABLE said RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT said STREQUAL "Torlund ${VERSION}\n")
  message(FATAL_ERROR "the installed program says \"${said}\" (exit ${result}), not Torlund ${VERSION}")
endif()
execute_process(COMMAND env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "${PREFIX}/bin/torlund-cli" --version
                OUTPUT_VARIABLE said RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT said STREQUAL "torlund-cli ${VERSION}\n")
  message(FATAL_ERROR "the installed torlund-cli says \"${said}\" (exit ${result}), not torlund-cli ${VERSION}")
endif()
# The installed guide is the user's: what to do, the failures, the terminal
# tool; nothing of the source tree, its scripts or its build.
file(READ "${PREFIX}/share/doc/torlund/user-guide.md" guide)
foreach(text "# Torlund: the user's guide" "\n## When a restore fails\n" "\n## From a terminal: torlund-cli\n"
             "\n### Taking the panel's backup\n" "| `Panel/ReadBack` |" "| `confirmation` |")
  string(FIND "${guide}" "${text}" at)
  if(at LESS 0)
    message(FATAL_ERROR "the user's guide lacks ${text}")
  endif()
endforeach()
foreach(text "scripts/" "build/" "ctest" "cmake" "## Development" "## Benchmark" "<!--")
  string(FIND "${guide}" "${text}" at)
  if(NOT at LESS 0)
    message(FATAL_ERROR "the user's guide speaks of the source tree: ${text}")
  endif()
endforeach()
if(EXISTS "${PREFIX}/share/doc/torlund/README.md")
  message(FATAL_ERROR "the developers' README is installed as the guide")
endif()
file(REMOVE_RECURSE "${PREFIX}")
