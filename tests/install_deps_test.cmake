# What scripts/install-deps would install for each purpose: the demo's list
# holds no FTP server and none of the tests' services, and the tests' list
# installs no FTP server either (their vsftpd is unpacked, never installed).
cmake_policy(VERSION 3.25)
set(script "${SOURCE}/scripts/install-deps")

function(packages_of purpose out)
  separate_arguments(purpose UNIX_COMMAND "${purpose}")
  execute_process(COMMAND sh "${script}" --print ${purpose} RESULT_VARIABLE result
                  OUTPUT_VARIABLE text ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "install-deps --print ${purpose}: status ${result}\n${err}")
  endif()
  string(STRIP "${text}" text)
  string(REPLACE "\n" ";" list "${text}")
  if(list STREQUAL "")
    message(FATAL_ERROR "install-deps --print ${purpose} lists nothing")
  endif()
  set(${out} ${list} PARENT_SCOPE)
endfunction()

# A package that is an FTP server by its name, or by the virtual package
# Debian's FTP servers provide where apt knows the package.
find_program(APT_CACHE apt-cache)
function(check_no_server purpose forbidden)
  packages_of(${purpose} list)
  foreach(package ${list})
    if(package MATCHES "${forbidden}")
      message(FATAL_ERROR "install-deps ${purpose} would install ${package}")
    endif()
  endforeach()
  if(APT_CACHE)
    execute_process(COMMAND "${APT_CACHE}" show --no-all-versions ${list}
                    OUTPUT_VARIABLE records ERROR_QUIET)
    string(REGEX MATCH "Package: [^\n]*\n([^\n]+\n)*Provides:[^\n]*ftp-server" server "${records}")
    if(server)
      message(FATAL_ERROR "install-deps ${purpose} would install an FTP server:\n${server}")
    endif()
  endif()
endfunction()

set(ftp_servers "^ftpd|-ftpd$|-ftpd-|^vsftpd$|^proftpd|^pure-ftpd|^tnftpd$|^bftpd$|^wu-ftpd")
check_no_server(demo "${ftp_servers}|^libpam-pwdfile$|^gnome-keyring$|^nftables$|^libgtest")
check_no_server(tests "${ftp_servers}")
check_no_server("tests sanitizers packaging" "${ftp_servers}")

# The default purpose is the demo's; the older spellings still work.
packages_of("" default_list)
packages_of(demo demo_list)
if(NOT default_list STREQUAL demo_list)
  message(FATAL_ERROR "install-deps without a purpose is not the demo's list")
endif()
packages_of(--packaging packaging_list)
if(NOT "lintian" IN_LIST packaging_list)
  message(FATAL_ERROR "install-deps --packaging lacks lintian")
endif()

execute_process(COMMAND sh "${script}" --print nonsense RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
if(NOT result EQUAL 2)
  message(FATAL_ERROR "an unknown purpose gave status ${result}, not 2")
endif()
