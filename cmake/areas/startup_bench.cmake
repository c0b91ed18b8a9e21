# The bare Qt program the start-up benchmark compares the client with.
add_executable(velquin-bare-label tools/bare_label/main.cpp)
target_link_libraries(velquin-bare-label PRIVATE Qt6::Widgets)
