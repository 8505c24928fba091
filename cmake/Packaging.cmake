# The Debian package of the libraries for developers, libko-dev: headers,
# static archives, the CMake package and the pkg-config files, installed
# under /usr. Made in a native build folder with `cpack -G DEB`. The
# Windows ZIP of the tool is made by scripts/release.sh.
set(CPACK_PACKAGE_NAME tarn-cleanup)
set(CPACK_PACKAGE_VENDOR "The tarn-cleanup authors")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Unicode string, path and error libraries of tarn-cleanup")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_COMPONENTS_ALL ${KO_DEV_COMPONENT})
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The tarn-cleanup authors <tarn-cleanup@invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_NAME libko-dev)
set(CPACK_COMPONENT_DEV_DESCRIPTION
    "Static C++17 libraries of tarn-cleanup: ustring (Unicode text), KoPathUtils (paths and files)
 and KoException (errors), with their headers, the CMake package Ko and pkg-config files.")
include(CPack)
