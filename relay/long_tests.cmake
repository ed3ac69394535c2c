# Read by CTest after the relay tests' discovered list. The label "long" marks
# the attacks that run for tens of seconds of real time (silent handshakes for
# forty seconds, each of three sizes, and for fifteen over IPv6; passwords
# sprayed for twenty); the sanitizer runs of CI leave them out.
foreach(_test IN LISTS relay_tests_TESTS)
  if(_test MATCHES "^ProgramUnderAttack/SilentHandshakes\\.LeaveNewcomersIn/" OR
     _test MATCHES "^ProgramUnderAttack\\.SprayedPasswordsKeepNoPlayerOut$" OR
     _test MATCHES "^ProgramOverIpv6\\.")
    set_tests_properties("${_test}" PROPERTIES LABELS "relay;long")
  endif()
endforeach()
