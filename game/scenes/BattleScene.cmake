# The battle scene builder: a playable battle scene per map file (assets/maps/*.json).
if(NOT TARGET af_battle OR NOT TARGET af_tanktemplates OR NOT TARGET af_nav)
  return()
endif()
add_library(af_battlescene STATIC ${CMAKE_CURRENT_LIST_DIR}/BattleScene.cpp)
target_include_directories(af_battlescene PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(af_battlescene PUBLIC af_battle af_tanktemplates af_mapdata af_ai af_combat af_nav
  af_vehicle af_visual af_audio af_physics af_ui af_data af_engine)
