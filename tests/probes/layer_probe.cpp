// Compiled with one library's include roots only (see tests/CMakeLists.txt):
// a header of that library's own folder must be found, one of a folder above
// it must not.
#include LAYER_PROBE_HEADER

int main() { return 0; }
