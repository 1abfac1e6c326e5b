# The hosts' page's minimal C host is the consumer's C host, byte for byte, so
# the example a reader copies is the one the release checks build and run.
#   cmake -DREADME=docs/hosts.md -DHOST=tests/consumer/c_host.c -P readme_shows_c_host.cmake
file(READ ${README} readme)
file(READ ${HOST} host)
string(FIND "${readme}" "\n```c\n${host}```\n" position)
if(position EQUAL -1)
  message(FATAL_ERROR "${README} has no ```c block that is ${HOST}: copy the file into it")
endif()
