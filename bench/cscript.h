/* What the C yardsticks share: the selection list, the clock, and one line
 * of the script for "cp %F /backup/%N.bak", escaped as the writer does. */
#pragma once

#include <limits.h>
#include <stddef.h>

/* A leaf is at most NAME_MAX bytes and each grows to at most three. */
#define CSCRIPT_LINE_MAX (NAME_MAX * 3 + 64)

/* The whole file, or NULL; the caller frees it. */
char* cscript_read_all(const char* path, size_t* size);

/* Checks that the program was given FOLDER LIST OUT and gives LIST's
 * names, NUL-terminated each, and their size in bytes; ends the program
 * with a message when it cannot. */
char* cscript_start(int argc, char** argv, size_t* size);

/* Monotonic seconds. */
double cscript_now(void);

/* Puts the line for the entry named leaf at position index (from 1), line
 * feed included, at out; gives the end of what it put. */
char* cscript_put_line(char* out, const char* leaf, unsigned long index);

/* The leaf of realpath(folder/name), copied into leaf (PATH_MAX bytes),
 * where that lies in folder itself; the name itself when it lies in
 * another folder, when nothing is there at the end of its links, or when
 * the root is. */
const char* cscript_real_leaf(const char* folder, const char* name, char* leaf);
