# The combat rules' tests (statistics, armour, fire, shells, detection, indicators). Included
# from this folder's CMakeLists beside the kit's track animation test.
if(NOT TARGET af_combat OR NOT TARGET af_battle)
  return()
endif()
af_add_test(combat_rules_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/TankStatsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ArmourTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FireTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ProjectileTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DetectionTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/IndicatorTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/NetworkRulesTest.cpp
  LIBS af_combat af_battle af_vehicle af_physics af_ui af_visual af_audio af_data af_engine)
