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

# The manual pages, one roff file per language (conversor.1 in English,
# conversor.<language>.1 beside it), are installed compressed, as Debian
# keeps its manual pages; conversor-gui's page is the same one.
find_program(GZIP_PROGRAM gzip)
set(MANUAL_PAGE_LANGUAGES "" pt_BR)
set(MANUAL_PAGES)
foreach(language IN LISTS MANUAL_PAGE_LANGUAGES)
  set(language_note "")
  if(language)
    set(language_note " (${language})")
    set(source ${PACKAGING_DIR}/conversor.${language}.1)
    set(folder ${PACKAGING_BINARY_DIR}/man/${language})
    set(destination ${CMAKE_INSTALL_MANDIR}/${language}/man1)
  else()
    set(source ${PACKAGING_DIR}/conversor.1)
    set(folder ${PACKAGING_BINARY_DIR}/man/en)
    set(destination ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
  file(MAKE_DIRECTORY ${folder})
  if(GZIP_PROGRAM)
    set(page ${folder}/conversor.1.gz)
    add_custom_command(OUTPUT ${page}
      COMMAND ${GZIP_PROGRAM} -9 -n -c ${source} > ${page}
      DEPENDS ${source}
      COMMENT "Compressing the manual page${language_note}")
    list(APPEND MANUAL_PAGES ${page})
  else()
    set(page ${folder}/conversor.1)
    configure_file(${source} ${page} COPYONLY)
  endif()
  get_filename_component(page_name ${page} NAME)
  string(REPLACE "conversor.1" "conversor-gui.1" gui_page_name ${page_name})
  file(CREATE_LINK ${page_name} ${folder}/${gui_page_name} SYMBOLIC)
  install(FILES ${page} DESTINATION ${destination})
  if(TARGET conversor-gui)
    install(FILES ${folder}/${gui_page_name} DESTINATION ${destination})
  endif()
endforeach()
add_custom_target(conversor_manual_page ALL DEPENDS ${MANUAL_PAGES})

# The operator's guide, in Portuguese, with its pictures.
install(FILES ${CMAKE_SOURCE_DIR}/docs/guia-do-operador.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/imagens DESTINATION ${CMAKE_INSTALL_DOCDIR}
  FILES_MATCHING PATTERN "*.png")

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
