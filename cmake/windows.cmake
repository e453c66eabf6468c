# The Windows build: the program's folders compiled against the system's own headers and
# linked with its libraries, the resource script compiled by windres, one statically linked
# GUI program, and a ZIP package of it. Included from the top-level CMakeLists.txt when the
# toolchain targets Windows (cmake/mingw-w64.cmake); nothing of the layer is built.
enable_language(RC)

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
if(NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE Release)
endif()

option(ZANSO_WERROR "Treat warnings as errors" OFF)
add_compile_options($<$<COMPILE_LANGUAGE:C,CXX>:-Wall> $<$<COMPILE_LANGUAGE:C,CXX>:-Wextra>)
if(ZANSO_WERROR)
  add_compile_options($<$<COMPILE_LANGUAGE:C,CXX>:-Werror>)
endif()
# The program is one file to copy: the C and C++ run-time libraries go into it, and its
# symbols are stripped.
add_link_options(-static -s)
set(CMAKE_RC_FLAGS "${CMAKE_RC_FLAGS} -c 65001")

# Where the Linux build links a library of the layer, this build links the system's own. The
# names stay, so the folders' CMakeLists.txt files serve both builds unchanged.
foreach(part headers kernel main_sdl user gdi shell comdlg comctl)
  add_library(platform_${part} INTERFACE)
endforeach()
target_link_libraries(platform_user INTERFACE user32)
target_link_libraries(platform_gdi INTERFACE gdi32)
target_link_libraries(platform_shell INTERFACE shell32)
target_link_libraries(platform_comdlg INTERFACE comdlg32)
target_link_libraries(platform_comctl INTERFACE comctl32)

include(${CMAKE_SOURCE_DIR}/cmake/app_folders.cmake)

add_library(zanso_resource_ids INTERFACE)
target_include_directories(zanso_resource_ids INTERFACE ${ZANSO_APP_INCLUDE})

# The program's resources, and beside them what only the Windows program carries: its
# version and its application manifest.
add_library(zanso_resources OBJECT resources/zanso.rc packaging/windows/zanso_windows.rc)
target_include_directories(zanso_resources PRIVATE ${CMAKE_SOURCE_DIR}/resources
                                                   ${CMAKE_SOURCE_DIR}/packaging/windows)
set_property(SOURCE packaging/windows/zanso_windows.rc APPEND PROPERTY OBJECT_DEPENDS
             ${CMAKE_SOURCE_DIR}/packaging/windows/zanso.exe.manifest)
file(GLOB ZANSO_PICTURES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/pictures/*)
set_property(SOURCE resources/zanso.rc APPEND PROPERTY OBJECT_DEPENDS ${ZANSO_PICTURES}
                                                                      ${CMAKE_SOURCE_DIR}/resources/resource.h)

# An object library, so that WinMain, which only the C run-time's start-up code calls, is
# linked in without being asked for by name.
add_library(zanso_app OBJECT)
target_include_directories(zanso_app PUBLIC ${ZANSO_APP_INCLUDE})
target_link_libraries(zanso_app PUBLIC platform_headers zanso_resource_ids platform_user platform_gdi platform_kernel)
foreach(folder IN LISTS ZANSO_APP_FOLDERS)
  add_subdirectory(${folder})
endforeach()
set_target_properties(zanso PROPERTIES WIN32_EXECUTABLE ON)

install(TARGETS zanso RUNTIME DESTINATION .)
install(FILES packaging/windows/README.txt DESTINATION .)
install(FILES LICENSE DESTINATION . RENAME LICENSE.txt)
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME zanso)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME zanso-windows)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})
include(CPack)
