/* Floor B: the least a program must do to write the script for
 * "cp %F /backup/%N.bak" when the selection fills a folder: one pass of
 * readdir(3) over the folder gives each entry's type (d_type), realpath(3)
 * runs only for a link, and the lines go out in blocks of 1 MiB. A name
 * the listing does not hold, or holds as DT_UNKNOWN, gets an fstatat.
 *
 *   floor_b FOLDER LIST OUT
 *
 * LIST holds the selected names, NUL-terminated each. Prints the seconds
 * from opening OUT to closing it, the listing included. */

#include <dirent.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cscript.h"

#define BLOCK_SIZE (1 << 20)
/* How many names ahead a slot of the table is fetched. */
#define AHEAD 16

/* The folder's names end to end, each after its type byte, and an
 * open-addressing table over them. A slot holds the high half of the
 * name's hash and where its type byte is (+1; 0 when free), so a lookup
 * reads the text only when the halves match. */
struct listing {
	char* text;
	size_t used, room;
	uint64_t* slots;
	size_t mask;
};

static uint64_t hash(const char* name)
{
	uint64_t h = 1469598103934665603ull;
	for (; *name != '\0'; name++)
		h = (h ^ (unsigned char)*name) * 1099511628211ull;
	return h;
}

static int read_listing(const char* path, struct listing* list)
{
	DIR* folder = opendir(path);
	if (folder == NULL)
		return -1;
	memset(list, 0, sizeof *list);
	size_t count = 0;
	for (struct dirent* entry; (entry = readdir(folder)) != NULL;) {
		const char* name = entry->d_name;
		if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0)
			continue;
		size_t length = strlen(name) + 1;
		if (list->used + length + 1 > list->room) {
			list->room = list->room < (1 << 20) ? (1 << 20) : list->room * 2;
			list->text = realloc(list->text, list->room);
			if (list->text == NULL)
				return -1;
		}
		list->text[list->used] = (char)entry->d_type;
		memcpy(list->text + list->used + 1, name, length);
		list->used += length + 1;
		count++;
	}
	closedir(folder);
	size_t size = 16;
	while (size < count * 2)
		size *= 2;
	list->slots = calloc(size, sizeof *list->slots);
	if (list->slots == NULL || list->used >= UINT32_MAX)
		return -1;
	list->mask = size - 1;
	/* Hashed first, so each slot can be fetched a few names ahead of its
	 * insertion: the table outgrows the caches. */
	uint64_t* hashes = malloc((count + 1) * sizeof *hashes);
	uint32_t* starts = malloc((count + 1) * sizeof *starts);
	if (hashes == NULL || starts == NULL)
		return -1;
	size_t n = 0;
	for (size_t at = 0; at < list->used; at += strlen(list->text + at + 1) + 2, n++) {
		hashes[n] = hash(list->text + at + 1);
		starts[n] = (uint32_t)at;
	}
	for (size_t i = 0; i < count; i++) {
		if (i + AHEAD < count)
			__builtin_prefetch(&list->slots[hashes[i + AHEAD] & list->mask], 1);
		size_t slot = hashes[i] & list->mask;
		while (list->slots[slot] != 0)
			slot = (slot + 1) & list->mask;
		list->slots[slot] = (hashes[i] & 0xFFFFFFFF00000000ull) | (starts[i] + 1);
	}
	free(hashes);
	free(starts);
	return 0;
}

/* The entry's d_type, or -1 when the listing does not hold the name h
 * hashes to. */
static int type_of(const struct listing* list, const char* name, uint64_t h)
{
	for (size_t slot = h & list->mask; list->slots[slot] != 0; slot = (slot + 1) & list->mask) {
		uint64_t value = list->slots[slot];
		if ((value ^ h) >> 32 != 0)
			continue;
		const char* entry = list->text + (value & 0xFFFFFFFFu) - 1;
		if (strcmp(entry + 1, name) == 0)
			return (unsigned char)entry[0];
	}
	return -1;
}

/* The hash of each of the size bytes of NUL-terminated names, and their
 * count, so a lookup's slot can be fetched ahead. */
static uint64_t* hash_all(const char* names, size_t size, size_t* count)
{
	*count = 0;
	for (const char* name = names; name < names + size; name += strlen(name) + 1)
		++*count;
	uint64_t* hashes = malloc((*count + 1) * sizeof *hashes);
	size_t i = 0;
	for (const char* name = names; hashes != NULL && name < names + size; name += strlen(name) + 1)
		hashes[i++] = hash(name);
	return hashes;
}

static int write_all(int fd, const char* data, size_t size)
{
	while (size > 0) {
		ssize_t done = write(fd, data, size);
		if (done <= 0)
			return -1;
		data += done;
		size -= (size_t)done;
	}
	return 0;
}

int main(int argc, char** argv)
{
	size_t size = 0;
	char* names = cscript_start(argc, argv, &size);
	char* block = malloc(BLOCK_SIZE);
	if (block == NULL) {
		perror("floor_b");
		return 1;
	}

	double start = cscript_now();
	int out = open(argv[3], O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
	int folder = open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	struct listing list;
	if (out < 0 || folder < 0 || read_listing(argv[1], &list) != 0) {
		perror(out < 0 ? argv[3] : argv[1]);
		return 1;
	}
	memcpy(block, "#!/bin/sh\n\n", 11);
	char* end = block + 11;
	char leaf[PATH_MAX];
	unsigned long index = 0;
	size_t count;
	uint64_t* hashes = hash_all(names, size, &count);
	if (hashes == NULL)
		return 1;
	for (const char* name = names; name < names + size; name += strlen(name) + 1) {
		if (index + AHEAD < count)
			__builtin_prefetch(&list.slots[hashes[index + AHEAD] & list.mask]);
		int type = type_of(&list, name, hashes[index]);
		if (type == -1 || type == DT_UNKNOWN) {
			struct stat st;
			type = fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode) ? DT_LNK : DT_REG;
		}
		const char* shown = type == DT_LNK ? cscript_real_leaf(argv[1], name, leaf) : name;
		if (BLOCK_SIZE - (size_t)(end - block) < CSCRIPT_LINE_MAX) {
			if (write_all(out, block, (size_t)(end - block)) != 0)
				return 1;
			end = block;
		}
		end = cscript_put_line(end, shown, ++index);
	}
	if (write_all(out, block, (size_t)(end - block)) != 0)
		return 1;
	close(folder);
	close(out);
	printf("{\"seconds\": %.6f, \"entries\": %lu}\n", cscript_now() - start, index);
	free(names);
	free(block);
	free(hashes);
	return 0;
}
