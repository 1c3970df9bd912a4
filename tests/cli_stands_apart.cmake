# torlund-cli runs where there is no display, over SSH: it links neither Qt's
# widgets nor its GUI library, and includes no header of the window side
# (app/); what it shares with the window lives in restore/.
execute_process(COMMAND ldd "${PROGRAM}" OUTPUT_VARIABLE libraries RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "ldd ${PROGRAM} failed: ${result}")
endif()
foreach(library libQt6Widgets libQt6Gui)
  string(FIND "${libraries}" "${library}" at)
  if(NOT at LESS 0)
    message(FATAL_ERROR "torlund-cli links ${library}:\n${libraries}")
  endif()
endforeach()
file(GLOB window_headers RELATIVE "${SOURCE}/app" "${SOURCE}/app/*.h")
# The translations' loader is Qt Core only and shared with the window on purpose:
# the terminal speaks the window's language. The link check above still
# holds it to Qt Core.
list(REMOVE_ITEM window_headers Translations.h)
file(GLOB sources "${SOURCE}/cli/*.cpp" "${SOURCE}/cli/*.h")
foreach(source IN LISTS sources)
  file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS includes)
    string(REGEX MATCH "[\"<]([^\">]+)[\">]" _ "${line}")
    set(included "${CMAKE_MATCH_1}")
    get_filename_component(name "${included}" NAME)
    list(FIND window_headers "${name}" window_header)
    if(NOT window_header EQUAL -1 OR (included MATCHES "(^|/)app/" AND NOT name STREQUAL "Translations.h"))
      message(FATAL_ERROR "${source} includes ${included}, a header of the window side")
    endif()
  endforeach()
endforeach()
