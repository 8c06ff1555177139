# One whole network scan into a fresh store, printing the stored hosts and the time taken;
# bench/scan.sh runs it on the lab beside nmap and arp-scan:
#   bench/scan.sh [build folder]     (as root; it builds its own private lab)
add_executable(scan-driver ${CMAKE_CURRENT_LIST_DIR}/scan-driver.cpp)
target_link_libraries(scan-driver PRIVATE tarvik_scan)
