/* A host's translation unit that includes the public header and nothing
 * else, compiled as C and as C++ under a host's strictest warnings. */
#include "logger.h"
