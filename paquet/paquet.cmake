# SPDX-License-Identifier: GPL-3.0-or-later
# Xol's Debian package, made by CPack (scripts/paquet.sh builds it): what the
# package holds besides the install rules of the programs, the desktop entry,
# the icons, the AppStream metadata and the manual pages, then the package's
# control fields.

# Every Debian package carries its copyright and its changelog
# (changelog.gz: the package is Xol's own, there is no upstream apart from it).
configure_file(paquet/copyright ${CMAKE_CURRENT_BINARY_DIR}/paquet/copyright @ONLY)
configure_file(paquet/changelog ${CMAKE_CURRENT_BINARY_DIR}/paquet/changelog COPYONLY)
add_custom_command(
    OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/paquet/changelog.gz
    COMMAND ${XOL_GZIP} -9nkf ${CMAKE_CURRENT_BINARY_DIR}/paquet/changelog
    DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/paquet/changelog
    VERBATIM)
add_custom_target(journal_paquet ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/paquet/changelog.gz)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/paquet/copyright ${CMAKE_CURRENT_BINARY_DIR}/paquet/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/xol)

# The reminders start with each session (XDG autostart). A file under /etc is
# a conffile: a user's or an administrator's change to it survives upgrades.
install(FILES app/xol-rappels.desktop DESTINATION ${CMAKE_INSTALL_FULL_SYSCONFDIR}/xdg/autostart)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_SOURCE_DIR}/paquet/conffiles)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME xol)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Équipe Xol <contact@example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://xol.example.org/")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [[carnet de rendez-vous : semainier et saisie des rendez-vous
Xol tient un carnet de rendez-vous dans un seul fichier SQLite, buro.mdb.
Le semainier montre sept jours à partir de n'importe quel jour, avec une
loupe sur un jour ; la fenêtre de saisie ajoute, modifie et supprime les
rendez-vous et purge les anciens, chaque purge étant d'abord archivée.
Ctrl+F retrouve un rendez-vous pendant la frappe, Ctrl+P imprime la
semaine (ou xol --imprimer l'écrit en PDF), et xol --rappels, lancé avec
la session, notifie chaque rendez-vous à l'avance.
.
xol-ical exporte et importe les rendez-vous au format iCalendar, restaure
les purges archivées et synchronise le carnet avec un dossier que
vdirsyncer relie à un serveur CalDAV ; xol-base crée un carnet.
L'interface est en français.]])
# The libraries the binaries link, found by dpkg-shlibdeps; then what they
# load or ask for only at run time: Qt's SQLite driver (a plugin), the Comic
# Neue face that fontconfig gives for "Comic Sans MS", and Qt's French texts
# of the standard buttons (Oui, Non) whatever the machine's language.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite, fonts-comic-neue, qt6-translations-l10n")
# The faces substituted for the layout's "MS Sans Serif" and "Small Fonts";
# Qt's Wayland platform, through which a window raised for a second launch
# carries the desktop's activation token (else Xol runs through XWayland).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation2, qt6-wayland")
# xol-ical miroir keeps a folder that vdirsyncer carries to a calendar server;
# xol-ical compte keeps the account's password in the desktop's keyring.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "vdirsyncer, libsecret-tools, gnome-keyring | keepassxc")
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
