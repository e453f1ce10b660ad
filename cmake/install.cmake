# What `cmake --install` puts in place and what `cpack -G DEB` packs:
#   bin/zqtrivia, bin/zqtool
#   share/zqtrivia/          the sample installation, ZQ.DAT compiled from its source
#   share/man/man6/zqtrivia.6.gz, share/man/man1/zqtool.1.gz
#   share/doc/zqtrivia/      README, the monitor protocol, the host guides, copyright (the licence)
include(GNUInstallDirs)

install(TARGETS zqtrivia zqtool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The sample's questions compiled by our own zqtool, so that a copy of
# share/zqtrivia plays as it is.
set(hw_sample_questions ${CMAKE_BINARY_DIR}/sample/ZQ.DAT)
add_custom_command(OUTPUT ${hw_sample_questions}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/sample
  COMMAND zqtool compile ${CMAKE_SOURCE_DIR}/sample/questions.txt ${hw_sample_questions}
  DEPENDS zqtool ${CMAKE_SOURCE_DIR}/sample/questions.txt
  COMMENT "Compiling the sample questions")

# Man pages are kept as roff in docs/man and installed gzipped, as Debian keeps them.
set(hw_man_pages zqtrivia.6 zqtool.1)
set(hw_man_outputs)
foreach(page ${hw_man_pages})
  set(out ${CMAKE_BINARY_DIR}/man/${page}.gz)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND gzip -9nc ${CMAKE_SOURCE_DIR}/docs/man/${page} > ${out}
    DEPENDS ${CMAKE_SOURCE_DIR}/docs/man/${page}
    COMMENT "Compressing the man page ${page}")
  list(APPEND hw_man_outputs ${out})
  string(REGEX REPLACE ".*\\." "" section ${page})
  install(FILES ${out} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endforeach()
add_custom_target(install_files ALL DEPENDS ${hw_sample_questions} ${hw_man_outputs})

install(DIRECTORY ${CMAKE_SOURCE_DIR}/sample/ DESTINATION ${CMAKE_INSTALL_DATADIR}/zqtrivia
  PATTERN "__pycache__" EXCLUDE)
install(FILES ${hw_sample_questions} DESTINATION ${CMAKE_INSTALL_DATADIR}/zqtrivia)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/docs/monitor-protocol.md
        ${CMAKE_SOURCE_DIR}/docs/node-protocol.md ${CMAKE_SOURCE_DIR}/docs/web.md
        ${CMAKE_SOURCE_DIR}/docs/league.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/web DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The host guides, and the telnet wrapper they install, for a sysop without the sources.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/hosts DESTINATION ${CMAKE_INSTALL_DOCDIR}
        USE_SOURCE_PERMISSIONS)
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR}
  RENAME copyright)

set(CPACK_PACKAGE_NAME zqtrivia)
set(CPACK_PACKAGE_VENDOR "the ZQ Trivia developers")
# The maintainer is the project's own name: it has no mail address or web site of
# its own yet, and an invented one would send bug reports nowhere. Add the
# address (Name <mail>) and CPACK_DEBIAN_PACKAGE_HOMEPAGE once they exist.
set(CPACK_PACKAGE_CONTACT "the ZQ Trivia developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "multiple-choice trivia door for bulletin-board systems")
# One string: a list here would reach the control file with its separators.
set(CPACK_PACKAGE_DESCRIPTION "ZQ TRIVIA is a trivia game that a BBS runs as a door for one caller, with \
scores per player, a top-ten bulletin and the sysop's local console. It reads \
the common drop files (DOOR.SYS, PCBOARD.SYS, DORINFOx.DEF and others) and \
talks to the caller on a serial line, standard input and output or a socket.")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# zqtool's league signs with libsodium (found by shlibdeps too, named here so
# a build without dpkg-shlibdeps still says so); binkd carries the league's mail.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsodium23")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "binkd")
include(CPack)
