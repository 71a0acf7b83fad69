# Installing: every program of the program folders into bin, the sample
# board generator as sysopkit-mksample, the manual pages (man/) into share/man;
# and the Debian package CPack builds from the same rules.

foreach(dir ${SYSOPKIT_PROGRAM_DIRS})
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    endif()
  endforeach()
endforeach()

# "mksample" alone would be too general a name in a shared bin directory.
install(PROGRAMS $<TARGET_FILE:mksample> DESTINATION ${CMAKE_INSTALL_BINDIR}
  RENAME sysopkit-mksample)

add_subdirectory(man)
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_PACKAGE_NAME sysopkit)
set(CPACK_PACKAGE_VENDOR "sysopkit")
set(CPACK_PACKAGE_CONTACT "sysopkit maintainers <sysopkit@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_INSTALL_DIRECTORY sysopkit)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# The libraries' versions come from dpkg-shlibdeps where it is installed.
find_program(SYSOPKIT_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(SYSOPKIT_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libgcc-s1, libstdc++6")
endif()
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Programs for the sysop's shell: a display-file viewer, a user-file browser\nand flag editor, a configuration viewer, last-caller and voting bulletin\nwriters, a short-message file packer, on an 80x25 PC text screen drawn in\nthe terminal, and a renderer of display files to ANSI, UTF-8, HTML and PNG.")
set(CPACK_STRIP_FILES ON)
include(CPack)
