// Runs a program with its standard input from a file and its standard output
// into a pipe that `cat` empties into /dev/null, and prints the program's
// wall time and CPU time (user + system) in seconds and its peak resident
// memory in KiB: "WALL CPU RSS".
// Usage: pipe_timer INPUT PROGRAM [ARGS...]
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

extern char** environ;

namespace {

double Seconds(const timespec& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}
double Seconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

// Starts argv[0] (looked up in PATH) with `in` and `out` as its standard
// input and output.
pid_t Spawn(char* const argv[], int in, int out) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
  pid_t pid = -1;
  int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    fprintf(stderr, "pipe_timer: %s: %s\n", argv[0], strerror(error));
    return -1;
  }
  return pid;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: pipe_timer INPUT PROGRAM [ARGS...]\n");
    return 2;
  }
  int input = open(argv[1], O_RDONLY | O_CLOEXEC);
  int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  int pipe_ends[2];
  if (input < 0 || null < 0 || pipe2(pipe_ends, O_CLOEXEC) != 0) {
    fprintf(stderr, "pipe_timer: %s: %s\n", argv[1], strerror(errno));
    return 1;
  }
  char cat[] = "cat";
  char* const cat_argv[] = {cat, nullptr};
  pid_t reader = Spawn(cat_argv, pipe_ends[0], null);

  timespec start, end;
  clock_gettime(CLOCK_MONOTONIC, &start);
  pid_t program = Spawn(argv + 2, input, pipe_ends[1]);
  close(pipe_ends[0]);
  close(pipe_ends[1]);
  if (reader < 0 || program < 0) return 1;
  int status = 0;
  rusage usage{};
  wait4(program, &status, 0, &usage);
  clock_gettime(CLOCK_MONOTONIC, &end);
  waitpid(reader, nullptr, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    fprintf(stderr, "pipe_timer: %s did not end with status 0\n", argv[2]);
    return 1;
  }
  printf("%.6f %.6f %ld\n", Seconds(end) - Seconds(start),
         Seconds(usage.ru_utime) + Seconds(usage.ru_stime), usage.ru_maxrss);
  return 0;
}
