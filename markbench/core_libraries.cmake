# The parts of markbench that need no widgets: the rules of U_Test/rules and
# the update list's rules. The program links them, and so do the fuzz targets
# and the tests, which build them even when the program itself is not built.
find_package(Qt6 REQUIRED COMPONENTS Core Gui Network)
set(MARKBENCH_RULES ${CMAKE_CURRENT_LIST_DIR}/U_Test/rules)

# The update list and what it offers, the checks on versions, images and
# signatures, and where lists, images and signatures come from and go to.
add_library(markbench_update_rules STATIC
  ${CMAKE_CURRENT_LIST_DIR}/update/HttpFetch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/update/IniFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/update/UpdateChecks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/update/UpdateLocations.cpp
  ${CMAKE_CURRENT_LIST_DIR}/update/UpdateOffer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/update/VersionNumber.cpp)
set_target_properties(markbench_update_rules PROPERTIES AUTOMOC ON)
target_include_directories(markbench_update_rules PUBLIC ${CMAKE_CURRENT_LIST_DIR}/update)
target_link_libraries(markbench_update_rules PUBLIC Qt6::Core Qt6::Network firmware)

# The review of a card-format text.
add_library(markbench_format_review STATIC ${MARKBENCH_RULES}/CardFormatReview.cpp)
target_include_directories(markbench_format_review PUBLIC ${MARKBENCH_RULES})
target_link_libraries(markbench_format_review PUBLIC Qt6::Core)

# What the reader's replies and the pages' commands mean: reply texts, card
# runs, the vendor page's fields, firmware messages, curve points,
# calibration bars, temperatures and the card-format file.
add_library(markbench_rules STATIC
  ${MARKBENCH_RULES}/CalibrationBar.cpp
  ${MARKBENCH_RULES}/CardErrorMessages.cpp
  ${MARKBENCH_RULES}/CardRunRules.cpp
  ${MARKBENCH_RULES}/CurvePoints.cpp
  ${MARKBENCH_RULES}/FirmwareMessages.cpp
  ${MARKBENCH_RULES}/MemoFormatFile.cpp
  ${MARKBENCH_RULES}/OemText.cpp
  ${MARKBENCH_RULES}/PlainMessage.cpp
  ${MARKBENCH_RULES}/ReplyText.cpp
  ${MARKBENCH_RULES}/SignatureMessages.cpp
  ${MARKBENCH_RULES}/Temperature.cpp
  ${MARKBENCH_RULES}/UiLanguage.cpp
  ${MARKBENCH_RULES}/VendorFields.cpp)
target_include_directories(markbench_rules PUBLIC ${MARKBENCH_RULES})
target_link_libraries(markbench_rules PUBLIC markbench_format_review Qt6::Core firmware)

# How the grids colour their cells.
add_library(markbench_cell_looks STATIC
  ${MARKBENCH_RULES}/GrayCellLook.cpp
  ${MARKBENCH_RULES}/GridColours.cpp
  ${MARKBENCH_RULES}/SampleCellColours.cpp)
target_include_directories(markbench_cell_looks PUBLIC ${MARKBENCH_RULES})
target_link_libraries(markbench_cell_looks PUBLIC Qt6::Gui)
