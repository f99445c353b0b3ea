# cmake --install: the three programs in bin, the description files and help texts in
# share/zarvox5 (the programs look there when no editor_files folder lies beside them), the
# desktop entry, its icon and the udev rule for FTDI cables. scripts/package.sh makes a .deb.
include(GNUInstallDirs)
install(TARGETS zarvox5-configurator zarvox5-cli zarvox5-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${ZARVOX_EDITOR_FILES} DESTINATION ${CMAKE_INSTALL_DATADIR}/zarvox5)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/zarvox5-configurator.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/zarvox5-configurator.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
# udev reads /usr/lib/udev/rules.d; under another prefix the rule lands in its lib/udev.
install(FILES ${CMAKE_SOURCE_DIR}/packaging/70-zarvox5-ftdi.rules DESTINATION lib/udev/rules.d)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zarvox5-configurator)
set(CPACK_PACKAGE_VENDOR "Zarvox.5 Configurator developers")
set(CPACK_PACKAGE_CONTACT "Zarvox.5 Configurator developers <zarvox5@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Editor, updater and backup tool for the Zarvox organ sound module")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
# Debian 12's run-time packages of what the programs link, and the X11 platform plugin.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6core6 (>= 6.4), libqt6gui6 (>= 6.4), libqt6widgets6 (>= 6.4), libqt6serialport6 (>= 6.4), librtmidi6, libjack-jackd2-0 | libjack0, qt6-qpa-plugins, libc6, libstdc++6")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "jackd2")
include(CPack)
