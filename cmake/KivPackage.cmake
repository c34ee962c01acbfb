# Debian packages of the install components (`make package`): kivreport holds the
# shared library, its modules, kiv and the example forms, with the dependencies
# dpkg-shlibdeps finds (the modules bring libxlsxwriter, libcups, libqpdf, Qt SVG);
# kivreport-dev holds the headers, the CMake package and kivreport.pc, and
# depends on the development packages its headers and link line need.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kivreport)
set(CPACK_PACKAGE_VENDOR "Kiv Report")
set(CPACK_PACKAGE_CONTACT "Kiv Report developers <kivreport@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Banded reports for Qt 6 programs")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime dev)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME kivreport)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_DEV_PACKAGE_NAME kivreport-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS
    "kivreport (= ${PROJECT_VERSION}), qt6-base-dev, libsqlite3-dev, libfontconfig-dev, libzint-dev, pkg-config")
include(CPack)
