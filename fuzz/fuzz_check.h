// The one check of the fuzz targets: a broken promise stops the run with
// what failed, so that the saved input tells a story.
#pragma once

#include <cstdio>
#include <cstdlib>

#define fail_if(failed)                                                                         \
  ((failed) ? (std::fprintf(stderr, "check failed: %s (%s:%d)\n", #failed, __FILE__, __LINE__), \
               std::abort())                                                                    \
            : (void)0)
