# cmake --install: the three programs in bin, the description files and help texts in
# share/zarvox5 (the programs look there when no editor_files folder lies beside them), the
# desktop entry, its icon, AppStream metadata, man pages, bash completion and the udev rule
# for FTDI cables. scripts/package.sh makes a .deb of it.
include(GNUInstallDirs)
install(TARGETS zarvox5-configurator zarvox5-cli zarvox5-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${ZARVOX_EDITOR_FILES} DESTINATION ${CMAKE_INSTALL_DATADIR}/zarvox5)
set(ZARVOX_PACKAGING ${CMAKE_SOURCE_DIR}/packaging)
install(FILES ${ZARVOX_PACKAGING}/zarvox5-configurator.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${ZARVOX_PACKAGING}/zarvox5-configurator.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${ZARVOX_PACKAGING}/zarvox5-configurator.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
        RENAME org.zarvox5.configurator.metainfo.xml)
install(FILES ${ZARVOX_PACKAGING}/zarvox5-cli.bash DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME zarvox5-cli)

# Man pages and the changelog compressed as Debian wants them: gzip -9n, no name or time inside.
find_program(ZARVOX_GZIP gzip REQUIRED)
set(ZARVOX_DOC_DIR ${CMAKE_BINARY_DIR}/packaging)
foreach(page zarvox5-configurator zarvox5-cli zarvox5-sim)
  add_custom_command(OUTPUT ${ZARVOX_DOC_DIR}/${page}.1.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ZARVOX_DOC_DIR}
    COMMAND ${ZARVOX_GZIP} -9nc ${ZARVOX_PACKAGING}/man/${page}.1 > ${ZARVOX_DOC_DIR}/${page}.1.gz
    DEPENDS ${ZARVOX_PACKAGING}/man/${page}.1)
  list(APPEND ZARVOX_DOCS ${ZARVOX_DOC_DIR}/${page}.1.gz)
  install(FILES ${ZARVOX_DOC_DIR}/${page}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
add_custom_command(OUTPUT ${ZARVOX_DOC_DIR}/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${ZARVOX_DOC_DIR}
  COMMAND ${ZARVOX_GZIP} -9nc ${ZARVOX_PACKAGING}/changelog > ${ZARVOX_DOC_DIR}/changelog.gz
  DEPENDS ${ZARVOX_PACKAGING}/changelog)
add_custom_target(zarvox_docs ALL DEPENDS ${ZARVOX_DOCS} ${ZARVOX_DOC_DIR}/changelog.gz)
install(FILES ${ZARVOX_DOC_DIR}/changelog.gz ${ZARVOX_PACKAGING}/copyright
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/zarvox5-configurator)
install(FILES ${ZARVOX_PACKAGING}/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME zarvox5-configurator)

# udev reads /lib/udev/rules.d, where Debian 12 packages put their rules; under another
# prefix the rule lands in its lib/udev.
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(ZARVOX_UDEV_DIR /lib/udev/rules.d)
else()
  set(ZARVOX_UDEV_DIR lib/udev/rules.d)
endif()
install(FILES ${ZARVOX_PACKAGING}/70-zarvox5-ftdi.rules DESTINATION ${ZARVOX_UDEV_DIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zarvox5-configurator)
set(CPACK_PACKAGE_VENDOR "The Zarvox.5 Configurator developers")
set(CPACK_PACKAGE_CONTACT "Zarvox.5 Configurator developers <maintainers@zarvox5.example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "editor, updater and backup tool for the Zarvox organ sound module")
set(CPACK_PACKAGE_DESCRIPTION
    "A desktop program for technicians and musicians who look after a Zarvox
organ sound module: edit its parameters, update its firmware and sound data,
back it up and finalize it, over USB MIDI (System Exclusive) or an FTDI
USB-serial cable.
.
The package holds three programs: zarvox5-configurator, the desktop program;
zarvox5-cli, the same operations from a shell, for scripts and the workshop;
and zarvox5-sim, a software module on a pseudo-terminal for demos and training.
A udev rule lets the user at the seat open FTDI cables.")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://zarvox5.example.org/")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Stripped programs; their debug symbols go into a -dbgsym package of their own (CPack
# strips them itself when it takes the symbols out: stripped earlier, none would be left).
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
# Debian 12's run-time packages of what the programs link, the X11 platform plugin and the
# SVG icon plugin that draws the window icon.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6core6 (>= 6.4), libqt6gui6 (>= 6.4), libqt6widgets6 (>= 6.4), libqt6serialport6 (>= 6.4), librtmidi6, libjack-jackd2-0 | libjack0, qt6-qpa-plugins, libqt6svg6, libc6, libstdc++6")
# A JACK server is one way to reach MIDI ports, never needed: ALSA serves a desktop.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "jackd2")
include(CPack)
