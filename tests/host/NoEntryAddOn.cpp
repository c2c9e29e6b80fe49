// An image that loads but offers no process_refs.
extern "C" void process_ref(void*);
extern "C" void process_ref(void*)
{
}
