# The solver as a library: libbrivane.a is the `ostrel` target the program and the tests link,
# libbrivane.so holds the same objects. Both are installed with the headers, a CMake package
# (find_package(Brivane) gives Brivane::brivane, the shared library, and Brivane::brivane_static)
# and a pkg-config file; the Python module goes beside them.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set_target_properties(ostrel PROPERTIES POSITION_INDEPENDENT_CODE ON OUTPUT_NAME brivane EXPORT_NAME brivane_static)
# Position-independent code would otherwise let every exported function be replaced at load
# time, which keeps the compiler from inlining calls between the solver's own functions.
include(CheckCXXCompilerFlag)
check_cxx_compiler_flag(-fno-semantic-interposition BRIVANE_HAVE_NO_INTERPOSITION)
if(BRIVANE_HAVE_NO_INTERPOSITION)
  target_compile_options(ostrel PRIVATE -fno-semantic-interposition)
endif()

add_library(brivane_shared SHARED $<TARGET_OBJECTS:ostrel>)
target_include_directories(brivane_shared PUBLIC $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}> $<INSTALL_INTERFACE:include/brivane>)
target_link_libraries(brivane_shared PRIVATE $<TARGET_PROPERTY:ostrel,INTERFACE_LINK_LIBRARIES>)
set_target_properties(brivane_shared PROPERTIES OUTPUT_NAME brivane EXPORT_NAME brivane
  VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})

install(TARGETS ostrel brivane_shared EXPORT BrivaneTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES core/ipasir.h core/brivane.h DESTINATION include/brivane)
foreach(dir core mtl utils)
  install(DIRECTORY ${dir}/ DESTINATION include/brivane/${dir} FILES_MATCHING PATTERN "*.h")
endforeach()

# The libraries the static one needs, for the package files.
set(BRIVANE_NEED_LZMA 0)
set(BRIVANE_NEED_BZIP2 0)
set(BRIVANE_PC_PRIVATE "-lz")
if(LIBLZMA_FOUND)
  set(BRIVANE_NEED_LZMA 1)
  string(APPEND BRIVANE_PC_PRIVATE " -llzma")
endif()
if(BZIP2_FOUND)
  set(BRIVANE_NEED_BZIP2 1)
  string(APPEND BRIVANE_PC_PRIVATE " -lbz2")
endif()
string(APPEND BRIVANE_PC_PRIVATE " -lstdc++ -lm")

set(BRIVANE_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Brivane)
install(EXPORT BrivaneTargets NAMESPACE Brivane:: DESTINATION ${BRIVANE_CMAKE_DIR})
configure_package_config_file(cmake/BrivaneConfig.cmake.in ${CMAKE_CURRENT_BINARY_DIR}/BrivaneConfig.cmake
  INSTALL_DESTINATION ${BRIVANE_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/BrivaneConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/BrivaneConfig.cmake ${CMAKE_CURRENT_BINARY_DIR}/BrivaneConfigVersion.cmake
  DESTINATION ${BRIVANE_CMAKE_DIR})

# The prefix is found from the file's own place, so that `cmake --install --prefix` may move it.
file(RELATIVE_PATH BRIVANE_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
configure_file(cmake/brivane.pc.in ${CMAKE_CURRENT_BINARY_DIR}/brivane.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/brivane.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# The module finds libbrivane.so three directories up (lib/python3/site-packages/brivane).
install(FILES python/brivane/__init__.py DESTINATION ${CMAKE_INSTALL_LIBDIR}/python3/site-packages/brivane)
