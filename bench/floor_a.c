/* Floor A: the least a program must do to write the script for
 * "cp %F /backup/%N.bak" looking at each entry on its own: fstatat each
 * selected name without following it, realpath(3) only for a link, escape
 * the leaf and write each line with its own write(2).
 *
 *   floor_a FOLDER LIST OUT
 *
 * LIST holds the selected names, NUL-terminated each. Prints the seconds
 * from opening OUT to closing it, as the C loop does. */

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cscript.h"

int main(int argc, char** argv)
{
	size_t size = 0;
	char* names = cscript_start(argc, argv, &size);

	double start = cscript_now();
	int out = open(argv[3], O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
	int folder = open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	if (out < 0 || folder < 0) {
		perror(out < 0 ? argv[3] : argv[1]);
		return 1;
	}
	if (write(out, "#!/bin/sh\n\n", 11) != 11)
		return 1;
	char line[CSCRIPT_LINE_MAX], leaf[PATH_MAX];
	unsigned long index = 0;
	for (const char* name = names; name < names + size; name += strlen(name) + 1) {
		struct stat st;
		const char* shown = name;
		if (fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
			shown = cscript_real_leaf(argv[1], name, leaf);
		char* end = cscript_put_line(line, shown, ++index);
		if (write(out, line, (size_t)(end - line)) != end - line)
			return 1;
	}
	close(folder);
	close(out);
	printf("{\"seconds\": %.6f, \"entries\": %lu}\n", cscript_now() - start, index);
	free(names);
	return 0;
}
