# Install step: writes the systemd unit with the program path of this prefix.
set(SCR_SERVICE_PROGRAM "${CMAKE_INSTALL_PREFIX}/bin/scrivanesrv")
set(SCR_UNIT_FILE "${CMAKE_INSTALL_PREFIX}/lib/systemd/system/ScrivaneService.service")
set(target "$ENV{DESTDIR}${SCR_UNIT_FILE}")
configure_file("${SCR_UNIT_TEMPLATE}" "${target}" @ONLY)
message(STATUS "Installing: ${target}")
