/* Runs a command and writes its wall time and peak memory to a file:
 *
 *   measure RESULT COMMAND [ARGUMENT...]
 *
 * RESULT gets {"wall": seconds, "maxrss_kb": ..., "exit": ...}. The peak is
 * the largest of the command and every descendant it waited for. A small C
 * program forks here, so the peak is not inflated by the copy of a large
 * parent (the kernel keeps the pre-exec peak across exec). */

#include <spawn.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>

extern char** environ;

int main(int argc, char** argv)
{
	if (argc < 3) {
		fprintf(stderr, "usage: measure RESULT COMMAND [ARGUMENT...]\n");
		return 2;
	}
	struct timespec start, end;
	clock_gettime(CLOCK_MONOTONIC, &start);
	pid_t pid;
	if (posix_spawnp(&pid, argv[2], NULL, NULL, argv + 2, environ) != 0) {
		perror(argv[2]);
		return 127;
	}
	int status = 0;
	struct rusage usage;
	if (wait4(pid, &status, 0, &usage) != pid) {
		perror("wait4");
		return 1;
	}
	clock_gettime(CLOCK_MONOTONIC, &end);
	int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
	FILE* result = fopen(argv[1], "w");
	if (result == NULL) {
		perror(argv[1]);
		return 1;
	}
	fprintf(result, "{\"wall\": %.6f, \"maxrss_kb\": %ld, \"exit\": %d}\n",
		(double)(end.tv_sec - start.tv_sec) + (double)(end.tv_nsec - start.tv_nsec) / 1e9, usage.ru_maxrss,
		code);
	fclose(result);
	return code;
}
