# Read by cpack: a Debug or sanitised program must never end up in a package.
if(NOT CPACK_JUBRIX_BUILD_TYPE STREQUAL "Release" OR CPACK_JUBRIX_SANITIZE)
  message(FATAL_ERROR "jubrix: packages are made from a Release build without sanitizers "
                      "(this tree: ${CPACK_JUBRIX_BUILD_TYPE}, sanitizers ${CPACK_JUBRIX_SANITIZE}); "
                      "use scripts/package")
endif()
