# The solver as a library: libbrivane.a is the `ostrel` target the program and the tests link,
# libbrivane.so holds the same objects. Both are installed with the headers, a CMake package
# (find_package(Brivane) gives Brivane::brivane, the shared library, and Brivane::brivane_static)
# and a pkg-config file; the Python module goes where the prefix's Python looks for modules,
# the manual page to share/man.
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

# Only the C interface is exported from the shared library: everything is compiled with hidden
# visibility, and the public headers give their declarations default visibility.
set_target_properties(ostrel PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)

add_library(brivane_shared SHARED $<TARGET_OBJECTS:ostrel>)
target_include_directories(brivane_shared PUBLIC $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}> $<INSTALL_INTERFACE:include/brivane>)
target_link_libraries(brivane_shared PRIVATE $<TARGET_PROPERTY:ostrel,INTERFACE_LINK_LIBRARIES>)
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang" AND NOT APPLE)
  target_link_options(brivane_shared PRIVATE "LINKER:--version-script=${CMAKE_CURRENT_SOURCE_DIR}/cmake/brivane.map")
  set_property(TARGET brivane_shared APPEND PROPERTY LINK_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/cmake/brivane.map)
endif()
set_target_properties(brivane_shared PROPERTIES OUTPUT_NAME brivane EXPORT_NAME brivane
  VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})

install(TARGETS ostrel brivane_shared EXPORT BrivaneTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
# The public headers only: the C interface and the C++ facade over it.
install(FILES core/ipasir.h core/brivane.h core/brivane.hpp DESTINATION include/brivane)

# A static library of C++ code needs the C++ runtime at link time, which a C consumer's linker
# does not add by itself: the libraries the C++ compiler links beyond the C ones.
enable_language(C)
set(BRIVANE_CXX_RUNTIME ${CMAKE_CXX_IMPLICIT_LINK_LIBRARIES})
list(REMOVE_ITEM BRIVANE_CXX_RUNTIME ${CMAKE_C_IMPLICIT_LINK_LIBRARIES})
list(REMOVE_DUPLICATES BRIVANE_CXX_RUNTIME)
# BrivaneConfig.cmake adds them to Brivane::brivane_static.

# The libraries the static one needs, for the package files.
set(BRIVANE_NEED_LZMA 0)
set(BRIVANE_NEED_BZIP2 0)
set(BRIVANE_PC_PRIVATE "-lz -pthread")
if(LIBLZMA_FOUND)
  set(BRIVANE_NEED_LZMA 1)
  string(APPEND BRIVANE_PC_PRIVATE " -llzma")
endif()
if(BZIP2_FOUND)
  set(BRIVANE_NEED_BZIP2 1)
  string(APPEND BRIVANE_PC_PRIVATE " -lbz2")
endif()
set(BRIVANE_PC_RUNTIME ${BRIVANE_CXX_RUNTIME} m)
list(REMOVE_DUPLICATES BRIVANE_PC_RUNTIME)
foreach(lib ${BRIVANE_PC_RUNTIME})
  string(APPEND BRIVANE_PC_PRIVATE " -l${lib}")
endforeach()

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

# The Python module goes where the interpreter found at configure time looks for modules of
# the installation prefix (chosen when installing, so that `cmake --install --prefix` is
# followed): its sysconfig scheme for that prefix, Debian's dist-packages for /usr and
# /usr/local included. BRIVANE_PYTHON_DIR (relative to the prefix, or absolute) overrides it.
# The module finds the library in the lib directory above its site directory, or by soname.
find_package(Python3 COMPONENTS Interpreter)
set(BRIVANE_PYTHON_DIR "" CACHE STRING "Where the Python module is installed (empty: from the interpreter's sysconfig)")
if(BRIVANE_PYTHON_DIR OR Python3_FOUND)
  install(CODE "
    set(pydir \"${BRIVANE_PYTHON_DIR}\")
    if(NOT pydir)
      execute_process(COMMAND \"${Python3_EXECUTABLE}\" \"${CMAKE_CURRENT_SOURCE_DIR}/cmake/python_site.py\" \"\${CMAKE_INSTALL_PREFIX}\"
        OUTPUT_VARIABLE pydir OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
      if(NOT status EQUAL 0 OR NOT pydir)
        message(FATAL_ERROR \"cannot tell the Python module directory: set BRIVANE_PYTHON_DIR\")
      endif()
    endif()
    if(NOT IS_ABSOLUTE \"\${pydir}\")
      set(pydir \"\${CMAKE_INSTALL_PREFIX}/\${pydir}\")
    endif()
    file(GLOB pyfiles \"${CMAKE_CURRENT_SOURCE_DIR}/python/brivane/*.py\")
    file(INSTALL DESTINATION \"\${pydir}/brivane\" TYPE FILE FILES \${pyfiles})
  ")
endif()

# The manual page.
install(FILES brivane.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
