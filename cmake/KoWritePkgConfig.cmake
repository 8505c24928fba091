# Run at install time, for one pkg-config file: its prefix is the install
# prefix itself when that is a system prefix (/usr, /usr/local), so that
# pkg-config gives plain flags such as -I/usr/include; anywhere else it is
# found from the file's own place (${pcfiledir}), so that the installed
# tree can be moved. Set by the caller: KO_PC_TEMPLATE (the file with every
# value but the prefix filled in), KO_PC_OUTPUT, KO_PC_PREFIX_FROM_FILE.
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr" OR CMAKE_INSTALL_PREFIX STREQUAL "/usr/local")
  set(KO_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  set(KO_PC_PREFIX "\${pcfiledir}/${KO_PC_PREFIX_FROM_FILE}")
endif()
configure_file("${KO_PC_TEMPLATE}" "${KO_PC_OUTPUT}" @ONLY)
