# The Debian package of the program (scripts/package.sh): built from this build tree, binaries stripped,
# library dependencies computed by dpkg-shlibdeps; only what no binary links is named by hand.
install(TARGETS nivaro nivaro-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${NIVARO_TEMPLATE_FILES} DESTINATION ${NIVARO_INSTALL_SHAREDIR}/src)
install(FILES ${NIVARO_MANPAGE}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/app/package/nivaro.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/app/package/nivaro.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${CMAKE_SOURCE_DIR}/refdata/README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/nivaro RENAME Referenzdaten.md)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME nivaro)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Nivaro")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Düngeplanung und Aufzeichnungen nach der Düngeverordnung")
set(CPACK_PACKAGE_DESCRIPTION
    "Düngebedarfsermittlung für Stickstoff und Phosphat, Aufzeichnungen der Düngungsmaßnahmen,
Nährstoffvergleich, Berichte, Meldedateien und die Importdateien für webKALMO.
Die Daten liegen in einer verschlüsselten Datenbank im Ordner ~/.local/share/Nivaro
des Benutzers; das Entfernen des Pakets lässt sie unverändert.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Nivaro-Projekt")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, not linked: the window system plugins of Qt, the German hyphenation patterns
# of the reports, the fonts of the reports.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, hyphen-de, fontconfig, fonts-dejavu-core, fonts-dejavu-extra")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
