#pragma once

// What the tests' Windows parts define before they include the system's headers: no min and
// max macros, none of the rarely used parts. A file that needs sockets includes winsock2.h
// before windows.h.
#ifndef NOMINMAX
 #define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
 #define WIN32_LEAN_AND_MEAN
#endif
