# The ping sweep beside nmap and arp-scan on the lab network, in the same run:
#   bench/probes-sweep.sh [build folder]     (as root; it builds its own private lab)
add_executable(probes-sweep-bench ${CMAKE_CURRENT_LIST_DIR}/probes-sweep-bench.cpp)
target_link_libraries(probes-sweep-bench PRIVATE tarvik_scan)
