# A full Bonjour sweep of the lab, TarvikX's scanner beside python3-zeroconf's browser:
#   bench/dnssd-browse.sh [runs, default 5]
add_executable(dnssd-browse-bench ${CMAKE_CURRENT_LIST_DIR}/dnssd-browse.cpp)
target_link_libraries(dnssd-browse-bench PRIVATE tarvik_scan)
