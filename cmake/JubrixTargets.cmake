# Shared compile settings. Sanitizers apply to the project's own code only: the build-time
# generators under tools/ run optimised, so that resources render quickly in every configuration.
function(jubrix_warnings target)
  # Scene rows name only the traits that differ from the defaults (designated initializers).
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
endfunction()

function(jubrix_sanitize target)
  if(JUBRIX_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer
                                             -fno-sanitize-recover=undefined)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
endfunction()

# A build-time generator: always optimised, never sanitised.
function(jubrix_tool target)
  jubrix_warnings(${target})
  target_compile_options(${target} PRIVATE -O2)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools-bin)
endfunction()

# Collect the sources of a subsystem folder (recursively); new files are picked up on the next build.
function(jubrix_sources out)
  set(files)
  foreach(dir ${ARGN})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND files ${found})
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()
