/* The least a program must do to write the script for
 * "cp %F /backup/%N.bak": resolve each entry's links with realpath(3), take
 * the leaf, escape it for the shell and write one line with one write(2).
 * The yardstick for the real writer.
 *
 *   write_cloop FOLDER LIST OUT
 *
 * LIST holds the selected names, NUL-terminated each. Prints the seconds
 * spent from opening OUT to closing it (reading LIST is not counted, as the
 * writer is handed its selection in memory). */

#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

static char* read_all(const char* path, size_t* size)
{
	int fd = open(path, O_RDONLY | O_CLOEXEC);
	struct stat st;
	if (fd < 0 || fstat(fd, &st) != 0)
		return NULL;
	char* data = malloc((size_t)st.st_size + 1);
	size_t done = 0;
	while (data != NULL && done < (size_t)st.st_size) {
		ssize_t got = read(fd, data + done, (size_t)st.st_size - done);
		if (got <= 0)
			break;
		done += (size_t)got;
	}
	close(fd);
	*size = done;
	return data;
}

static int needs_backslash(unsigned char c)
{
	return c != 0 && strchr(" \t|&;<>()$`\\\"'*?[#~=%{}", c) != NULL;
}

static char* put_escaped(char* out, const char* value)
{
	for (const char* p = value; *p != '\0'; p++) {
		if (*p == '\n') {
			memcpy(out, "'\n'", 3);
			out += 3;
			continue;
		}
		if (needs_backslash((unsigned char)*p))
			*out++ = '\\';
		*out++ = *p;
	}
	return out;
}

static double now(void)
{
	struct timespec ts;
	clock_gettime(CLOCK_MONOTONIC, &ts);
	return (double)ts.tv_sec + (double)ts.tv_nsec / 1e9;
}

int main(int argc, char** argv)
{
	if (argc != 4) {
		fprintf(stderr, "usage: write_cloop FOLDER LIST OUT\n");
		return 2;
	}
	size_t size = 0;
	char* names = read_all(argv[2], &size);
	if (names == NULL) {
		perror(argv[2]);
		return 1;
	}

	double start = now();
	int fd = open(argv[3], O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
	if (fd < 0) {
		perror(argv[3]);
		return 1;
	}
	if (write(fd, "#!/bin/sh\n\n", 11) != 11)
		return 1;
	char path[PATH_MAX * 2], real[PATH_MAX];
	/* A leaf is at most NAME_MAX bytes, so this always holds the line. */
	char line[NAME_MAX * 3 + 64];
	unsigned long index = 0;
	for (const char* name = names; name < names + size; name += strlen(name) + 1) {
		index++;
		snprintf(path, sizeof path, "%s/%s", argv[1], name);
		const char* leaf = name;
		if (realpath(path, real) != NULL)
			leaf = strrchr(real, '/') + 1;
		char* out = line;
		memcpy(out, "cp ", 3);
		out += 3;
		if (leaf[0] == '-') {
			memcpy(out, "./", 2);
			out += 2;
		}
		out = put_escaped(out, leaf);
		out += sprintf(out, " /backup/%lu.bak\n", index);
		if (write(fd, line, (size_t)(out - line)) < 0)
			return 1;
	}
	close(fd);
	printf("{\"seconds\": %.6f, \"entries\": %lu}\n", now() - start, index);
	free(names);
	return 0;
}
