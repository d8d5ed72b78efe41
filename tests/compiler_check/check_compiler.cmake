# cmake -DID=<compiler id> -DVERSION=<version> -P check_compiler.cmake
# Runs the configure-time compiler check on the given id and version.
include("${CMAKE_CURRENT_LIST_DIR}/../../cmake/SupportedCompiler.cmake")
bench_require_supported_compiler("${ID}" "${VERSION}")
message(STATUS "supported: ${ID} ${VERSION}")
