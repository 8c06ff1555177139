# One port scan of 1,024 ports of the lab's port-scan host beside nmap's connect scan of the
# same ports, in the same run:   bench/portscan.sh [build folder]     (as root; own private lab)
add_executable(portscan-bench ${CMAKE_CURRENT_LIST_DIR}/portscan-bench.cpp)
target_link_libraries(portscan-bench PRIVATE tarvik_scan)
