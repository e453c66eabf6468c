# The program's folders, and the folder in the build tree through which their headers are
# included by folder name ("document/map_grid.h", "resources/resource.h"): it links to the
# program's folders alone, not to the source root, so that a program file cannot name the
# layer's internals or anything else of the tree by its path. Both builds use it.
set(ZANSO_APP_FOLDERS app document tools view palette)
set(ZANSO_APP_INCLUDE ${CMAKE_BINARY_DIR}/app_include)
file(MAKE_DIRECTORY ${ZANSO_APP_INCLUDE})
foreach(folder IN LISTS ZANSO_APP_FOLDERS ITEMS resources)
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${ZANSO_APP_INCLUDE}/${folder} SYMBOLIC)
endforeach()
