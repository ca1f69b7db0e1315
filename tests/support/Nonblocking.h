#pragma once

// VARNIX_NONBLOCKING marks a test function as [[clang::nonblocking]] when the build
// uses RealtimeSanitizer, which then aborts on any allocation, lock or blocking call
// made inside it; in other builds it marks nothing.

#if defined(__has_feature)
#if __has_feature(realtime_sanitizer)
#define VARNIX_REALTIME_CHECKED 1
#endif
#endif

#if VARNIX_REALTIME_CHECKED
#define VARNIX_NONBLOCKING [[clang::nonblocking]]
// The checks happen at run time; the compile-time analysis would only list every
// call into code that is not annotated.
#if __has_warning("-Wfunction-effects")
#pragma clang diagnostic ignored "-Wfunction-effects"
#endif
#else
#define VARNIX_NONBLOCKING
#endif
