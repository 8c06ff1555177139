# Loading the whole set of MIB modules (Debian's and our fixtures) and listing every node, beside
# snmptranslate -Tp reading the same folder in the same run:
#   build/bench/mib-load-bench [rounds, default 20]
add_executable(mib-load-bench ${CMAKE_CURRENT_LIST_DIR}/mib-load-bench.cpp)
target_link_libraries(mib-load-bench PRIVATE tarvik_snmp)
target_compile_definitions(mib-load-bench PRIVATE
    TARVIK_MIB_FIXTURES="${PROJECT_SOURCE_DIR}/tests/snmp/mibs")
