// The one source of bench_test_headers (tests/support/CMakeLists.txt): CMake
// precompiles a target's headers only for a target with sources. It needs
// nothing more than the precompiled GoogleTest and GoogleMock headers that it
// is compiled with.
