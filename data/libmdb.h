#pragma once

// libmdb's header with what must come before it. On Linux it includes GLib and iconv inside
// extern "C", which GLib's C++ parts do not survive: both come first. On Windows libmdb is
// built with its own stand-in for GLib, which its header brings.
#ifndef _WIN32
#include <glib.h>
#include <iconv.h>
#endif
#include <mdbtools.h>
