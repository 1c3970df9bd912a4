# Every translation is complete and current: lupdate, run over the window
# side's sources into a copy of each .ts file, finds nothing to add, change
# or drop, and no entry is left unfinished or empty.
#   -DLUPDATE=... -DTS_FILES=a.ts;b.ts -DSOURCES=x.cpp;y.h -DOPTIONS=... -DWORK=<scratch folder>
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(failures "")
foreach(ts IN LISTS TS_FILES)
  get_filename_component(name "${ts}" NAME)
  set(copy "${WORK}/${name}")
  configure_file("${ts}" "${copy}" COPYONLY)
  execute_process(COMMAND "${LUPDATE}" -silent ${OPTIONS} ${SOURCES} -ts "${copy}"
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT result EQUAL 0)
    string(APPEND failures "lupdate failed on ${name}: ${out}\n")
    continue()
  endif()
  file(READ "${ts}" committed)
  file(READ "${copy}" current)
  if(NOT committed STREQUAL current)
    execute_process(COMMAND diff -u "${ts}" "${copy}" OUTPUT_VARIABLE difference)
    string(APPEND failures "${name} is not up to date with the sources "
           "(cmake --build build --target update_translations, then translate):\n${difference}\n")
  endif()
  # A semicolon would split CMake's list of the entries.
  string(REPLACE ";" "," listable "${current}")
  string(REGEX MATCHALL "<source>[^<]*</source>[ \n]*<translation( type=\"[a-z]+\")?>[^<]*</translation>"
         entries "${listable}")
  foreach(entry IN LISTS entries)
    if(entry MATCHES "type=\"(unfinished|vanished|obsolete)\"" OR entry MATCHES "<translation[^>]*></translation>")
      string(APPEND failures "${name}: not translated: ${entry}\n")
    endif()
  endforeach()
  string(REGEX MATCHALL "<message" messages "${listable}")
  list(LENGTH messages message_count)
  list(LENGTH entries entry_count)
  if(message_count EQUAL 0 OR NOT message_count EQUAL entry_count)
    string(APPEND failures "${name}: ${entry_count} plain entries of ${message_count} messages\n")
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK}")
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
