# CPU time per poll cycle and per client of the base-station monitor against the lab's emulated
# station (2, 20, 80 and 90 Wi-Fi clients), beside snmpget and snmpbulkwalk of the same requests
# in the same run. It sends SNMP, so it runs only in the lab (as root):
#   bench/basestation-poll.sh [build folder, default build-bench] [rounds of twelve cycles, default 2]
add_executable(basestation-poll-bench ${CMAKE_CURRENT_LIST_DIR}/basestation-poll-bench.cpp)
target_link_libraries(basestation-poll-bench PRIVATE tarvik_basestation tarvik_lab)
