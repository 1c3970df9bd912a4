# Writes the user's guide that the package installs (OUT) from README.md
# (README): its user's part, without the set-up commands at its top, the
# passages marked <!-- source tree --> and the sections on development and
# the benchmark, which speak of a source tree and a build a user has not.
# README.md stays the one text; Menu > Help and the manual pages take their
# tables from it too.
cmake_policy(VERSION 3.25)
file(READ "${README}" text)
string(FIND "${text}" "\n## What it does" start)
if(start LESS 0)
  message(FATAL_ERROR "README.md has no \"## What it does\"")
endif()
string(SUBSTRING "${text}" ${start} -1 text)

# The passages for the source tree.
while(TRUE)
  # Each mark is a line of its own.
  string(FIND "${text}" "\n<!-- source tree -->\n" open)
  if(open LESS 0)
    break()
  endif()
  string(FIND "${text}" "\n<!-- /source tree -->\n" close)
  if(close LESS open)
    message(FATAL_ERROR "README.md: a <!-- source tree --> passage without its end")
  endif()
  math(EXPR open "${open} + 1")
  string(SUBSTRING "${text}" 0 ${open} before)
  math(EXPR after "${close} + 23")
  string(SUBSTRING "${text}" ${after} -1 rest)
  string(REGEX REPLACE "\n\n+$" "\n\n" before "${before}")
  string(REGEX REPLACE "^\n+" "" rest "${rest}")
  set(text "${before}${rest}")
endwhile()

# The developers' sections.
foreach(heading "## Development" "## Benchmark")
  string(FIND "${text}" "\n${heading}\n" at)
  if(at LESS 0)
    continue()
  endif()
  string(SUBSTRING "${text}" 0 ${at} before)
  math(EXPR from "${at} + 1")
  string(SUBSTRING "${text}" ${from} -1 rest)
  string(FIND "${rest}" "\n## " next)
  if(next LESS 0)
    set(rest "")
  else()
    math(EXPR next "${next} + 1")
    string(SUBSTRING "${rest}" ${next} -1 rest)
  endif()
  set(text "${before}\n${rest}")
endforeach()

file(WRITE "${OUT}" "# Torlund: the user's guide

Torlund, the Halvik restore utility, takes a KR-730 or KN-730 panel's XML backup from the
panel before a factory reset and sends it back afterwards, over FTP. This guide says what to
do, what each failure means and what to do about it, and how to use the terminal tool,
`torlund-cli`. The manual pages (`man Torlund`, `man torlund-cli`) have the same in brief.
${text}")
