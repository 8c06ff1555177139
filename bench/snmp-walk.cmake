# A blocking walk of a few thousand OIDs served by snmpd, beside snmpwalk and snmpbulkwalk in
# the same run (it enters a private network namespace of its own; needs root):
#   build/bench/snmp-walk-bench [subtree, default the installed-software table] [rounds, default 3]
add_executable(snmp-walk-bench ${CMAKE_CURRENT_LIST_DIR}/snmp-walk-bench.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LabSnmpd.cpp)
target_link_libraries(snmp-walk-bench PRIVATE tarvik_snmp)
