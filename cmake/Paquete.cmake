# The installed layout and the Debian package made from it (make package).
#
# The program and its read-only resources share one folder, so the program finds them
# beside itself as in the build tree; the marker there tells it that it is an installed
# copy: its writable files go to the user's data folder and it never replaces itself.

set(DRAVIK_ID com.vazadev.dravik)
set(DRAVIK_DIR_PROGRAMA lib/dravik)
set(DRAVIK_MARCA_INSTALADO dravik.instalado)  # core::MARCA_INSTALADO
set(escritorio ${CMAKE_SOURCE_DIR}/resources/desktop)
set(generados ${CMAKE_BINARY_DIR}/paquete)
file(MAKE_DIRECTORY ${generados})

install(TARGETS dravik_qt RUNTIME DESTINATION ${DRAVIK_DIR_PROGRAMA})
foreach(dir ${DRAVIK_RESOURCE_DIRS})
  # The licence texts go to the copyright file instead.
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/${dir} DESTINATION ${DRAVIK_DIR_PROGRAMA}
          PATTERN COPYING EXCLUDE PATTERN OFL.txt EXCLUDE)
endforeach()
file(WRITE ${generados}/${DRAVIK_MARCA_INSTALADO}
     "Installed copy: its files live in the user's data folder, updates come from the package manager.\n")
install(FILES ${generados}/${DRAVIK_MARCA_INSTALADO} DESTINATION ${DRAVIK_DIR_PROGRAMA})

# `dravik` on PATH; the program follows the link to its own folder.
file(CREATE_LINK ../${DRAVIK_DIR_PROGRAMA}/dravik_qt ${generados}/dravik SYMBOLIC)
install(FILES ${generados}/dravik DESTINATION bin)

install(FILES ${escritorio}/${DRAVIK_ID}.desktop DESTINATION share/applications)
install(FILES ${escritorio}/${DRAVIK_ID}.metainfo.xml DESTINATION share/metainfo)
foreach(lado 16 22 24 32 48 64 128 256 512)
  install(FILES ${escritorio}/icons/${lado}.png
          DESTINATION share/icons/hicolor/${lado}x${lado}/apps RENAME ${DRAVIK_ID}.png)
endforeach()
install(FILES ${escritorio}/icons/scalable.svg
        DESTINATION share/icons/hicolor/scalable/apps RENAME ${DRAVIK_ID}.svg)

# Debian wants these compressed without a name or a time inside, so that builds repeat.
foreach(par "changelog;share/doc/dravik" "dravik.1;share/man/man1")
  list(GET par 0 nombre)
  list(GET par 1 destino)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${escritorio}/${nombre})
  execute_process(COMMAND gzip -9nc INPUT_FILE ${escritorio}/${nombre}
                  OUTPUT_FILE ${generados}/${nombre}.gz COMMAND_ERROR_IS_FATAL ANY)
  install(FILES ${generados}/${nombre}.gz DESTINATION ${destino})
endforeach()
install(FILES ${escritorio}/copyright DESTINATION share/doc/dravik)

# Installing never builds the whole tree: make package builds the program alone first.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME dravik)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Vazadev)
set(CPACK_PACKAGE_CONTACT "Vazadev <dravik@vazadev.com>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "voice network client for licensed amateur-radio operators")
set(CPACK_PACKAGE_DESCRIPTION
    "Dravik logs in to a master of the Dravik voice network, joins a room and lets\n\
licensed amateur-radio stations talk to each other, by a button, the Ctrl key,\n\
voice activation or a radio keying a serial line. Around that: the network's\n\
directory and monitor, watch-list alarms, room scan, a logbook with ADIF export\n\
and eQSL and QRZ uploads, callsign look-ups, APRS-IS messages with a contest\n\
responder and the Orvane activity cluster.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION hamradio)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://www.vazadev.com/)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# The libraries the program links come from dpkg-shlibdeps; what is opened at run time it
# cannot see: Qt's plug-in for the SVG images and icons, and the libraries opened on first
# use (transfers, sound, updates).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6, libcurl4, libportaudio2, libsndfile1, libzip4")
# The toolkit's own Spanish and Portuguese texts; a Secret Service keeps the passwords.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, gnome-keyring | libkf5wallet-bin")
include(CPack)
