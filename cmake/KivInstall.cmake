# What `cmake --install` puts where (GNUInstallDirs places), in two components: the
# runtime (the shared library, its modules, kiv and kiv-windows, the example forms)
# and the development files (headers, the static archive, the CMake package and
# kivreport.pc).
include(CMakePackageConfigHelpers)

set(KIV_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/KivReport)

install(TARGETS kivreport EXPORT KivReportTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT dev
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)
install(TARGETS kiv RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
install(TARGETS kiv-windows RUNTIME DESTINATION ${KIV_WINDOW_PROGRAM_DIR} COMPONENT runtime)
install(DIRECTORY examples/forms/ DESTINATION ${CMAKE_INSTALL_DATADIR}/kivreport/forms COMPONENT runtime)

# The headers keep the folder layout of src/ under include/kiv/, where they find each
# other as "kiv/...".
# The tables of the library's modules (*Api.h) are the library's own business and need
# the heavy libraries' headers, so they stay out.
install(DIRECTORY src/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/kiv COMPONENT dev
    FILES_MATCHING PATTERN "*.h" PATTERN "*Api.h" EXCLUDE PATTERN "modules" EXCLUDE)
install(FILES ${PROJECT_BINARY_DIR}/generated/kiv/library/KivVersion.h
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/kiv/library COMPONENT dev)

install(EXPORT KivReportTargets NAMESPACE KivReport:: DESTINATION ${KIV_CMAKE_DIR} COMPONENT dev)
configure_package_config_file(cmake/KivReportConfig.cmake.in
    ${PROJECT_BINARY_DIR}/KivReportConfig.cmake INSTALL_DESTINATION ${KIV_CMAKE_DIR})
# Within the 0.x series a minor release may break the interface (it is in the SONAME).
write_basic_package_version_file(${PROJECT_BINARY_DIR}/KivReportConfigVersion.cmake
    COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/KivReportConfig.cmake ${PROJECT_BINARY_DIR}/KivReportConfigVersion.cmake
    DESTINATION ${KIV_CMAKE_DIR} COMPONENT dev)

# kivreport.pc finds the prefix from its own place, so that an installed tree can be
# moved (a package unpacked into another root, a --prefix given at install time).
file(RELATIVE_PATH KIV_PC_PREFIX ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" KIV_PC_PREFIX "\${pcfiledir}/${KIV_PC_PREFIX}")
set(KIV_PC_REQUIRES "Qt6Core Qt6Gui Qt6Widgets Qt6PrintSupport Qt6Sql")
set(KIV_PC_C_LIBRARIES "sqlite3 fontconfig")
set(KIV_PC_C_LINK "-lzint")
if(BUILD_SHARED_LIBS)
  set(KIV_PC_REQUIRES_PRIVATE ${KIV_PC_C_LIBRARIES})
  set(KIV_PC_LIBS_PRIVATE ${KIV_PC_C_LINK})
else()
  string(APPEND KIV_PC_REQUIRES " ${KIV_PC_C_LIBRARIES}")
  set(KIV_PC_LIBS ${KIV_PC_C_LINK})
endif()
if(KIV_SANITIZE)
  string(APPEND KIV_PC_LIBS " -fsanitize=address,undefined")
endif()
configure_file(cmake/kivreport.pc.in ${PROJECT_BINARY_DIR}/kivreport.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/kivreport.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT dev)
