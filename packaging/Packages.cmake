# Debian packages, made by "cpack -G DEB" in the build folder (scripts/package):
#   scrivane-server   scrivanesrv, qbsql, qbwire, scrivane-setup, the unit, the
#                     folders under /opt/scrivane, /etc/orvantic/registry.ini
#   scrivane-manager  scrivanemgr, once the tree builds it
#   scrivane-studio   qbstudio, once the tree builds it
#   scrivane-help     the help manual qbsystem.pdf that both window programs open
# Depends are found by dpkg-shlibdeps; the maintainer scripts of the server are in
# debian/server.
set(SCR_PACKAGE_ROOT /opt/scrivane)

set(SCR_PACKAGE_COMPONENTS server)
foreach(program IN ITEMS scrivanemgr:manager qbstudio:studio)
  string(REPLACE ":" ";" pair "${program}")
  list(GET pair 0 target)
  list(GET pair 1 component)
  if(TARGET ${target})
    list(APPEND SCR_PACKAGE_COMPONENTS ${component})
    install(FILES desktop/${target}.desktop DESTINATION /usr/share/applications
      COMPONENT ${component})
    install(FILES desktop/${target}.svg DESTINATION /usr/share/icons/hicolor/scalable/apps
      COMPONENT ${component})
  endif()
endforeach()

# The help manual, beside both window programs, is a package of its own.
if(SCR_PACKAGE_COMPONENTS MATCHES "manager|studio")
  list(APPEND SCR_PACKAGE_COMPONENTS help)
endif()

# Every package: its copyright file, the changelog (written by PackageDocs.cmake
# when cpack runs) and the lintian overrides of the layout under /opt.
set(SCR_PACKAGE_DOC_DIR ${CMAKE_CURRENT_BINARY_DIR}/doc)
file(MAKE_DIRECTORY ${SCR_PACKAGE_DOC_DIR})
foreach(component IN LISTS SCR_PACKAGE_COMPONENTS)
  set(SCR_PACKAGE_NAME scrivane-${component})
  configure_file(debian/lintian-overrides.in ${SCR_PACKAGE_DOC_DIR}/${SCR_PACKAGE_NAME}.overrides
    @ONLY)
  install(FILES debian/copyright
    DESTINATION /usr/share/doc/${SCR_PACKAGE_NAME} COMPONENT ${component})
  # Only cpack writes the changelog: a plain "cmake --install" goes on without it.
  install(FILES ${SCR_PACKAGE_DOC_DIR}/changelog.gz OPTIONAL
    DESTINATION /usr/share/doc/${SCR_PACKAGE_NAME} COMPONENT ${component})
  install(FILES ${SCR_PACKAGE_DOC_DIR}/${SCR_PACKAGE_NAME}.overrides
    DESTINATION /usr/share/lintian/overrides RENAME ${SCR_PACKAGE_NAME} COMPONENT ${component})
endforeach()
set(CPACK_SCR_DOC_DIR ${SCR_PACKAGE_DOC_DIR})
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_SOURCE_DIR}/PackageDocs.cmake)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME scrivane)
set(CPACK_PACKAGE_VENDOR "Orvantic")
set(CPACK_PACKAGE_CONTACT "Orvantic Scrivane team <scrivane@orvantic.example>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX ${SCR_PACKAGE_ROOT})
set(CPACK_INSTALL_PREFIX ${SCR_PACKAGE_ROOT})
# The unit and the registry file lie outside the prefix: install into a staged root.
set(CPACK_SET_DESTDIR ON)
set(CPACK_COMPONENTS_ALL ${SCR_PACKAGE_COMPONENTS})
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION database)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_SERVER_PACKAGE_NAME scrivane-server)
set(CPACK_DEBIAN_SERVER_PACKAGE_DEPENDS "adduser, sqlite3, debconf (>= 0.5) | debconf-2.0")
set(CPACK_COMPONENT_SERVER_DESCRIPTION
    "networked data and document service\nscrivanesrv holds named database instances (SQLite, PostgreSQL and other\ndatabases through ODBC) with their document archives and serves TCP\nclients; qbsql is its command-line client and qbwire a packet inspector.\nInstalls under /opt/scrivane and runs as the system user scrivane.")
set(server_scripts ${CMAKE_CURRENT_SOURCE_DIR}/debian/server)
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_EXTRA
    ${server_scripts}/conffiles ${server_scripts}/config ${server_scripts}/templates
    ${server_scripts}/postinst ${server_scripts}/prerm ${server_scripts}/postrm)

set(CPACK_DEBIAN_MANAGER_PACKAGE_NAME scrivane-manager)
set(CPACK_DEBIAN_MANAGER_PACKAGE_SECTION admin)
# The window programs need a platform plugin, Qt's own Chinese texts (standard buttons,
# file dialogs) and a CJK font for their Chinese texts.
set(CPACK_DEBIAN_MANAGER_PACKAGE_DEPENDS
    "scrivane-server, scrivane-help, qt6-qpa-plugins, qt6-translations-l10n")
set(CPACK_DEBIAN_MANAGER_PACKAGE_RECOMMENDS "fonts-wqy-zenhei")
set(CPACK_COMPONENT_MANAGER_DESCRIPTION
    "administrator's program of the Scrivane data service\nscrivanemgr starts and stops the service and edits its parameters,\ndatabase instances, user accounts and query schemes.")

set(CPACK_DEBIAN_STUDIO_PACKAGE_NAME scrivane-studio)
set(CPACK_DEBIAN_STUDIO_PACKAGE_SECTION database)
set(CPACK_DEBIAN_STUDIO_PACKAGE_DEPENDS "scrivane-help, qt6-qpa-plugins, qt6-translations-l10n")
set(CPACK_DEBIAN_STUDIO_PACKAGE_RECOMMENDS "fonts-wqy-zenhei")
set(CPACK_COMPONENT_STUDIO_DESCRIPTION
    "workbench for Scrivane data services\nqbstudio connects to data services, runs SQL in query windows, exports\nresults, keeps bookmarks, uploads and downloads archived documents and\nruns reports.")

set(CPACK_DEBIAN_HELP_PACKAGE_NAME scrivane-help)
set(CPACK_DEBIAN_HELP_PACKAGE_SECTION doc)
set(CPACK_DEBIAN_HELP_PACKAGE_ARCHITECTURE all)
set(CPACK_COMPONENT_HELP_DESCRIPTION
    "help manual of the Scrivane programs\nqbsystem.pdf, the manual that the workbench's 帮助手册 and the\nmanager's 打开帮助文档 open: the workbench, reports, analysis, the\nmanager and the operation of the data service.")

include(CPack)
