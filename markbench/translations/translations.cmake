# markbench's own texts are Traditional Chinese in the sources. Each
# markbench_<language>.ts here is compiled by lrelease and built into
# markbench_ui as the resource :/i18n/markbench_<language>.qm, which the
# program picks by MARKBENCH_LANG or the desktop's languages
# (U_Test/shell/Language.cpp). Adding a language: docs/translating.md.
find_program(MARKBENCH_LRELEASE NAMES lrelease lrelease6
             HINTS "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS}" /usr/lib/qt6/bin REQUIRED)
find_program(MARKBENCH_LUPDATE NAMES lupdate lupdate6
             HINTS "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS}" /usr/lib/qt6/bin REQUIRED)
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(MARKBENCH_TS_FILES ${CMAKE_CURRENT_LIST_DIR}/markbench_en.ts)
# The folders below markbench/ whose sources hold texts the window shows.
set(MARKBENCH_TRANSLATED_FOLDERS "U_Test,U_sz,U_hd,U_qx,update")

set(markbench_qm_files)
foreach(ts ${MARKBENCH_TS_FILES})
  get_filename_component(name ${ts} NAME_WE)
  set(qm ${CMAKE_CURRENT_BINARY_DIR}/translations/${name}.qm)
  add_custom_command(OUTPUT ${qm}
                     COMMAND ${MARKBENCH_LRELEASE} -silent -removeidentical ${ts} -qm ${qm}
                     DEPENDS ${ts} VERBATIM)
  list(APPEND markbench_qm_files ${qm})
endforeach()
qt_add_resources(markbench_ui markbench_translations PREFIX /i18n
                 BASE ${CMAKE_CURRENT_BINARY_DIR}/translations FILES ${markbench_qm_files})

# cmake --build build --target markbench_lupdate: adds the sources' new texts
# to every .ts file as unfinished entries and drops texts no longer used.
add_custom_target(markbench_lupdate
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/lupdate.py update ${MARKBENCH_LUPDATE}
          ${CMAKE_CURRENT_SOURCE_DIR} ${MARKBENCH_TRANSLATED_FOLDERS} ${MARKBENCH_TS_FILES}
  VERBATIM)

# Every text of the sources has a finished translation in every .ts file.
if(OMR_BUILD_TESTS)
  add_test(NAME markbench.translations.complete
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/lupdate.py check ${MARKBENCH_LUPDATE}
                   ${CMAKE_CURRENT_SOURCE_DIR} ${MARKBENCH_TRANSLATED_FOLDERS}
                   ${CMAKE_CURRENT_BINARY_DIR}/translations/check ${MARKBENCH_TS_FILES})
endif()
