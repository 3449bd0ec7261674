# cmake --install: the libraries with their public headers (under include/morvane), the
# worker and the command line, and the CMake package Morvane with one component per
# library. Each component is an export set of its own, so find_package(Morvane
# COMPONENTS geometry) needs neither Qt nor CGAL.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(MORVANE_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/Morvane)
set(MORVANE_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/morvane)

# morvane_install_component(component target...): installs the targets and their headers
# as one export set, read by Morvane-<component>-targets.cmake.
function(morvane_install_component component)
    install(TARGETS ${ARGN} EXPORT morvane_${component}
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        FILE_SET HEADERS DESTINATION ${MORVANE_INSTALL_INCLUDEDIR}
        INCLUDES DESTINATION ${MORVANE_INSTALL_INCLUDEDIR})
    install(EXPORT morvane_${component} NAMESPACE Morvane:: FILE Morvane-${component}-targets.cmake
        DESTINATION ${MORVANE_INSTALL_CMAKEDIR})
endfunction()

# The exported names: Morvane::geometry, Morvane::shells, Morvane::mesh_files,
# Morvane::pictures, Morvane::exchange, Morvane::repair,
# Morvane::boolean (with its backend Morvane::mcut) and the worker program Morvane::worker.
set_target_properties(morvane_geometry PROPERTIES EXPORT_NAME geometry)
morvane_install_component(geometry morvane_geometry)
set(morvane_components geometry)

set_target_properties(morvane_shells PROPERTIES EXPORT_NAME shells)
morvane_install_component(shells morvane_shells)
list(APPEND morvane_components shells)

set_target_properties(morvane_mesh_files PROPERTIES EXPORT_NAME mesh_files)
morvane_install_component(mesh_files morvane_mesh_files)
list(APPEND morvane_components mesh_files)

set_target_properties(morvane_pictures PROPERTIES EXPORT_NAME pictures)
morvane_install_component(pictures morvane_pictures)
list(APPEND morvane_components pictures)

# The exchange with a worker carries a repair's plain records as well.
set_target_properties(morvane_exchange PROPERTIES EXPORT_NAME exchange)
morvane_install_component(exchange morvane_exchange)
list(APPEND morvane_components exchange)

# The repair, in process or with its steps in the worker.
set_target_properties(morvane_repair PROPERTIES EXPORT_NAME repair)
morvane_install_component(repair morvane_repair)
list(APPEND morvane_components repair)

# The Boolean needs a backend; the worker is the program an isolated Boolean starts.
add_library(Morvane::mcut ALIAS morvane_mcut)
set_target_properties(morvane_boolean PROPERTIES EXPORT_NAME boolean)
set_target_properties(morvane_mcut PROPERTIES EXPORT_NAME mcut)
set_target_properties(MorvaneMeshBooleanWorker PROPERTIES EXPORT_NAME worker)
morvane_install_component(boolean morvane_boolean morvane_mcut MorvaneMeshBooleanWorker)
list(APPEND morvane_components boolean)

install(TARGETS mesh-boolean RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/MorvaneConfig.cmake.in
    ${PROJECT_BINARY_DIR}/MorvaneConfig.cmake INSTALL_DESTINATION ${MORVANE_INSTALL_CMAKEDIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/MorvaneConfigVersion.cmake
    COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/MorvaneConfig.cmake ${PROJECT_BINARY_DIR}/MorvaneConfigVersion.cmake
    DESTINATION ${MORVANE_INSTALL_CMAKEDIR})
