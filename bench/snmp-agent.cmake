# snmpbulkwalk of 10,000 objects served by our agent, beside the same walk of a table that size
# served by snmpd (the output lines of one `extend`), in one run. It enters a private network
# namespace of its own (needs root):
#   build/bench/snmp-agent-bench [rounds, default 3]
add_executable(snmp-agent-bench ${CMAKE_CURRENT_LIST_DIR}/snmp-agent-bench.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LabSnmpd.cpp)
target_link_libraries(snmp-agent-bench PRIVATE tarvik_snmp)
