# Fails when a library's internal headers (<library>/internal/) are included
# from another library or from the driver. The tests, fuzz targets and
# benchmarks of a library may include them: they check its inner parts.
#   cmake -DSOURCE_DIR=<repository root> -P CheckInternalHeaders.cmake
set(libraries errors ustring pathutils driver)
set(offences "")
foreach(owner IN LISTS libraries)
  file(GLOB_RECURSE sources ${SOURCE_DIR}/${owner}/*.h ${SOURCE_DIR}/${owner}/*.cpp)
  foreach(source IN LISTS sources)
    file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[a-z_]+/internal/")
    foreach(line IN LISTS includes)
      string(REGEX MATCH "\"([a-z_]+)/internal/" match "${line}")
      if(NOT CMAKE_MATCH_1 STREQUAL owner)
        file(RELATIVE_PATH relative ${SOURCE_DIR} ${source})
        list(APPEND offences "${relative}: ${line}")
      endif()
    endforeach()
  endforeach()
endforeach()
if(offences)
  list(JOIN offences "\n  " listed)
  message(FATAL_ERROR "internal headers included from outside their library:\n  ${listed}")
endif()
message(STATUS "every internal header is included only inside its library")
