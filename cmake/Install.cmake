# The installed programs and the files a desktop and a package need (GNUInstallDirs places), and the
# Debian package made of them (cpack -G DEB). Installed, nothing reads the source or the build tree: the
# game carries its data file, and the runner finds the shader compiler in its private folder.
set(kestrun_app_id org.kestrun.Tinkermote)
set(kestrun_packaging ${CMAKE_SOURCE_DIR}/packaging)
set(kestrun_staged ${CMAKE_BINARY_DIR}/packaging)

foreach(program runner tinkermote mkdata levelserver shadercompile)
  target_compile_definitions(${program} PRIVATE KESTRUN_VERSION="${PROJECT_VERSION}")
endforeach()
# The test of their --help and --version runs them all; the level server's tests run its program too.
if(TARGET test_Programs_info)
  add_dependencies(test_Programs_info runner tinkermote mkdata levelserver)
endif()
if(TARGET test_LevelServer_levelserver)
  add_dependencies(test_LevelServer_levelserver levelserver)
endif()
install(TARGETS runner tinkermote mkdata levelserver RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS shadercompile RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/kestrun)

# The icon at the hicolor theme's usual sizes, drawn by the game's art tool.
set(kestrun_staged_files)
foreach(size 16 22 24 32 48 64 128 256)
  set(icon ${kestrun_staged}/icons/hicolor/${size}x${size}/apps/${kestrun_app_id}.png)
  add_custom_command(OUTPUT ${icon}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${kestrun_staged}/icons/hicolor/${size}x${size}/apps
    COMMAND mkgameart --icon ${size} ${icon}
    DEPENDS mkgameart
    COMMENT "Drawing the game's ${size} x ${size} icon")
  list(APPEND kestrun_staged_files ${icon})
endforeach()

# The man pages, with the version filled in and compressed as Debian keeps them.
foreach(page runner.6 tinkermote.6 mkdata.1 levelserver.1)
  string(REGEX MATCH "[0-9]$" section ${page})
  configure_file(${kestrun_packaging}/man/${page}.in ${kestrun_staged}/man/${page} @ONLY)
  add_custom_command(OUTPUT ${kestrun_staged}/man/man${section}/${page}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${kestrun_staged}/man/man${section}
    COMMAND gzip -9n -c ${kestrun_staged}/man/${page} > ${kestrun_staged}/man/man${section}/${page}.gz
    DEPENDS ${kestrun_staged}/man/${page}
    COMMENT "Compressing the man page ${page}")
  list(APPEND kestrun_staged_files ${kestrun_staged}/man/man${section}/${page}.gz)
endforeach()
# The package's change log, where Debian keeps one.
add_custom_command(OUTPUT ${kestrun_staged}/changelog.gz
  COMMAND gzip -9n -c ${kestrun_packaging}/changelog > ${kestrun_staged}/changelog.gz
  DEPENDS ${kestrun_packaging}/changelog
  COMMENT "Compressing the change log")
list(APPEND kestrun_staged_files ${kestrun_staged}/changelog.gz)
add_custom_target(install_files ALL DEPENDS ${kestrun_staged_files})

install(DIRECTORY ${kestrun_staged}/icons/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(DIRECTORY ${kestrun_staged}/man/man1 ${kestrun_staged}/man/man6 DESTINATION ${CMAKE_INSTALL_MANDIR})
install(FILES ${kestrun_staged}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tinkermote)
install(FILES ${kestrun_packaging}/${kestrun_app_id}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${kestrun_packaging}/${kestrun_app_id}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The level server's unit, beside the other units of the installed system; its program's path is the one
# of the prefix installed into (cpack and --prefix choose it at install time).
install(CODE "
  set(CMAKE_INSTALL_FULL_BINDIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  configure_file(\"${kestrun_packaging}/levelserver.service.in\" \"${kestrun_staged}/levelserver.service\" @ONLY)")
install(FILES ${kestrun_staged}/levelserver.service DESTINATION lib/systemd/system)

# cpack -G DEB: one package with the game, the runner, the tools and the level server; its library
# dependencies come from the programs themselves (dpkg-shlibdeps), plus what they open at run time.
set(CPACK_PACKAGE_NAME tinkermote)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Kestrun developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "logic-circuit puzzle game and its 2-D game engine")
set(CPACK_PACKAGE_DESCRIPTION "Tinkermote is a puzzle game: wire logic gates to a robot and lead it to the\nexit, build levels in its editor and share them through the level server.\n.\nThe package also holds the engine that runs any game data file (runner), the\ndata file writer (mkdata) and the level-sharing server (levelserver) with its\nsystemd unit.")
set(KESTRUN_PACKAGE_MAINTAINER "The Kestrun developers <kestrun@localhost>" CACHE STRING
  "The Debian package's maintainer, name and address")
set(CPACK_PACKAGE_CONTACT "${KESTRUN_PACKAGE_MAINTAINER}")
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# (not "games": Debian keeps those programs in /usr/games)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core, libcurl4")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "zenity")
set(CPACK_STRIP_FILES ON)
include(CPack)
