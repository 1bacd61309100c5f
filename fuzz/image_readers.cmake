# The image readers' fuzz target (PNG, PBM/PGM/PPM and img2bitmap's table
# parser), for fuzz/CMakeLists.txt to include() in a clang build. It links
# the tools' pcd8544_bitmap_image library from the main project; its seeds
# are in fuzz/corpus/image_readers/.
#   build/fuzz/.../image_readers_fuzz -max_total_time=60 fuzz/corpus/image_readers
add_executable(image_readers_fuzz ${CMAKE_CURRENT_LIST_DIR}/image_readers_fuzz.cpp)
target_link_libraries(image_readers_fuzz PRIVATE pcd8544_bitmap_image pcd8544_warnings)
target_compile_options(image_readers_fuzz PRIVATE -fsanitize=fuzzer)
target_link_options(image_readers_fuzz PRIVATE -fsanitize=fuzzer)
