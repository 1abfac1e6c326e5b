/* The C host's one entry, called by its test program. */
#ifndef LOGGER_TESTS_C_HOST_C_HOST_H_
#define LOGGER_TESTS_C_HOST_C_HOST_H_

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Loads the library at libraryPath and drives one Logger through a session
 * named CHost at level 2 in directory, its counter under registryRoot.
 * Answers 1 when every check held; otherwise 0, with the first failed check
 * in failure. */
int RunCHost(const char* libraryPath, const char* directory, const char* registryRoot,
             char* failure, size_t size);

#ifdef __cplusplus
}
#endif

#endif /* LOGGER_TESTS_C_HOST_C_HOST_H_ */
