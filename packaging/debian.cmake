# Debian packages, one per program (a component each): the program, its
# manual page, and the copyright file and changelog every package carries.

set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
if(CMAKE_CROSSCOMPILING)
  # dpkg's name for the machine the cross compiler builds for (arm64 for
  # aarch64-linux-gnu). dpkg-shlibdeps finds the libraries of the binaries'
  # own architecture: the multiarch packages installed for the build.
  execute_process(COMMAND dpkg-architecture -t ${CMAKE_LIBRARY_ARCHITECTURE} -qDEB_HOST_ARCH
    OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE OUTPUT_STRIP_TRAILING_WHITESPACE
    COMMAND_ERROR_IS_FATAL ANY)
endif()
# Depends: the libraries dpkg-shlibdeps finds, then what each package adds.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# The changelog's newest entry is this version's, dated by the packages'
# date (RELEASE_TIME); a new version adds its entry on top and writes the
# date out in the entry below it.
file(STRINGS changelog newest LIMIT_COUNT 1)
if(NOT newest MATCHES "^@PACKAGE@ \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog: the newest entry is not version ${PROJECT_VERSION}")
endif()

set(docs_dir ${CMAKE_INSTALL_DATAROOTDIR}/doc)
set(man_dir ${CMAKE_INSTALL_MANDIR}/man1)

# Installs PROGRAM into DESTINATION, its manual page made from SOURCE, the
# copyright file and the changelog into component COMPONENT; the page names
# this build's version and data folder. Compressed as Debian wants them,
# without a time stamp so that the same sources make the same package.
function(add_packaged_program component program source destination)
  set(PACKAGE ${program})
  set(CONTACT ${CPACK_PACKAGE_CONTACT})
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${program})
  configure_file(${source} ${out}/${program}.1 @ONLY)
  configure_file(changelog ${out}/changelog @ONLY)
  configure_file(copyright ${out}/copyright @ONLY)
  add_custom_command(OUTPUT ${out}/${program}.1.gz ${out}/changelog.gz
    COMMAND gzip -9nkf ${program}.1 changelog
    WORKING_DIRECTORY ${out}
    DEPENDS ${out}/${program}.1 ${out}/changelog)
  add_custom_target(${program}_documents ALL
    DEPENDS ${out}/${program}.1.gz ${out}/changelog.gz)

  install(TARGETS ${program} RUNTIME DESTINATION ${destination} COMPONENT ${component})
  install(FILES ${out}/${program}.1.gz DESTINATION ${man_dir} COMPONENT ${component})
  install(FILES ${out}/copyright ${out}/changelog.gz
    DESTINATION ${docs_dir}/${program} COMPONENT ${component})
  set(manual_pages ${manual_pages} ${out}/${program}.1 PARENT_SCOPE)
endfunction()

set(manual_pages)
# order-console lies in a folder of its own, which the postinst lets only
# members of order-console enter; /usr/bin names it with a link.
set(program_dir ${CMAKE_INSTALL_LIBEXECDIR}/order-console)
add_packaged_program(console order-console ${PROJECT_SOURCE_DIR}/order-console/order-console.1.in
  ${program_dir})
file(CREATE_LINK ../${program_dir}/order-console ${CMAKE_CURRENT_BINARY_DIR}/order-console/link
  SYMBOLIC)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/order-console/link DESTINATION ${CMAKE_INSTALL_BINDIR}
  RENAME order-console COMPONENT console)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${docs_dir}/order-console COMPONENT console)
set(CPACK_DEBIAN_CONSOLE_PACKAGE_NAME order-console)
set(CPACK_COMPONENT_CONSOLE_DESCRIPTION "restaurant ordering and billing console
A text console on which a restaurant takes its orders: numbered menus,
a bill file that grows with every dish picked, a printed bill and an
order history. The data folder is made at installation and kept when the
package is removed or purged. Members of the group order-console may run
the program, which alone may change the records: it runs set-group-ID to
the group order-records, to which nobody belongs.")
# The maintainer scripts make the group, the data folder and its files, the
# postinst through the setup script (CPack installs a Debian package's
# files under /usr).
set(setup_dir lib/order-console)
install(PROGRAMS setup-data-folder DESTINATION ${setup_dir} COMPONENT console)
set(SETUP_DATA_FOLDER /usr/${setup_dir}/setup-data-folder)
set(PROGRAM_DIR /usr/${program_dir})
configure_file(order-console.postinst ${CMAKE_CURRENT_BINARY_DIR}/order-console/postinst @ONLY)
configure_file(order-console.postrm ${CMAKE_CURRENT_BINARY_DIR}/order-console/postrm @ONLY)
set(CPACK_DEBIAN_CONSOLE_PACKAGE_CONTROL_EXTRA
    ${CMAKE_CURRENT_BINARY_DIR}/order-console/postinst
    ${CMAKE_CURRENT_BINARY_DIR}/order-console/postrm)
set(CPACK_DEBIAN_CONSOLE_PACKAGE_DEPENDS adduser)

if(BUILD_INSTALL_NOTICE)
  add_packaged_program(notice install-notice ${PROJECT_SOURCE_DIR}/install-notice/install-notice.1.in
    ${CMAKE_INSTALL_BINDIR})
  set(CPACK_DEBIAN_NOTICE_PACKAGE_NAME install-notice)
  set(CPACK_COMPONENT_NOTICE_DESCRIPTION "window that says an installation succeeded
A small X11 program that shows \"Installation success\" in a window
centred on the screen, and ends when a key is released.")
  # The font that the "sans-serif" pattern resolves to on a Debian system.
  set(CPACK_DEBIAN_NOTICE_PACKAGE_DEPENDS fonts-dejavu-core)
endif()

if(BUILD_TESTING)
  add_test(NAME manual_pages_lint_clean COMMAND mandoc -Tlint ${manual_pages})
endif()
