#include "FolderListing.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>

#include "FolderReader.h"

namespace display {

namespace {

using Clock = std::chrono::steady_clock;
// How often a long read reports how far it got.
constexpr auto kProgressEvery = std::chrono::milliseconds(150);
// Entries read between two looks at what the panel asks for now.
constexpr size_t kLookEvery = 2048;
// The folder reader's buffer, and the entries taken from it at a time.
constexpr size_t kReadBuffer = 64 << 10;
constexpr size_t kBatch = 256;

unsigned char Folded(unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; }

bool ContainsFolded(std::string_view name, std::string_view foldedNeedle)
{
	if (foldedNeedle.size() > name.size())
		return false;
	size_t last = name.size() - foldedNeedle.size();
	for (size_t i = 0; i <= last; i++) {
		size_t j = 0;
		while (j < foldedNeedle.size()
			&& Folded(static_cast<unsigned char>(name[i + j])) == static_cast<unsigned char>(foldedNeedle[j]))
			j++;
		if (j == foldedNeedle.size())
			return true;
	}
	return false;
}

// The names end to end, each ended by a NUL, and per entry its offset with
// the folder bit in the lowest place: a few bytes beyond the name each.
struct Entries {
	std::string names;
	std::vector<uint64_t> packed;

	void Clear()
	{
		names = std::string();
		packed = std::vector<uint64_t>();
	}
	void Add(std::string_view name, bool folder)
	{
		packed.push_back((static_cast<uint64_t>(names.size()) << 1) | (folder ? 1 : 0));
		names.append(name);
		names.push_back('\0');
	}
	size_t Size() const { return packed.size(); }
	std::string_view Name(size_t i) const
	{
		const char* start = names.data() + (packed[i] >> 1);
		return std::string_view(start, std::strlen(start));
	}
	bool Folder(size_t i) const { return (packed[i] & 1) != 0; }
};

struct Request {
	uint64_t generation = 0;
	std::optional<std::string> folder;	// set: read it afresh
	ListingQuery query;
};

}	// namespace

bool ListedBefore(std::string_view a, bool aFolder, std::string_view b, bool bFolder)
{
	if (aFolder != bFolder)
		return aFolder;
	auto digit = [](char c) { return c >= '0' && c <= '9'; };
	size_t i = 0, j = 0;
	while (i < a.size() && j < b.size()) {
		if (digit(a[i]) && digit(b[j])) {
			// A run of digits counts as its number: file-9 before file-10.
			size_t ai = i, bj = j;
			while (ai < a.size() && a[ai] == '0')
				ai++;
			while (bj < b.size() && b[bj] == '0')
				bj++;
			size_t aEnd = ai, bEnd = bj;
			while (aEnd < a.size() && digit(a[aEnd]))
				aEnd++;
			while (bEnd < b.size() && digit(b[bEnd]))
				bEnd++;
			if (aEnd - ai != bEnd - bj)
				return aEnd - ai < bEnd - bj;
			int order = a.substr(ai, aEnd - ai).compare(b.substr(bj, bEnd - bj));
			if (order != 0)
				return order < 0;
			i = aEnd;
			j = bEnd;
			continue;
		}
		unsigned char x = Folded(static_cast<unsigned char>(a[i]));
		unsigned char y = Folded(static_cast<unsigned char>(b[j]));
		if (x != y)
			return x < y;
		i++;
		j++;
	}
	if (a.size() - i != b.size() - j)
		return a.size() - i < b.size() - j;
	// Equal but for case or leading zeros: still one order.
	return a < b;
}

struct FolderListing::State {
	std::mutex lock;
	std::condition_variable changed;
	std::optional<Request> pending;
	uint64_t lastGeneration = 0;
	bool stopped = false;
	Deliver deliver;

