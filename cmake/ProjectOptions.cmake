# Warnings and include paths shared by every target of our own code. The
# presets turn warnings into errors (CMAKE_COMPILE_WARNING_AS_ERROR).
add_library(tarn_options INTERFACE)
target_include_directories(tarn_options INTERFACE ${PROJECT_SOURCE_DIR})
target_compile_options(tarn_options INTERFACE -Wall -Wextra)

if(WIN32)
  # Link the GCC runtime statically so the executable needs only system DLLs.
  target_link_options(tarn_options INTERFACE -static -static-libgcc -static-libstdc++)
  target_compile_definitions(tarn_options INTERFACE UNICODE _UNICODE WIN32_LEAN_AND_MEAN)

  # The same source gives the same executable in any folder at any time:
  # no build path in the code, no link time in the PE header. Unused code
  # of the static runtime is left out.
  target_compile_options(tarn_options INTERFACE
    -ffile-prefix-map=${PROJECT_SOURCE_DIR}=.
    -ffile-prefix-map=${PROJECT_BINARY_DIR}=build
    -ffunction-sections -fdata-sections)
  target_link_options(tarn_options INTERFACE -Wl,--no-insert-timestamp -Wl,--gc-sections)
endif()

set(TARN_SANITIZE "" CACHE STRING "Sanitizers to build with, e.g. address,undefined")
if(TARN_SANITIZE)
  add_compile_options(-fsanitize=${TARN_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${TARN_SANITIZE})
endif()
