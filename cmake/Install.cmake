# Installation, uninstallation and the Debian package. The version is the
# project's (project() in the top CMakeLists.txt); the manual page and the
# package take it from there.
include(GNUInstallDirs)

set(NODLUX_EXAMPLES_INSTALL_DIR "${CMAKE_INSTALL_DOCDIR}/examples")
# The examples' directory as the manual page names it.
set(NODLUX_EXAMPLES_DIR "${CMAKE_INSTALL_PREFIX}/${NODLUX_EXAMPLES_INSTALL_DIR}")
# The day the build was configured (SOURCE_DATE_EPOCH, where set, for a build
# that can be repeated).
string(TIMESTAMP NODLUX_MANUAL_DATE "%Y-%m-%d" UTC)
configure_file("${CMAKE_SOURCE_DIR}/doc/nodlux.1.in" "${CMAKE_BINARY_DIR}/doc/nodlux.1" @ONLY)

# First, the directories that this install makes (make uninstall removes
# them again).
set(NODLUX_INSTALL_DIRECTORIES "${CMAKE_BINARY_DIR}/install_directories.txt")
set(NODLUX_INSTALL_DESTINATIONS "${CMAKE_INSTALL_BINDIR}" "${CMAKE_INSTALL_MANDIR}/man1"
    "${NODLUX_EXAMPLES_INSTALL_DIR}" "${CMAKE_INSTALL_DATADIR}/bash-completion/completions")
install(CODE "set(nodlux_record \"${NODLUX_INSTALL_DIRECTORIES}\")
              set(nodlux_destinations \"${NODLUX_INSTALL_DESTINATIONS}\")")
install(SCRIPT "${CMAKE_SOURCE_DIR}/cmake/RecordDirectories.cmake")

install(TARGETS nodlux RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
# Installed compressed, as Debian's manual pages are (man reads either).
add_custom_command(OUTPUT "${CMAKE_BINARY_DIR}/doc/nodlux.1.gz"
                   COMMAND gzip -9nc "${CMAKE_BINARY_DIR}/doc/nodlux.1" > "${CMAKE_BINARY_DIR}/doc/nodlux.1.gz"
                   DEPENDS "${CMAKE_BINARY_DIR}/doc/nodlux.1" "${CMAKE_SOURCE_DIR}/doc/nodlux.1.in"
                   VERBATIM)
add_custom_target(nodlux_manual ALL DEPENDS "${CMAKE_BINARY_DIR}/doc/nodlux.1.gz")
add_dependencies(nodlux nodlux_manual)
install(FILES "${CMAKE_BINARY_DIR}/doc/nodlux.1.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
# The examples that examples/README.md lists, not whatever else lies there.
include("${CMAKE_SOURCE_DIR}/cmake/ExampleFiles.cmake")
nodlux_example_files("${CMAKE_SOURCE_DIR}/examples" NODLUX_EXAMPLE_FILES)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             "${CMAKE_SOURCE_DIR}/examples/README.md")
list(TRANSFORM NODLUX_EXAMPLE_FILES PREPEND "${CMAKE_SOURCE_DIR}/examples/")
install(FILES ${NODLUX_EXAMPLE_FILES} DESTINATION "${NODLUX_EXAMPLES_INSTALL_DIR}")
install(FILES "${CMAKE_SOURCE_DIR}/completion/nodlux"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/bash-completion/completions")

# Removes what the latest install wrote, as its manifest lists it.
configure_file("${CMAKE_SOURCE_DIR}/cmake/Uninstall.cmake.in"
               "${CMAKE_BINARY_DIR}/cmake/Uninstall.cmake" @ONLY)
add_custom_target(uninstall COMMAND "${CMAKE_COMMAND}" -P "${CMAKE_BINARY_DIR}/cmake/Uninstall.cmake")

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "nodlux")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "small-signal AC circuit analyser for the terminal")
set(CPACK_PACKAGE_DESCRIPTION
    "NODLUX analyses linear circuits in the frequency domain: gain, phase, group\ndelay, impedances, return loss and VSWR, with Monte Carlo tolerance runs, on\nan 80 x 25 text screen with menus and forms, or from batch commands.")
set(CPACK_PACKAGE_CONTACT "NODLUX developers <nodlux@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "electronics")
# The dependencies are those of the shared libraries the binary links, and the
# font and font configuration that the plots' Cairo reads when it runs.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core, fontconfig-config")
set(CPACK_STRIP_FILES ON)
include(CPack)
