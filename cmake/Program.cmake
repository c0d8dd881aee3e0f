# The stand-alone program, built as build/<dir>/product/Zel MIRVANE.
add_executable(zel_mirvane ${CMAKE_SOURCE_DIR}/product/Main.cpp)
target_link_libraries(zel_mirvane PRIVATE zel_app)
set_target_properties(zel_mirvane PROPERTIES
    OUTPUT_NAME "Zel MIRVANE"
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/product)
