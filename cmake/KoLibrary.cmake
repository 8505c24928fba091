# The libraries that other projects may take, as the CMake package `Ko`
# (targets Ko::<name>) and one pkg-config file each. A library joins with
# one call, after its target_link_libraries:
#
#   ko_export_library(<target> <exported name> <pkg-config name> "<description>"
#                     HEADERS <public headers, relative to its folder>...)
#
# The call gives the target the alias Ko::<exported name>, so that the same
# name works through add_subdirectory and FetchContent, makes its public
# headers a header set (a copy in the build tree, which is all a project
# taking the library in sees) installed under include/ by the paths the
# code uses,
# and, when TARN_INSTALL is on, installs the archive into the export set
# and writes its pkg-config file. The pkg-config file requires the files of
# the exported libraries that the target links, and links the other
# libraries it names (system libraries) by -l.
include(GNUInstallDirs)

set(KO_PACKAGE_NAME Ko)
set(KO_EXPORT_SET KoTargets)
set(KO_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/${KO_PACKAGE_NAME})
set(KO_PKGCONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
# The files of the libraries for developers: what the Debian package holds.
set(KO_DEV_COMPONENT dev)

function(ko_export_library target exported_name pc_name description)
  cmake_parse_arguments(ARG "" "" "HEADERS" ${ARGN})
  add_library(${KO_PACKAGE_NAME}::${exported_name} ALIAS ${target})
  # Position-independent, so that a shared library or a language module
  # can take the archive in.
  set_target_properties(${target} PROPERTIES EXPORT_NAME ${exported_name} KO_PC_NAME ${pc_name}
                                             POSITION_INDEPENDENT_CODE ON)
  target_compile_features(${target} PUBLIC cxx_std_17)
  # The public headers are copied to a folder of their own in the build
  # tree, which is all that a project taking the library in sees: neither
  # the internal headers nor anything else of the source tree. The
  # libraries themselves include from the source tree (tarn_options).
  set(staged_root ${PROJECT_BINARY_DIR}/include)
  set(staged_headers "")
  foreach(header IN LISTS ARG_HEADERS)
    file(RELATIVE_PATH path ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/${header})
    configure_file(${header} ${staged_root}/${path} COPYONLY)
    list(APPEND staged_headers ${staged_root}/${path})
  endforeach()
  target_sources(${target} PUBLIC FILE_SET HEADERS BASE_DIRS ${staged_root} FILES ${staged_headers})
  # The header set gives the include folder from CMake 3.23 on; older
  # consumers read it here.
  target_include_directories(${target} INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  if(NOT TARN_INSTALL)
    return()
  endif()
  install(TARGETS ${target} EXPORT ${KO_EXPORT_SET}
          ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT ${KO_DEV_COMPONENT}
          FILE_SET HEADERS DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT ${KO_DEV_COMPONENT})
  ko_write_pkgconfig(${target} ${pc_name} "${description}")
endfunction()

# Writes <pc_name>.pc for the target when it is installed; its prefix is
# chosen then (KoWritePkgConfig.cmake).
function(ko_write_pkgconfig target pc_name description)
  set(requires "")
  set(system_libs "")
  get_target_property(links ${target} LINK_LIBRARIES)
  foreach(link IN LISTS links)
    if(link MATCHES "^\\$<")  # build-only options
      continue()
    elseif(TARGET ${link})
      get_target_property(aliased ${link} ALIASED_TARGET)
      if(aliased)
        set(link ${aliased})
      endif()
      get_target_property(required ${link} KO_PC_NAME)
      if(NOT required)
        message(FATAL_ERROR "${target} links ${link}, which is not an exported library")
      endif()
      list(APPEND requires ${required})
    else()
      string(APPEND system_libs " -l${link}")
    endif()
  endforeach()
  list(JOIN requires " " KO_PC_REQUIRES)
  set(KO_PC_SYSTEM_LIBS "${system_libs}")
  get_target_property(KO_PC_LIBRARY ${target} OUTPUT_NAME)
  if(NOT KO_PC_LIBRARY)
    set(KO_PC_LIBRARY ${target})
  endif()
  file(RELATIVE_PATH prefix_from_file /${KO_PKGCONFIG_DIR} /)
  string(REGEX REPLACE "/$" "" prefix_from_file "${prefix_from_file}")
  set(KO_PC_NAME ${pc_name})
  set(KO_PC_DESCRIPTION "${description}")
  # The prefix is written at install time, when it is known.
  set(KO_PC_PREFIX "@KO_PC_PREFIX@")
  set(template ${PROJECT_BINARY_DIR}/pkgconfig/${pc_name}.pc.in)
  set(output ${PROJECT_BINARY_DIR}/pkgconfig/${pc_name}.pc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/ko.pc.in ${template} @ONLY)
  install(CODE "set(KO_PC_TEMPLATE [[${template}]])
                set(KO_PC_OUTPUT [[${output}]])
                set(KO_PC_PREFIX_FROM_FILE [[${prefix_from_file}]])
                include([[${PROJECT_SOURCE_DIR}/cmake/KoWritePkgConfig.cmake]])"
          COMPONENT ${KO_DEV_COMPONENT})
  install(FILES ${output} DESTINATION ${KO_PKGCONFIG_DIR} COMPONENT ${KO_DEV_COMPONENT})
endfunction()

# The package files that find_package(Ko) reads; called once, after every
# library has joined.
function(ko_install_package)
  include(CMakePackageConfigHelpers)
  install(EXPORT ${KO_EXPORT_SET} NAMESPACE ${KO_PACKAGE_NAME}:: DESTINATION ${KO_CMAKE_DIR}
          FILE ${KO_PACKAGE_NAME}Targets.cmake COMPONENT ${KO_DEV_COMPONENT})
  configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/KoConfig.cmake.in
                                ${PROJECT_BINARY_DIR}/${KO_PACKAGE_NAME}Config.cmake
                                INSTALL_DESTINATION ${KO_CMAKE_DIR})
  # A 32-bit install does not serve a 64-bit consumer, nor the reverse.
  write_basic_package_version_file(${PROJECT_BINARY_DIR}/${KO_PACKAGE_NAME}ConfigVersion.cmake
                                   VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
  install(FILES ${PROJECT_BINARY_DIR}/${KO_PACKAGE_NAME}Config.cmake
                ${PROJECT_BINARY_DIR}/${KO_PACKAGE_NAME}ConfigVersion.cmake
          DESTINATION ${KO_CMAKE_DIR} COMPONENT ${KO_DEV_COMPONENT})
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${KO_PACKAGE_NAME} COMPONENT ${KO_DEV_COMPONENT})
endfunction()
