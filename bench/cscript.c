#include "cscript.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

char* cscript_read_all(const char* path, size_t* size)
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

char* cscript_start(int argc, char** argv, size_t* size)
{
	if (argc != 4) {
		fprintf(stderr, "usage: %s FOLDER LIST OUT\n", argv[0]);
		exit(2);
	}
	char* names = cscript_read_all(argv[2], size);
	if (names == NULL) {
		perror(argv[2]);
		exit(1);
	}
	return names;
}

double cscript_now(void)
{
	struct timespec ts;
	clock_gettime(CLOCK_MONOTONIC, &ts);
	return (double)ts.tv_sec + (double)ts.tv_nsec / 1e9;
}

static unsigned char escaped[256];

static void fill_escaped(void)
{
	for (const char* p = " \t|&;<>()$`\\\"'*?[]#~=%{}!"; *p != '\0'; p++)
		escaped[(unsigned char)*p] = 1;
	escaped[0] = 2;	/* marks the table as filled */
}

char* cscript_put_line(char* out, const char* leaf, unsigned long index)
{
	if (escaped[0] == 0)
		fill_escaped();
	memcpy(out, "cp ", 3);
	out += 3;
	if (leaf[0] == '-') {
		memcpy(out, "./", 2);
		out += 2;
	}
	for (const unsigned char* p = (const unsigned char*)leaf; *p != '\0'; p++) {
		if (*p == '\n') {
			memcpy(out, "'\n'", 3);
			out += 3;
			continue;
		}
		if (escaped[*p])
			*out++ = '\\';
		*out++ = (char)*p;
	}
	memcpy(out, " /backup/", 9);
	out += 9;
	char digits[24];
	int count = 0;
	do {
		digits[count++] = (char)('0' + index % 10);
		index /= 10;
	} while (index != 0);
	while (count > 0)
		*out++ = digits[--count];
	memcpy(out, ".bak\n", 5);
	return out + 5;
}

const char* cscript_real_leaf(const char* folder, const char* name, char* leaf)
{
	/* The folder's own real path, found once per folder. */
	static char known[PATH_MAX * 2];
	static char real_folder[PATH_MAX];
	if (strcmp(known, folder) != 0) {
		snprintf(known, sizeof known, "%s", folder);
		if (realpath(folder, real_folder) == NULL)
			real_folder[0] = '\0';
	}
	char path[PATH_MAX * 2];
	char real[PATH_MAX];
	snprintf(path, sizeof path, "%s/%s", folder, name);
	if (realpath(path, real) == NULL)
		return name;
	const char* last = strrchr(real, '/') + 1;
	if (*last == '\0')
		return name;
	/* An end in another folder: the link's own name names it from here. */
	size_t folder_length = (size_t)(last - real) - 1;
	if (folder_length == 0)
		folder_length = 1;
	if (strlen(real_folder) != folder_length || memcmp(real, real_folder, folder_length) != 0)
		return name;
	memcpy(leaf, last, strlen(last) + 1);
	return leaf;
}
