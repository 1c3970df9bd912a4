# The files a desktop, man and the Debian package read about the program:
# each passes its own validator, and each names the project's version.
cmake_policy(SET CMP0007 NEW)  # keep empty lines in a list of lines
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
  foreach(page "${resources}/Torlund.1" "${SOURCE}/cli/torlund-cli.1")
    execute_process(COMMAND env LC_ALL=C.UTF-8 MANROFFSEQ= MANWIDTH=80
                            "${MAN}" --warnings -E UTF-8 -l -Tutf8 -Z "${page}"
                    RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE out)
    if(NOT result EQUAL 0 OR NOT out STREQUAL "")
      message(FATAL_ERROR "man --warnings on ${page}:\n${out}")
    endif()
  endforeach()
  # Every reason in the README's troubleshooting table is in the page's FAILURES.
  execute_process(COMMAND env LC_ALL=C.UTF-8 MANWIDTH=1000 MANPAGER=cat "${MAN}" -l "${resources}/Torlund.1"
                  OUTPUT_VARIABLE page ERROR_QUIET)
  string(FIND "${page}" "\nFAILURES\n" at)
  if(at LESS 0)
    message(FATAL_ERROR "the manual page has no FAILURES section")
  endif()
  string(SUBSTRING "${page}" ${at} -1 page)
  string(REPLACE ";" "," page "${page}")
  string(REGEX REPLACE "[ \n]+" " " page "${page}")
  file(READ "${SOURCE}/README.md" readme)
  string(FIND "${readme}" "## When a restore fails" start)
  string(SUBSTRING "${readme}" ${start} -1 section)
  string(FIND "${section}" "\n## " end)
  string(SUBSTRING "${section}" 0 ${end} section)
  string(REPLACE ";" "," section "${section}")
  string(REPLACE "\n" ";" lines "${section}")
  list(FILTER lines INCLUDE REGEX "^\\| `")
  set(rows ${lines})
  list(LENGTH rows row_count)
  if(row_count LESS 15)
    message(FATAL_ERROR "README.md: the troubleshooting table has ${row_count} rows")
  endif()
  foreach(row IN LISTS rows)
    string(REGEX MATCH "^\\|([^|]*)\\|" _ "${row}")
    string(REGEX MATCHALL "`[^`]+`" said "${CMAKE_MATCH_1}")
    foreach(text IN LISTS said)
      string(REPLACE "`" "" text "${text}")
      string(FIND "${page}" "${text}" at)
      if(at LESS 0)
        message(FATAL_ERROR "Torlund.1's FAILURES lacks the README's reason: ${text}")
      endif()
    endforeach()
  endforeach()
else()
  string(APPEND missing " man (man-db)")
endif()

# The manual pages' failure rows, settings keys and JSON members are README's,
# written by app/resources/man-from-readme: a page that says otherwise fails.
execute_process(COMMAND /usr/bin/python3 app/resources/man-from-readme --check WORKING_DIRECTORY "${SOURCE}"
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "man-from-readme --check:\n${out}")
endif()

file(STRINGS "${SOURCE}/debian/changelog" top LIMIT_COUNT 1)
file(READ "${resources}/${id}.metainfo.xml" metainfo)
string(REGEX MATCH "<release version=\"([^\"]*)\"" _ "${metainfo}")
set(metainfo_version "${CMAKE_MATCH_1}")
file(STRINGS "${resources}/Torlund.1" th REGEX "^\\.TH ")
file(STRINGS "${SOURCE}/cli/torlund-cli.1" cli_th REGEX "^\\.TH ")
foreach(check "debian/changelog|${top}|torlund (${VERSION})"
              "newest release in the metainfo|${metainfo_version}|${VERSION}"
              "manual page|${th}|\"Torlund ${VERSION}\""
              "torlund-cli's manual page|${cli_th}|\"Torlund ${VERSION}\"")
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
