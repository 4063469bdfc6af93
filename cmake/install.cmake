# Installation and the Debian package. The program finds drive Z: at <prefix>/share/quorvantel/dos
# from its own place in <prefix>/bin, so one build installs under any prefix.

install(TARGETS quorvantel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
configure_file(${CMAKE_SOURCE_DIR}/man/quorvantel.1 ${CMAKE_BINARY_DIR}/man/quorvantel.1 @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/man/quorvantel.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvantel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Quorvantel project")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "full-screen text-mode file chooser and launcher")
set(CPACK_PACKAGE_DESCRIPTION
    "Quorvantel shows a directory in a framed multi-column list, moved through with the cursor\n\
keys or the mouse, and opens the file picked with Enter: a program runs itself, any other file\n\
opens in a viewer chosen by its extension, and on request its names are written into FDATA.BAT\n\
for a calling script. It recreates a DOS-era program on Linux terminals, drive letters and 8.3\n\
names included.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Quorvantel maintainers <quorvantel@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps (package dpkg-dev) reads libc6, libstdc++6 and libgcc-s1 with their versions
# from the binaries themselves.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# LIST.COM pages text files, the hex dump and the archive lists through less.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS less)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "chafa, mpv, bwbasic, xxd, unzip, vim-tiny")
include(CPack)
