# The panel backups' own file type, as a desktop sees it once the package is
# installed: the type's file and the desktop entry in a data folder of the
# test's own, merged with the system's types by update-mime-database as the
# package's trigger does. A panel backup is that type (by GLib, which GNOME's
# file managers ask, and by Qt, which KDE's ask) and is offered Torlund; a
# plain XML file stays application/xml and is not.
cmake_policy(VERSION 3.25)
set(id com.halvik.Torlund)
set(type application/vnd.halvik.panel-backup+xml)
find_program(UPDATE_MIME_DATABASE update-mime-database)
find_program(UPDATE_DESKTOP_DATABASE update-desktop-database)
find_program(GIO gio)
set(system_types /usr/share/mime/packages/freedesktop.org.xml)
if(NOT UPDATE_MIME_DATABASE OR NOT EXISTS "${system_types}" OR NOT GIO OR NOT UPDATE_DESKTOP_DATABASE)
  message("SKIPPED: needs shared-mime-info, desktop-file-utils and gio (scripts/install-deps tests)")
  return()
endif()

file(REMOVE_RECURSE "${WORK}")
set(data "${WORK}/data")
file(MAKE_DIRECTORY "${data}/mime/packages" "${data}/applications" "${WORK}/home" "${WORK}/files")
file(COPY_FILE "${system_types}" "${data}/mime/packages/freedesktop.org.xml")
file(COPY_FILE "${SOURCE}/app/resources/${id}.mime.xml" "${data}/mime/packages/${id}.xml")
file(COPY_FILE "${SOURCE}/app/resources/${id}.desktop" "${data}/applications/${id}.desktop")
execute_process(COMMAND "${UPDATE_MIME_DATABASE}" "${data}/mime" RESULT_VARIABLE result ERROR_VARIABLE err)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "update-mime-database: ${err}")
endif()
execute_process(COMMAND "${UPDATE_DESKTOP_DATABASE}" "${data}/applications" RESULT_VARIABLE result ERROR_VARIABLE err)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "update-desktop-database: ${err}")
endif()

# The cases: name, content, the type expected.
set(files "${WORK}/files")
file(READ "${SOURCE}/tools/panel-simulator/sample/KR-730Backup.XML" kr)
string(REPLACE "KR-730Backup" "KN-730Backup" kn "${kr}")
set(plain "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<config>\n  <item name=\"a\"/>\n</config>\n")
# Mentions a model's tag only after the first 1024 bytes, where Torlund's check does not look.
string(REPEAT "<!-- padding -->\n" 80 padding)
set(late "<?xml version=\"1.0\"?>\n<notes>\n${padding}<KR-730Backup/>\n</notes>\n")
set(cases
  "KR-730Backup-127.0.0.1-2026-12-18.XML|kr|${type}"
  "site4-backup.xml|kn|${type}"
  "addresses.xml|plain|application/xml"
  "notes.xml|late|application/xml"
  "backup-copy.txt|kr|text/plain")
set(names "")
foreach(case ${cases})
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 name)
  list(GET case 1 content)
  file(WRITE "${files}/${name}" "${${content}}")
  list(APPEND names "${name}")
endforeach()

set(ENV{XDG_DATA_DIRS} "${data}")
set(ENV{XDG_DATA_HOME} "${WORK}/home")
set(ENV{XDG_CONFIG_HOME} "${WORK}/home")
set(ENV{XDG_CONFIG_DIRS} "${WORK}/home")
set(ENV{GIO_USE_VFS} local)
# GLib lists an entry only when its program is on PATH.
set(ENV{PATH} "${PROGRAM_DIR}:$ENV{PATH}")

function(check_types tool)
  foreach(case ${cases})
    string(REPLACE "|" ";" case "${case}")
    list(GET case 0 name)
    list(GET case 2 expected)
    if(tool STREQUAL gio)
      execute_process(COMMAND "${GIO}" info -a standard::content-type "${files}/${name}"
                      OUTPUT_VARIABLE out ERROR_VARIABLE err)
      string(REGEX MATCH "standard::content-type: ([^\n]*)" _ "${out}")
    else()
      execute_process(COMMAND "${PROBE}" "${files}/${name}" OUTPUT_VARIABLE out ERROR_VARIABLE err)
      string(REGEX MATCH ": ([^\n]*)" _ "${out}")
    endif()
    if(NOT CMAKE_MATCH_1 STREQUAL expected)
      message(FATAL_ERROR "${tool}: ${name} is '${CMAKE_MATCH_1}', not ${expected}\n${out}${err}")
    endif()
  endforeach()
endfunction()
check_types(gio)
check_types(qt)

# Torlund is offered for its type, and not for XML at large.
execute_process(COMMAND "${GIO}" mime "${type}" OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT out MATCHES "${id}.desktop")
  message(FATAL_ERROR "gio mime ${type} does not offer ${id}.desktop:\n${out}${err}")
endif()
execute_process(COMMAND "${GIO}" mime application/xml OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(out MATCHES "${id}.desktop")
  message(FATAL_ERROR "XML files at large are offered Torlund:\n${out}")
endif()
