# The club codes, a small library of their own so that the ball-flight
# library and the launch-monitor server can both link them once.
if(NOT TARGET openconnect_clubs)
  add_library(openconnect_clubs STATIC ${PROJECT_SOURCE_DIR}/openconnect/club_code.cpp)
  target_include_directories(openconnect_clubs PUBLIC ${PROJECT_SOURCE_DIR})
endif()
