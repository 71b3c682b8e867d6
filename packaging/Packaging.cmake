# What an installed conversor needs beside its programs, and the Debian
# package that holds it all (`make package`, or cpack in the build folder).
# The translations need no files of their own: they are built into the
# programs.

set(PACKAGING_DIR ${CMAKE_CURRENT_LIST_DIR})
set(PACKAGING_BINARY_DIR ${CMAKE_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${PACKAGING_BINARY_DIR})

# The window in the desktop's menus, with its icon (drawn for this project).
if(TARGET conversor-gui)
  install(FILES ${PACKAGING_DIR}/conversor.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${PACKAGING_DIR}/conversor.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endif()

# The manual page is written in roff and installed compressed, as Debian
# keeps its manual pages; conversor-gui's page is the same one.
find_program(GZIP_PROGRAM gzip)
if(GZIP_PROGRAM)
  set(MANUAL_PAGE ${PACKAGING_BINARY_DIR}/conversor.1.gz)
  add_custom_command(OUTPUT ${MANUAL_PAGE}
    COMMAND ${GZIP_PROGRAM} -9 -n -c ${PACKAGING_DIR}/conversor.1 > ${MANUAL_PAGE}
    DEPENDS ${PACKAGING_DIR}/conversor.1
    COMMENT "Compressing the manual page")
  add_custom_target(conversor_manual_page ALL DEPENDS ${MANUAL_PAGE})
else()
  set(MANUAL_PAGE ${PACKAGING_DIR}/conversor.1)
endif()
get_filename_component(MANUAL_PAGE_NAME ${MANUAL_PAGE} NAME)
string(REPLACE "conversor.1" "conversor-gui.1" GUI_MANUAL_PAGE_NAME ${MANUAL_PAGE_NAME})
file(CREATE_LINK ${MANUAL_PAGE_NAME} ${PACKAGING_BINARY_DIR}/${GUI_MANUAL_PAGE_NAME} SYMBOLIC)
install(FILES ${MANUAL_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
if(TARGET conversor-gui)
  install(FILES ${PACKAGING_BINARY_DIR}/${GUI_MANUAL_PAGE_NAME} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

install(FILES ${PACKAGING_DIR}/conversor.bash-completion
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME conversor)

# cpack packs what was built and builds nothing itself (`make package`
# builds the programs first), so that the package's test can run beside
# the other tests, whose programs a build would be relinking.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME conversor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "brings municipal spreadsheet data into a Firebird database")
# The summary above heads it.
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Runs the fixed conversion routines of a municipality's tax-administration\n"
  "database on workbooks (.xls, .xlsx, .ods, .csv): conversor on the command\n"
  "line, conversor-gui in a window. Firebird is reached embedded (a database\n"
  "file) or on a server.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "conversor developers <conversor@example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
# The libraries the programs link come from dpkg-shlibdeps. What it cannot
# see is loaded at run time: Firebird's engine, which opens a database file
# without a server (the default), and Qt's SVG plugins, which draw the
# window's icon. Qt's own translations only translate Qt's dialogs.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "firebird3.0-server-core")
if(TARGET conversor-gui)
  string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", libqt6svg6")
endif()
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
include(CPack)
