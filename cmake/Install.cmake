# Installing Vantory (cmake --install, GNUInstallDirs) and packaging it as a
# .deb (cpack). Every file goes to a path below the prefix; the programs find
# their data from their own folder (platform/InstalledFiles), so any prefix
# works and so does the build tree, where the manual is copied to
# share/vantory/manual beside the programs. data/installed-files.txt lists
# what an install holds; scripts/check-install.sh compares.

set(VANTORY_DATA_OUT ${PROJECT_BINARY_DIR}/data)
set(VANTORY_INSTALL_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/vantory)

# --- The programs and their manual pages, compressed as Debian wants them.
install(TARGETS vantory-scan RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
set(VANTORY_MAN_PAGES vantory-scan)
if(TARGET vantory)
  install(TARGETS vantory RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  list(APPEND VANTORY_MAN_PAGES vantory)
endif()

set(VANTORY_MAN_OUTPUTS)
foreach(page IN LISTS VANTORY_MAN_PAGES)
  configure_file(${PROJECT_SOURCE_DIR}/data/man/${page}.1 ${VANTORY_DATA_OUT}/man/${page}.1 @ONLY)
  add_custom_command(OUTPUT ${VANTORY_DATA_OUT}/man/${page}.1.gz
    COMMAND gzip -9nkf ${page}.1
    WORKING_DIRECTORY ${VANTORY_DATA_OUT}/man
    DEPENDS ${VANTORY_DATA_OUT}/man/${page}.1
    VERBATIM)
  list(APPEND VANTORY_MAN_OUTPUTS ${VANTORY_DATA_OUT}/man/${page}.1.gz)
  install(FILES ${VANTORY_DATA_OUT}/man/${page}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

# --- The copyright file and the change log, as Debian keeps them.
add_custom_command(OUTPUT ${VANTORY_DATA_OUT}/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/data/changelog changelog
  COMMAND gzip -9nf changelog
  WORKING_DIRECTORY ${VANTORY_DATA_OUT}
  DEPENDS ${PROJECT_SOURCE_DIR}/data/changelog
  VERBATIM)
add_custom_target(vantory_compressed_docs ALL DEPENDS ${VANTORY_MAN_OUTPUTS} ${VANTORY_DATA_OUT}/changelog.gz)
install(FILES ${PROJECT_SOURCE_DIR}/data/copyright ${VANTORY_DATA_OUT}/changelog.gz
  DESTINATION ${VANTORY_INSTALL_DOCDIR})

if(TARGET vantory)
  # --- The desktop entry, the metainfo and the icons, named by the app id.
  # The desktop entry names the program by the prefix given to `cmake
  # --install`, so it is written then (cmake/InstallDesktopEntry.cmake).
  configure_file(${PROJECT_SOURCE_DIR}/data/org.vantory.Vantory.metainfo.xml.in
    ${VANTORY_DATA_OUT}/${VANTORY_APP_ID}.metainfo.xml @ONLY)
  install(CODE "
    set(VANTORY_DESKTOP_TEMPLATE \"${PROJECT_SOURCE_DIR}/data/org.vantory.Vantory.desktop.in\")
    set(VANTORY_DESKTOP_STAGE \"${VANTORY_DATA_OUT}/install-desktop\")
    set(VANTORY_DESKTOP_NAME \"${VANTORY_APP_ID}.desktop\")
    set(VANTORY_INSTALL_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
    set(VANTORY_INSTALL_DATADIR \"${CMAKE_INSTALL_DATADIR}\")
    set(VANTORY_APP_NAME \"${VANTORY_APP_NAME}\")
    set(VANTORY_APP_ID \"${VANTORY_APP_ID}\")
    include(\"${PROJECT_SOURCE_DIR}/cmake/InstallDesktopEntry.cmake\")")
  install(FILES ${VANTORY_DATA_OUT}/${VANTORY_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

  foreach(size 16 22 24 32 48 64 128 256 512)
    install(FILES ${PROJECT_SOURCE_DIR}/data/icons/hicolor/${size}x${size}/apps/org.vantory.Vantory.png
      DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
      RENAME ${VANTORY_APP_ID}.png)
  endforeach()
  install(FILES ${PROJECT_SOURCE_DIR}/resources/org.vantory.Vantory.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
    RENAME ${VANTORY_APP_ID}.svg)

  # --- The manual the help action opens: installed under share/vantory, and
  # copied into the build tree so that build/vantory and the tests find it.
  file(GLOB VANTORY_MANUAL_FILES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/data/manual/*)
  set(VANTORY_MANUAL_STAGE ${PROJECT_BINARY_DIR}/share/vantory/manual)
  add_custom_command(OUTPUT ${VANTORY_DATA_OUT}/manual.stamp
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${VANTORY_MANUAL_STAGE}
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${PROJECT_SOURCE_DIR}/data/manual ${VANTORY_MANUAL_STAGE}
    COMMAND ${CMAKE_COMMAND} -E touch ${VANTORY_DATA_OUT}/manual.stamp
    DEPENDS ${VANTORY_MANUAL_FILES}
    VERBATIM)
  add_custom_target(vantory_manual ALL DEPENDS ${VANTORY_DATA_OUT}/manual.stamp)
  add_dependencies(vantory vantory_manual)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/manual/ DESTINATION ${CMAKE_INSTALL_DATADIR}/vantory/manual)
endif()

# --- The .deb: cpack in a Release build folder makes vantory_VERSION_ARCH.deb.
set(VANTORY_PACKAGE_CONTACT "The Vantory developers <developers@vantory.org>" CACHE STRING
  "The Maintainer field of the .deb")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vantory)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Vantory developers")
set(CPACK_PACKAGE_CONTACT ${VANTORY_PACKAGE_CONTACT})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps finds the libraries; the SVG plugins that draw the icons
# are loaded at run time and named here. Qt's GTK platform theme brings
# GNOME's own file chooser, the portal theme the portal's (KDE's, a sandbox's).
set(CPACK_DEBIAN_PACKAGE_DEPENDS libqt6svg6)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "udisks2, qt6-wayland, qt6-gtk-platformtheme")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "gnome-disk-utility, qt6-xdgdesktopportal-platformtheme")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "see where disk space goes")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Vantory shows the mounted drives with their fill, and measures the home
folder or any folder with a fast multi-threaded scan into a tree of sizes
that is browsed one level at a time, largest first. Scans are recorded in a
history and open again without scanning; files can be previewed.
.
The package also holds vantory-scan, the same scan engine on the command
line, which prints a table or JSON and suits scanning a server over SSH.")
include(CPack)
