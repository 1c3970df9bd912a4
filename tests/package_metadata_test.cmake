# The files a desktop, man and the Debian package read about the program:
# each passes its own validator, and each names the project's version.
set(resources "${SOURCE}/app/resources")
set(id com.halvik.Torlund)
set(missing "")

find_program(DESKTOP_FILE_VALIDATE desktop-file-validate)
if(DESKTOP_FILE_VALIDATE)
  execute_process(COMMAND "${DESKTOP_FILE_VALIDATE}" "${resources}/${id}.desktop"
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT result EQUAL 0 OR out MATCHES "error:|warning:")
    message(FATAL_ERROR "desktop-file-validate:\n${out}")
  endif()
else()
  string(APPEND missing " desktop-file-validate (desktop-file-utils)")
endif()

find_program(APPSTREAMCLI appstreamcli)
if(APPSTREAMCLI)
  execute_process(COMMAND "${APPSTREAMCLI}" validate --no-net "${resources}/${id}.metainfo.xml"
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "appstreamcli validate:\n${out}")
  endif()
else()
  string(APPEND missing " appstreamcli (appstream)")
endif()

# The check lintian makes of a manual page.
find_program(MAN man)
if(MAN)
  execute_process(COMMAND env LC_ALL=C.UTF-8 MANROFFSEQ= MANWIDTH=80
                          "${MAN}" --warnings -E UTF-8 -l -Tutf8 -Z "${resources}/Torlund.1"
                  RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE out)
  if(NOT result EQUAL 0 OR NOT out STREQUAL "")
    message(FATAL_ERROR "man --warnings on Torlund.1:\n${out}")
  endif()
else()
  string(APPEND missing " man (man-db)")
endif()

file(STRINGS "${SOURCE}/debian/changelog" top LIMIT_COUNT 1)
file(READ "${resources}/${id}.metainfo.xml" metainfo)
string(REGEX MATCH "<release version=\"([^\"]*)\"" _ "${metainfo}")
set(metainfo_version "${CMAKE_MATCH_1}")
file(STRINGS "${resources}/Torlund.1" th REGEX "^\\.TH ")
foreach(check "debian/changelog|${top}|torlund (${VERSION})"
              "newest release in the metainfo|${metainfo_version}|${VERSION}"
              "manual page|${th}|\"Torlund ${VERSION}\"")
  string(REPLACE "|" ";" check "${check}")
  list(GET check 0 what)
  list(GET check 1 text)
  list(GET check 2 expected)
  string(FIND "${text}" "${expected}" at)
  if(at LESS 0)
    message(FATAL_ERROR "${what} does not name version ${VERSION}: ${text}")
  endif()
endforeach()

if(missing)
  message("SKIPPED: not installed:${missing} (scripts/install-deps installs them)")
endif()
