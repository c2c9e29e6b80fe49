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
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "cscript.h"

int main(int argc, char** argv)
{
	size_t size = 0;
	char* names = cscript_start(argc, argv, &size);

	double start = cscript_now();
	int fd = open(argv[3], O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
	if (fd < 0) {
		perror(argv[3]);
		return 1;
	}
	if (write(fd, "#!/bin/sh\n\n", 11) != 11)
		return 1;
	char line[CSCRIPT_LINE_MAX], leaf[PATH_MAX];
	unsigned long index = 0;
	for (const char* name = names; name < names + size; name += strlen(name) + 1) {
		char* end = cscript_put_line(line, cscript_real_leaf(argv[1], name, leaf), ++index);
		if (write(fd, line, (size_t)(end - line)) < 0)
			return 1;
	}
	close(fd);
	printf("{\"seconds\": %.6f, \"entries\": %lu}\n", cscript_now() - start, index);
	free(names);
	return 0;
}
