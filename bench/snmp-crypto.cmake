# The SNMP engine's own hashes and ciphers beside openssl in the same run:
#   build/bench/snmp-crypto-bench [seconds per measurement, default 1]
add_executable(snmp-crypto-bench ${CMAKE_CURRENT_LIST_DIR}/snmp-crypto-bench.cpp)
target_link_libraries(snmp-crypto-bench PRIVATE tarvik_snmp)
