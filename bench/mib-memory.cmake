# Heap kept per MIB node and per byte of MIB text, for named objects and for long OID values of
# unnamed arcs (see the source):
#   build-bench/bench/mib-memory-bench [statements, default 4000]
add_executable(mib-memory-bench ${CMAKE_CURRENT_LIST_DIR}/mib-memory-bench.cpp)
target_link_libraries(mib-memory-bench PRIVATE tarvik_snmp)
