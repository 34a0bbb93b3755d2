# Install rules and the Debian package: the two programs, the desktop entry, the shared-mime-info
# package for *.crv98, the application icon (SVG and PNG sizes) and the help pages, where a Linux
# desktop looks for them. The names agree with those the first run registers per user
# (access/file_classes.cpp): corvid98.desktop, corvid98.xml, application/x-corvid98.
include(GNUInstallDirs)

install(TARGETS crv98-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET crv98)
  install(TARGETS crv98 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/resources/corvid98.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${PROJECT_SOURCE_DIR}/resources/corvid98.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
  install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/corvid98.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  foreach(size 16 22 24 32 48 64 128 256)
    install(FILES ${CRV_ICON_FOLDER}/${size}x${size}/corvid98.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
  file(GLOB CRV_HELP_PAGES ${PROJECT_SOURCE_DIR}/resources/help/*.html)
  install(FILES ${CRV_HELP_PAGES} DESTINATION ${CMAKE_INSTALL_DOCDIR}/help)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_PACKAGE_NAME corvid98)
set(CPACK_PACKAGE_VENDOR "Brindlecap GmbH")
set(CPACK_PACKAGE_CONTACT "Corvid 98 <corvid98@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "File encryption, decryption and wiping (Corvid 98)")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# Library dependencies from the linked programs; the desktop caches are refreshed by the
# triggers of shared-mime-info, desktop-file-utils and the icon theme, not by scripts of ours.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "shared-mime-info, desktop-file-utils")
include(CPack)
