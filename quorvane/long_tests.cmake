# Read by CTest after the game tests' discovered list. The label "long" marks
# runs of a few minutes that repeat what shorter tests already run: the game
# in a real window for minutes of real time (set in CMakeLists.txt) and the
# forest picture at the higher graphics presets (the lowest one stays). The
# AddressSanitizer run of CI leaves them out (scripts/ci-asan).
foreach(_test IN LISTS quorvane_core_tests_TESTS)
  if(_test MATCHES "^Presets/VegPresetTest\\.DrawsTheDemoCourseAndAThickForest/[1-9]")
    set_tests_properties("${_test}" PROPERTIES LABELS long)
  endif()
endforeach()
