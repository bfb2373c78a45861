# Installation under a prefix (FHS) and the Debian package.
#
#   PREFIX/lib/velmora-anexos/velmora-anexos               the executable
#   PREFIX/lib/velmora-anexos/libvelmora-anexos-ventana.so the windows, loaded from the
#                                                          executable's own folder
#   PREFIX/bin/velmora-anexos                              a symbolic link to the executable
#   PREFIX/share/applications/velmora-anexos.desktop       the menu entry
#   PREFIX/share/icons/hicolor/{scalable,48x48,256x256}/apps/velmora-anexos.{svg,png}
#
# The executable finds its module through /proc/self/exe, which names the real file behind the
# link, so the two stay together in a private folder and nothing of ours goes on the library
# search path. Settings then default to ~/.config/velmora/velmora-anexos.ini, as that folder is
# not the user's to write.
set(VELMORA_PRIVATE_DIR "lib/velmora-anexos")

install(TARGETS velmora-anexos RUNTIME DESTINATION ${VELMORA_PRIVATE_DIR})
if(VELMORA_BUILD_GUI)
  install(TARGETS velmora-anexos-ventana LIBRARY DESTINATION ${VELMORA_PRIVATE_DIR})
endif()

# The link is made in the build tree and installed as a link (file(INSTALL) keeps links).
set(_velmora_link_dir "${CMAKE_CURRENT_BINARY_DIR}/packaging/bin")
file(MAKE_DIRECTORY "${_velmora_link_dir}")
file(CREATE_LINK "../${VELMORA_PRIVATE_DIR}/velmora-anexos" "${_velmora_link_dir}/velmora-anexos"
  SYMBOLIC)
install(FILES "${_velmora_link_dir}/velmora-anexos" DESTINATION bin)

install(FILES packaging/velmora-anexos.desktop DESTINATION share/applications)
install(FILES packaging/velmora-anexos.svg DESTINATION share/icons/hicolor/scalable/apps)
install(FILES packaging/velmora-anexos-48.png DESTINATION share/icons/hicolor/48x48/apps
  RENAME velmora-anexos.png)
install(FILES packaging/velmora-anexos-256.png DESTINATION share/icons/hicolor/256x256/apps
  RENAME velmora-anexos.png)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmora-anexos)
set(CPACK_PACKAGE_VENDOR "Ostraveko Servicios Informáticos")
set(CPACK_PACKAGE_CONTACT "Velmora <soporte@velmora.com.ar>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Envío de anexos regulatorios al servicio API Anexos")
set(CPACK_PACKAGE_DESCRIPTION
  "Cliente de escritorio con el que una sociedad de garantía recíproca envía sus anexos \
mensuales, leídos de libros de Excel, al servicio web API Anexos, y guarda el historial de \
envíos en una base Firebird.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
# Libraries linked at build time come from dpkg-shlibdeps. The Firebird client, libcurl and ISA-L are
# opened when first needed, and the embedded engine is a plug-in of the client, so none of them
# shows in the links: they are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libsecret keeps remembered passwords in the desktop's keyring (named too, though linked, since
# the password's safety depends on it); a keyring to keep them is the desktop's own.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "libfbclient2, firebird3.0-server-core, libcurl4, libisal2, libsecret-1-0")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "gnome-keyring")
# Qt's own Spanish texts for the standard dialogs; without them those read in English.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
include(CPack)
