// A stand-in for the add-in library: the tests ask for the folder of the
// library that holds this function.
extern "C" __attribute__((visibility("default"))) int zorvia_test_anchor() { return 42; }
