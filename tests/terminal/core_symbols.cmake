# Fails when the console core library calls into the terminal, the process or
# the file system: its objects may name none of these functions. Run as
#   cmake -DNM=<nm> -DLIBRARY=<archive> -P core_symbols.cmake
set(forbidden
  # terminal and descriptors
  tcgetattr tcsetattr tcflush tcdrain tcflow cfmakeraw cfsetispeed cfsetospeed ioctl isatty ttyname ttyname_r
  read write readv writev pread pwrite open open64 openat openat64 creat close dup dup2 fcntl fcntl64
  poll ppoll select pselect epoll_wait fsync fdatasync lseek lseek64
  # signals and the process
  signal sigaction sigprocmask pthread_sigmask kill raise getenv setenv exit _exit abort atexit
  fork execve waitpid system
  # time and sleeping
  clock_gettime gettimeofday time nanosleep usleep sleep
  # streams
  fopen fopen64 fclose fread fwrite fputs fputc putchar puts printf fprintf perror fflush
  _ZSt4cout _ZSt4cerr _ZSt4clog)
execute_process(COMMAND ${NM} -u -P ${LIBRARY} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR out STREQUAL "")
  message(FATAL_ERROR "nm could not list ${LIBRARY}")
endif()
string(REPLACE "\n" ";" lines "${out}")
set(found "")
foreach(line IN LISTS lines)
  # "name U" (with an optional @version), or "archive[member]:" headers.
  if(line MATCHES "^([^ @]+)(@[^ ]*)? [Uw]")
    set(name ${CMAKE_MATCH_1})
    foreach(f IN LISTS forbidden)
      if(name STREQUAL f OR name STREQUAL "__${f}_chk" OR name STREQUAL "${f}64" OR name STREQUAL "__${f}")
        list(APPEND found ${name})
      endif()
    endforeach()
  endif()
endforeach()
if(found)
  list(REMOVE_DUPLICATES found)
  message(FATAL_ERROR "the console core calls ${found}")
endif()
message(STATUS "the console core calls no system-call wrapper")
