# Installation and the Debian package. The program finds drive Z: at <prefix>/libexec/quorvantel
# from its own place in <prefix>/bin, so one build installs under any prefix.

set(QV_MAINTAINER "Quorvantel maintainers <maintainers@quorvantel.invalid>"
    CACHE STRING "The package's maintainer, as Debian's Maintainer field and changelog name it")

# The manual page and the changelog go out compressed as Debian wants them: gzip -9, and -n so
# that no name or time stamp makes two builds differ.
find_program(QV_GZIP gzip REQUIRED)
configure_file(${CMAKE_SOURCE_DIR}/man/quorvantel.1 ${CMAKE_BINARY_DIR}/man/quorvantel.1 @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/cmake/debian/changelog.in ${CMAKE_BINARY_DIR}/doc/changelog
               @ONLY)
set(compressed_docs)
foreach(doc man/quorvantel.1 doc/changelog)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/${doc}.gz
                     COMMAND ${QV_GZIP} -9nf -k ${CMAKE_BINARY_DIR}/${doc}
                     DEPENDS ${CMAKE_BINARY_DIR}/${doc})
  list(APPEND compressed_docs ${CMAKE_BINARY_DIR}/${doc}.gz)
endforeach()
add_custom_target(compressed_docs ALL DEPENDS ${compressed_docs})

# Stripped by make install (cmake --install --strip) and by the package.
install(TARGETS quorvantel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_BINARY_DIR}/man/quorvantel.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The shell functions (qcd, Alt-I) for a user's start-up file to source, and the completions
# where bash-completion, zsh and fish look for them under the prefix. The prefix is known only
# when the files are installed (make install PREFIX=, the package's /usr), so zsh's directory is
# chosen then: vendor-completions under /usr, where Debian's packages put theirs, and elsewhere
# site-functions, which Debian's zsh reads under /usr/local. fish reads its vendor_completions.d
# under /usr, and under another prefix only when XDG_DATA_DIRS names that prefix's share.
install(FILES ${CMAKE_SOURCE_DIR}/shell/quorvantel.bash ${CMAKE_SOURCE_DIR}/shell/quorvantel.zsh
              ${CMAKE_SOURCE_DIR}/shell/quorvantel.fish
        DESTINATION ${CMAKE_INSTALL_DATADIR}/quorvantel/shell)
# The desktop's file dialog: the wrapper xdg-desktop-portal-termfilechooser runs.
install(PROGRAMS ${CMAKE_SOURCE_DIR}/shell/portal/quorvantel-wrapper.sh
        DESTINATION ${CMAKE_INSTALL_DATADIR}/quorvantel/shell/portal)
install(FILES ${CMAKE_SOURCE_DIR}/shell/completion/quorvantel.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME quorvantel)
install(
  CODE "
  if(CMAKE_INSTALL_PREFIX STREQUAL /usr)
    set(qv_zsh_dir vendor-completions)
  else()
    set(qv_zsh_dir site-functions)
  endif()
  file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/zsh/\${qv_zsh_dir}\"
       TYPE FILE FILES \"${CMAKE_SOURCE_DIR}/shell/completion/_quorvantel\")")
install(FILES ${CMAKE_SOURCE_DIR}/shell/completion/quorvantel.fish
        DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/cmake/debian/copyright
              ${CMAKE_BINARY_DIR}/doc/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The one line that sets a shell up, said last, as the shells find no functions by themselves.
install(
  CODE [[
  message(STATUS "For qcd and Alt-I, one line in the shell's start-up file:\n"
                 "     eval \"$(quorvantel --shell=bash)\"    in ~/.bashrc\n"
                 "     eval \"$(quorvantel --shell=zsh)\"     in ~/.zshrc, after compinit\n"
                 "     quorvantel --shell=fish | source     in ~/.config/fish/config.fish")
  if(NOT CMAKE_INSTALL_PREFIX STREQUAL /usr)
    message(STATUS "fish finds the completions under ${CMAKE_INSTALL_PREFIX} only when "
                   "XDG_DATA_DIRS names ${CMAKE_INSTALL_PREFIX}/share; its line brings them too")
  endif()]])

# make uninstall (and make -C build uninstall DESTDIR=...): what the last install put, as its
# manifest lists it.
add_custom_target(
  uninstall
  COMMAND ${CMAKE_COMMAND} -DMANIFEST=${CMAKE_BINARY_DIR}/install_manifest.txt -P
          ${CMAKE_SOURCE_DIR}/cmake/uninstall.cmake
  VERBATIM)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvantel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Quorvantel project")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "full-screen text-mode file chooser and launcher")
# Lines of at most 80 characters, as Debian's tools show them.
set(CPACK_PACKAGE_DESCRIPTION
    "Quorvantel shows a directory in a framed multi-column list, moved through\n\
with the cursor keys or the mouse, and opens the file picked with Enter: a\n\
program runs itself, any other file opens in a viewer chosen by its\n\
extension. For a calling script it writes the pick's names into FDATA.BAT,\n\
or hands over its host path as fzf does (--choose-file). Shell functions for\n\
bash, zsh and fish change to the directory left (qcd) and put a pick on the\n\
command line (Alt-I), with completions. It recreates a DOS-era program on\n\
Linux terminals, drive letters and 8.3 names included.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QV_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps (package dpkg-dev) reads libc6, libstdc++6, libgcc-s1 and libtinfo6 with their
# versions from the binaries themselves.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The viewers ask Debian's sensible-pager and sensible-editor first; dpkg-shlibdeps adds its
# libraries to this.
set(CPACK_DEBIAN_PACKAGE_DEPENDS sensible-utils)
# LIST.COM pages text files, the hex dump and the archive lists through less.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS less)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "chafa, mpv, bwbasic, xxd, unzip, vim-tiny, dosbox")
include(CPack)