	// False once the listing is gone: the thread then ends.
	bool Send(ListingView view)
	{
		std::lock_guard guard(lock);
		if (stopped)
			return false;
		deliver(std::move(view));
		return true;
	}
};

namespace {

using State = FolderListing::State;

ListingView Answer(const Entries& entries, const std::string& folder, const Request& request, int error)
{
	ListingView view;
	view.generation = request.generation;
	view.folder = folder;
	view.listed = entries.Size();
	view.complete = true;
	view.error = error;
	std::string needle = request.query.contains;
	for (char& c : needle)
		c = static_cast<char>(Folded(static_cast<unsigned char>(c)));
	std::vector<uint32_t> matching;
	for (size_t i = 0; i < entries.Size(); i++) {
		std::string_view name = entries.Name(i);
		if (!request.query.hidden && !name.empty() && name[0] == '.')
			continue;
		if (!needle.empty() && !ContainsFolded(name, needle))
			continue;
		matching.push_back(static_cast<uint32_t>(i));
	}
	view.matching = matching.size();
	size_t shown = std::min(request.query.cap, matching.size());
	std::partial_sort(matching.begin(), matching.begin() + static_cast<std::ptrdiff_t>(shown), matching.end(),
		[&entries](uint32_t a, uint32_t b) {
			return ListedBefore(entries.Name(a), entries.Folder(a), entries.Name(b), entries.Folder(b));
		});
	view.shown.reserve(shown);
	for (size_t i = 0; i < shown; i++)
		view.shown.push_back(ListedEntry{std::string(entries.Name(matching[i])), entries.Folder(matching[i])});
	return view;
}

bool IsFolder(int folderFd, const storage::FolderReader::Entry& entry)
{
	if (entry.type == DT_DIR)
		return true;
	if (entry.type != DT_LNK && entry.type != DT_UNKNOWN)
		return false;
	// A link to a folder is entered as a folder is.
	struct stat info;
	return fstatat(folderFd, std::string(entry.name).c_str(), &info, 0) == 0 && S_ISDIR(info.st_mode);
}

enum class ReadEnd { Done, Superseded, Stopped };

// Reads the folder into entries; between batches takes a newer query
// (keeps reading) or sees a newer folder (gives up).
ReadEnd ReadFolder(State& state, const std::string& folder, Request& request, Entries& entries, int& error)
{
	storage::FolderReader reader;
	if (!reader.Open(folder, kReadBuffer)) {
		error = reader.Error();
		return ReadEnd::Done;
	}
	storage::FolderReader::Entry batch[kBatch];
	Clock::time_point reported = Clock::now();
	size_t sinceLook = 0;
	while (size_t got = reader.Next(batch, kBatch)) {
		for (size_t i = 0; i < got; i++)
			entries.Add(batch[i].name, IsFolder(reader.Descriptor(), batch[i]));
		sinceLook += got;
		if (sinceLook < kLookEvery)
			continue;
		sinceLook = 0;
		{
			std::lock_guard guard(state.lock);
			if (state.stopped)
				return ReadEnd::Stopped;
			if (state.pending && state.pending->folder)
				return ReadEnd::Superseded;
			if (state.pending) {
				request.generation = state.pending->generation;
				request.query = state.pending->query;
				state.pending.reset();
			}
		}
		if (Clock::now() - reported >= kProgressEvery) {
			reported = Clock::now();
			ListingView progress;
			progress.generation = request.generation;
			progress.folder = folder;
			progress.listed = entries.Size();
			if (!state.Send(std::move(progress)))
				return ReadEnd::Stopped;
		}
	}
	error = reader.Error();
	return ReadEnd::Done;
}

void Run(const std::shared_ptr<State>& state)
{
	Entries entries;
	std::string folder;
	int error = 0;
	for (;;) {
		Request request;
		{
			std::unique_lock guard(state->lock);
			state->changed.wait(guard, [&] { return state->stopped || state->pending.has_value(); });
			if (state->stopped)
				return;
			request = std::move(*state->pending);
			state->pending.reset();
		}
		if (request.folder) {
			folder = *request.folder;
			entries.Clear();
			error = 0;
			ReadEnd end = ReadFolder(*state, folder, request, entries, error);
			if (end == ReadEnd::Stopped)
				return;
			if (end == ReadEnd::Superseded)
				continue;
		}
		if (!state->Send(Answer(entries, folder, request, error)))
			return;
	}
}

}	// namespace

FolderListing::FolderListing(Deliver deliver) : fState(std::make_shared<State>())
{
	fState->deliver = std::move(deliver);
	std::thread([state = fState] { Run(state); }).detach();
}

FolderListing::~FolderListing()
{
	std::lock_guard guard(fState->lock);
	fState->stopped = true;
	fState->deliver = nullptr;
	fState->changed.notify_all();
}

uint64_t FolderListing::List(const std::string& folder, const ListingQuery& query)
{
	std::lock_guard guard(fState->lock);
	uint64_t generation = ++fState->lastGeneration;
	fState->pending = Request{generation, folder, query};
	fState->changed.notify_all();
	return generation;
}

uint64_t FolderListing::Filter(const ListingQuery& query)
{
	std::lock_guard guard(fState->lock);
	uint64_t generation = ++fState->lastGeneration;
	// A folder still to be read stays to be read.
	std::optional<std::string> folder;
	if (fState->pending)
		folder = fState->pending->folder;
	fState->pending = Request{generation, folder, query};
	fState->changed.notify_all();
	return generation;
}

}	// namespace display
