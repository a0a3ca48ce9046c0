// Options that the sanitized test programs and client start with; ASAN_OPTIONS given when one
// runs comes after them and wins.
//
// intercept_tls_get_addr=0: with Debian's glibc, LeakSanitizer (clang 14) records a bogus
// dynamic TLS range for a library that Mesa loads, and its tracer then crashes reading it as the
// program exits ("Tracer caught signal 11"), failing a run whose tests all passed. Without the
// interception that range is not recorded; static TLS and the threads' stacks are still scanned.
extern "C" const char* __asan_default_options() {
    return "intercept_tls_get_addr=0";
}
