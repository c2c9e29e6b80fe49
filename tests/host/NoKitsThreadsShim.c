/* Put in front of a program with LD_PRELOAD, it stands for a process that
 * has no thread left for the kits, as at a thread limit: pthread_create
 * fails with EAGAIN for a thread that would start in the kits' library (a
 * window's thread, a launch's reaper). Other threads, the display's and
 * Qt's own, start as usual. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <pthread.h>
#include <string.h>

typedef void* (*start_func)(void*);
typedef int (*create_func)(pthread_t*, const pthread_attr_t*, start_func, void*);

int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, start_func start, void* argument)
{
	Dl_info where;
	void* code;
	memcpy(&code, &start, sizeof code);
	if (dladdr(code, &where) != 0 && where.dli_fname != NULL && strstr(where.dli_fname, "libkaltro_kits") != NULL)
		return EAGAIN;
	void* next = dlsym(RTLD_NEXT, "pthread_create");
	create_func create;
	memcpy(&create, &next, sizeof create);
	return create(thread, attributes, start, argument);
}
