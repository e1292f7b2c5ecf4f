# Install step: writes the systemd unit with the program path of this prefix. A
# staged install (DESTDIR set: a package is being made) puts the unit where systemd
# looks for it and runs the service as the system user the package creates.
set(SCR_SERVICE_PROGRAM "${CMAKE_INSTALL_PREFIX}/bin/scrivanesrv")
if(DEFINED ENV{DESTDIR} AND NOT "$ENV{DESTDIR}" STREQUAL "")
  set(SCR_UNIT_FILE "/lib/systemd/system/ScrivaneService.service")
  set(SCR_UNIT_ACCOUNT "User=scrivane\nGroup=scrivane\n")
else()
  set(SCR_UNIT_FILE "${CMAKE_INSTALL_PREFIX}/lib/systemd/system/ScrivaneService.service")
  set(SCR_UNIT_ACCOUNT "")
endif()
set(target "$ENV{DESTDIR}${SCR_UNIT_FILE}")
configure_file("${SCR_UNIT_TEMPLATE}" "${target}" @ONLY)
message(STATUS "Installing: ${target}")
