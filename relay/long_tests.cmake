# Read by CTest after the relay tests' discovered list. The label "long" marks
# the attack that runs for forty seconds of real time; the sanitizer runs of
# CI leave it out.
foreach(_test IN LISTS relay_tests_TESTS)
  if(_test MATCHES "^ProgramUnderAttack\\.SilentHandshakesFromEightAddressesLeaveNewcomersIn$")
    set_tests_properties("${_test}" PROPERTIES LABELS "relay;long")
  endif()
endforeach()
