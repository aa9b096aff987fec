# The tank templates and their loader (assets/tanks/*.json, assets/ammo.json).
if(NOT TARGET af_combat OR NOT TARGET af_vehicle OR NOT TARGET af_visual)
  return()
endif()
add_library(af_tanktemplates STATIC ${CMAKE_CURRENT_LIST_DIR}/TankTemplates.cpp)
target_include_directories(af_tanktemplates PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(af_tanktemplates PUBLIC af_combat af_vehicle af_visual af_physics af_engine
  nlohmann_json::nlohmann_json)
