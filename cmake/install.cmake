# The installed tree, by the GNU install directories (CMAKE_INSTALL_PREFIX and
# DESTDIR as usual): the programs in bin/, the compiled help files in
# share/corvane/ (where the programs look for them beside their bin/), the
# manual pages, the desktop entry with its icon, the README, the copyright
# file and the examples in share/doc/corvane/.

# The help files, compiled from help/zq.txt by the help compiler just built.
# They stay out of a share/corvane/ of the build tree, so that the programs of
# the build tree still use only the help path of their settings.
set(CORVANE_HELP_BUILD_DIR ${CMAKE_BINARY_DIR}/help)
add_custom_command(OUTPUT ${CORVANE_HELP_BUILD_DIR}/zq.hlp ${CORVANE_HELP_BUILD_DIR}/zq.hl2
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CORVANE_HELP_BUILD_DIR}
  COMMAND corvane-helpc ${CMAKE_SOURCE_DIR}/help/zq.txt ${CORVANE_HELP_BUILD_DIR}
  DEPENDS corvane-helpc ${CMAKE_SOURCE_DIR}/help/zq.txt
  COMMENT "Compiling the help files")
add_custom_target(help_files ALL DEPENDS ${CORVANE_HELP_BUILD_DIR}/zq.hlp ${CORVANE_HELP_BUILD_DIR}/zq.hl2)

install(TARGETS corvane corvane-setup corvane-macro corvane-convert corvane-pm97 corvane-helpc
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CORVANE_HELP_BUILD_DIR}/zq.hlp ${CORVANE_HELP_BUILD_DIR}/zq.hl2
  DESTINATION ${CMAKE_INSTALL_DATADIR}/corvane)
file(GLOB CORVANE_MAN_PAGES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/man/*.1)
install(FILES ${CORVANE_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/desktop/corvane.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/desktop/corvane.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/debian/copyright
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
# Whatever examples/ holds, its scripts executable as they are; the build rules
# of an example program stay behind (the program is built and installed by them).
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples
  USE_SOURCE_PERMISSIONS PATTERN CMakeLists.txt EXCLUDE)
