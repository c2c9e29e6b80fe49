// ExpandTemplate alone, on short and long templates and names, and the
// writer's way of expanding (one TemplateExpander, one reused line). Every
// allocation is counted through a replaced operator new, so each case
// reports its allocations per call: they must not grow with the bytes.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>

#include "TemplateExpansion.h"

namespace {

std::atomic<uint64_t> sAllocations{0};

void* Allocate(size_t size)
{
	sAllocations.fetch_add(1, std::memory_order_relaxed);
	if (void* memory = std::malloc(size == 0 ? 1 : size))
		return memory;
	throw std::bad_alloc();
}

void* AllocateAligned(size_t size, std::align_val_t alignment)
{
	sAllocations.fetch_add(1, std::memory_order_relaxed);
	const size_t align = static_cast<size_t>(alignment);
	if (void* memory = std::aligned_alloc(align, (size + align - 1) / align * align))
		return memory;
	throw std::bad_alloc();
}

}	// namespace

void* operator new(size_t size) { return Allocate(size); }
void* operator new[](size_t size) { return Allocate(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
	try { return Allocate(size); } catch (...) { return nullptr; }
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
	try { return Allocate(size); } catch (...) { return nullptr; }
}
void* operator new(size_t size, std::align_val_t alignment) { return AllocateAligned(size, alignment); }
void* operator new[](size_t size, std::align_val_t alignment) { return AllocateAligned(size, alignment); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, size_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, size_t, std::align_val_t) noexcept { std::free(memory); }

namespace {

struct Case {
	std::string tmpl;
	std::string folder;
	std::string leaf;
};

std::string Repeat(const std::string& piece, size_t length)
{
	std::string text;
	while (text.size() + piece.size() <= length)
		text += piece;
	return text;
}

// The output box holds at most 511 bytes of template; a leaf is at most 255
// bytes on Linux; a folder path may be long.
Case MakeCase(int which)
{
	switch (which) {
		case 0: return {"cp %F /backup/%N.bak", "/home/user/photos", "IMG_0001.jpg"};
		case 1: return {"cp %F /backup/%N.bak", "/home/user/photos", "My Photo $1 {a,b} (copy).jpg"};
		case 2: return {"cp %F /backup/%N.bak", "/home/user/photos", Repeat("plain", 255)};
		case 3: return {"cp %F /backup/%N.bak", "/home/user/photos", Repeat("a b'$", 255)};
		case 4: return {Repeat("mv %F %P/%N.x; ", 511), "/home/user/My Photos", "IMG 0001.jpg"};
		case 5: return {Repeat("mv %F %P/%N.x; ", 511), Repeat("/long folder", 2000), Repeat("a b'$", 255)};
		case 6: return {Repeat("echo nothing to fill in here; ", 511), "/tmp", "x"};
		// Longer than any leaf can be, to see how allocations grow with size.
		default: return {"cp %F /backup/%N.bak", "/tmp", Repeat("a b'$", 4000)};
	}
}

const char* const kCaseNames[] = {"short", "short, odd name", "long plain name", "long odd name",
	"long template", "long everything", "long, no placeholder", "4 kB value (stress)"};

void Report(benchmark::State& state, uint64_t allocations, size_t outBytes)
{
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * outBytes));
	state.counters["allocs"] = benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
	state.counters["out_bytes"] = static_cast<double>(outBytes);
	state.SetLabel(kCaseNames[state.range(0)]);
}

void ExpandTemplateCall(benchmark::State& state)
{
	const Case c = MakeCase(static_cast<int>(state.range(0)));
	const size_t outBytes = ExpandTemplate(c.tmpl, c.folder, c.leaf, 12345).value_or("").size();
	const uint64_t before = sAllocations.load();
	for (auto _ : state) {
		std::optional<std::string> line = ExpandTemplate(c.tmpl, c.folder, c.leaf, 12345);
		benchmark::DoNotOptimize(line->data());
	}
	Report(state, sAllocations.load() - before, outBytes);
}

// What the writer does per entry: the template read once, the line reused.
void ExpanderAppendLine(benchmark::State& state)
{
	const Case c = MakeCase(static_cast<int>(state.range(0)));
	const TemplateExpander expander(c.tmpl, c.folder);
	std::string line;
	(void)expander.AppendLine(line, c.leaf, 12345);
	const size_t outBytes = line.size();
	const uint64_t before = sAllocations.load();
	for (auto _ : state) {
		line.clear();
		benchmark::DoNotOptimize(expander.AppendLine(line, c.leaf, 12345));
		benchmark::DoNotOptimize(line.data());
	}
	Report(state, sAllocations.load() - before, outBytes);
}

void EscapeForShellCall(benchmark::State& state)
{
	const Case c = MakeCase(static_cast<int>(state.range(0)));
	const size_t outBytes = EscapeForShell(c.leaf).size();
	const uint64_t before = sAllocations.load();
	for (auto _ : state) {
		std::string escaped = EscapeForShell(c.leaf);
		benchmark::DoNotOptimize(escaped.data());
	}
	Report(state, sAllocations.load() - before, outBytes);
}

}	// namespace

BENCHMARK(ExpandTemplateCall)->DenseRange(0, 7);
BENCHMARK(ExpanderAppendLine)->DenseRange(0, 7);
BENCHMARK(EscapeForShellCall)->Arg(0)->Arg(1)->Arg(3)->Arg(7);

BENCHMARK_MAIN();
