/* A minimal host in C, linked with the component at build time: it makes a
 * Logger, opens the session "hello" in the directory it is given, writes one
 * record and destroys the Logger. */
#include <stdio.h>

#include <logger.h>

int main(int argc, char** argv) {
  void* object = NULL;
  Logger* logger;
  if (argc != 2) {
    fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
    return 2;
  }
  /* A true answer with a null object means there was no memory for one. */
  if (!QueryTarqInterface(LoggerObjectId, &object) || object == NULL) {
    fprintf(stderr, "no Logger\n");
    return 1;
  }
  logger = (Logger*)object;
  logger->lpVtbl->OpenSession(logger, argv[1], "hello", 1);
  logger->lpVtbl->LogText(logger, 1, "Hello from a C host, Logger " LOGGER_VERSION_STRING "\n");
  KillInterface(LoggerObjectId, object);
  return 0;
}
