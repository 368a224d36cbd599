// The sanitizers read their options before main runs: these are the suite's, built into every test
// executable so that a case run on its own behaves as it does under CTest. The environment's
// ASAN_OPTIONS and UBSAN_OPTIONS still come after them and win.
extern "C" {
const char* __asan_default_options() {
    return "detect_leaks=1:abort_on_error=1";
}
const char* __ubsan_default_options() {
    return "print_stacktrace=1:halt_on_error=1";
}
}
