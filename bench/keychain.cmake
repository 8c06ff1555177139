# What a keychain call costs the caller against gnome-keyring: a read of a live daemon (median
# of rounds), then, with the daemon stopped (SIGSTOP), the first and the second read of one
# user's two presses, then the first read once it runs again. Inside the lab, on a session bus
# of its own:
#   bench/keychain.sh [rounds, default 50] [build folder, default build-bench]
add_executable(keychain-bench ${CMAKE_CURRENT_LIST_DIR}/keychain-bench.cpp)
target_link_libraries(keychain-bench PRIVATE tarvik_model Qt6::DBus)
