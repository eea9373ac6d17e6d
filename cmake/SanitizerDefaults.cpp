// The address sanitizer's built-in options for every program of the checking build; ASAN_OPTIONS adds to
// them and wins where it names the same option.
//
// intercept_tls_get_addr=0: the runtime of g++ 12 takes a dynamic thread-local block (glibc makes them
// with malloc, e.g. LLVM's, which the software GL driver loads) that starts 16 bytes into a page for one
// of glibc 2.19's own, and reads the 16 bytes before it, the sanitizer's own chunk header, as that
// block's start and size; the leak checker's tracer then scans a range from near address zero and dies
// at exit ("Tracer caught signal 11"). Without the interception such a block is an ordinary heap chunk,
// scanned because the thread's vector of blocks points to it.
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options() {
  return "intercept_tls_get_addr=0";
}
