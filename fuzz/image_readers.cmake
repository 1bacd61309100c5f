# The image readers' fuzz target (PNG, PBM/PGM/PPM and img2bitmap's table
# parser), included by fuzz/CMakeLists.txt; its seeds are in
# fuzz/corpus/image_readers/.
pcd8544_add_fuzzer(NAME image_readers_fuzz
                   SOURCES ${CMAKE_CURRENT_LIST_DIR}/image_readers_fuzz.cpp
                   LIBS pcd8544_fuzz_bitmap_image
                   CORPUS image_readers)
