# The parts of markbench that need no widgets: the update list's rules and
# the card-format review. The program links them, and so do the fuzz targets,
# which build them even when the program itself is not built.
find_package(Qt6 REQUIRED COMPONENTS Core Network)

# The update list and what it offers, the checks on versions and images, and
# where lists and images come from and go to.
add_library(markbench_update_rules STATIC
  ${CMAKE_CURRENT_LIST_DIR}/update/HttpFetch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/update/IniFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/update/UpdateChecks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/update/UpdateLocations.cpp
  ${CMAKE_CURRENT_LIST_DIR}/update/UpdateOffer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/update/VersionNumber.cpp)
set_target_properties(markbench_update_rules PROPERTIES AUTOMOC ON)
target_include_directories(markbench_update_rules PUBLIC ${CMAKE_CURRENT_LIST_DIR}/update)
target_link_libraries(markbench_update_rules PUBLIC Qt6::Core Qt6::Network)

add_library(markbench_format_review STATIC ${CMAKE_CURRENT_LIST_DIR}/U_Test/CardFormatReview.cpp)
target_include_directories(markbench_format_review PUBLIC ${CMAKE_CURRENT_LIST_DIR}/U_Test)
target_link_libraries(markbench_format_review PUBLIC Qt6::Core)
