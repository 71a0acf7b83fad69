# Installing: every program of the program folders into bin, the sample
# board generator as sysopkit-mksample, the manual pages (man/) into share/man;
# and the Debian package CPack builds from the same rules. A program folder
# installs its own data (completions, schemas) with install(); nothing here
# names a program, so a new folder in SYSOPKIT_PROGRAM_DIRS is packaged as it
# stands.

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
# Installed as a file rather than a target, so strip it as targets are when
# stripping is asked for (cmake --install --strip, and CPack).
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\"
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/sysopkit-mksample\"
      RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR \"cannot strip sysopkit-mksample\")
    endif()
  endif()")

add_subdirectory(man)
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The package's maintainer, in the Maintainer field and the changelog's
# trailer line. Debian's own DEBFULLNAME and DEBEMAIL are the default when
# they are set where the build is configured.
if("$ENV{DEBEMAIL}" MATCHES "<")
  set(sysopkit_default_maintainer "$ENV{DEBEMAIL}")  # "Name <address>" in one
elseif(DEFINED ENV{DEBEMAIL} AND DEFINED ENV{DEBFULLNAME})
  set(sysopkit_default_maintainer "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
else()
  set(sysopkit_default_maintainer "sysopkit developers <sysopkit@example.org>")
endif()
set(SYSOPKIT_MAINTAINER "${sysopkit_default_maintainer}" CACHE STRING
  "The Debian package's maintainer: Name <address>")
if(NOT SYSOPKIT_MAINTAINER MATCHES "^[^<>]+ <[^<>@ ]+@[^<>@ ]+\\.[^<>@ ]+>$")
  message(FATAL_ERROR "SYSOPKIT_MAINTAINER must be 'Name <user@mail.domain>', not '${SYSOPKIT_MAINTAINER}'")
endif()

# The copyright file and the changelog, in /usr/share/doc/sysopkit as Debian
# keeps them: the changelog compressed with gzip -9n (no name, no time, so
# every build makes the same bytes). The changelog's newest entry must be for
# this version.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in changelog_head LIMIT_COUNT 1)
if(NOT changelog_head MATCHES "^sysopkit \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "cmake/debian/changelog.in has no entry for ${PROJECT_VERSION} at its top")
endif()
set(changelog ${PROJECT_BINARY_DIR}/debian/changelog)
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in ${changelog} @ONLY)
execute_process(COMMAND gzip -9n INPUT_FILE ${changelog} OUTPUT_FILE ${changelog}.gz
  RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "gzip could not compress ${changelog}")
endif()
install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/copyright ${changelog}.gz
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
# Overrides of lintian's tags that do not apply to a package built locally,
# each with its reason, when there are any.
if(EXISTS ${CMAKE_CURRENT_LIST_DIR}/debian/lintian-overrides)
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/lintian-overrides
    DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME sysopkit)
endif()

set(CPACK_PACKAGE_NAME sysopkit)
set(CPACK_PACKAGE_VENDOR "sysopkit")
set(CPACK_PACKAGE_CONTACT "${SYSOPKIT_MAINTAINER}")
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
  "Programs for the sysop's shell. On an 80x25 PC text screen drawn in the\nterminal: msgshow shows a display file, userview browses users and edits\ntheir flags, cfgview shows and edits the configuration, callbul and\nvotebul write the last-caller and voting bulletins, smpack packs the\nshort-message file. Beside them: msgrender renders display files to ANSI,\nUTF-8, HTML and PNG; msgimport turns ANSI art and other boards' colour\ncodes into display files; sysopkit lists, edits, packs and checks the\nboard's files from scripts and cron, in text, JSON or CSV; and\nsysopkit-mksample writes a sample board.")
# msgrender loads libansilove when a PNG image is asked for; every other
# format and program works without it.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libansilove1")
set(CPACK_STRIP_FILES ON)
include(CPack)
