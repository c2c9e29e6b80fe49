// An open-addressing set of names whose text the caller keeps: a slot
// holds the high half of a name's hash and the id the caller gave it, and
// every match is checked against the text itself, so two names are never
// taken for one. Linear probing, at most three quarters full; a probe is
// never longer than kMaxProbe (a million names need under 200; a name that
// would need more is left out, so names made to collide cost a bounded
// time). Ids are below 0xFFFFFFFF.
#pragma once

#include <sys/mman.h>

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace storage {

// Eight bytes at a time; good enough for a table that checks the text.
struct NameHash {
	uint64_t operator()(std::string_view name) const
	{
		uint64_t hash = 0x9E3779B97F4A7C15ull ^ name.size();
		size_t at = 0;
		for (; at + 8 <= name.size(); at += 8) {
			uint64_t word;
			std::memcpy(&word, name.data() + at, 8);
			hash = (hash ^ word) * 0xBF58476D1CE4E5B9ull;
			hash ^= hash >> 31;
		}
		uint64_t tail = 0;
		std::memcpy(&tail, name.data() + at, name.size() - at);
		hash = (hash ^ tail) * 0x94D049BB133111EBull;
		hash ^= hash >> 29;
		hash *= 0xBF58476D1CE4E5B9ull;
		return hash ^ (hash >> 32);
	}
};

template<typename Hash = NameHash>
class NameTable {
public:
	static constexpr size_t kMaxProbe = 1024;

	uint64_t HashOf(std::string_view name) const { return Hash()(name); }

	// Forgets every name and makes room for count of them, at most three
	// quarters full.
	void Reset(size_t count)
	{
		const size_t size = count + count / 3 + 1;
		if (size > fSlots.capacity()) {
			std::vector<uint64_t>().swap(fSlots);
			fSlots.reserve(size);
			AskForLargePages(fSlots.data(), size * sizeof(uint64_t));
		}
		fSlots.assign(size, 0);
	}

	// Puts id in for the name unless an equal name is in already or the
	// probe would be too long. nameOf(id) gives the text of a name put in.
	template<typename NameOf>
	bool Insert(uint64_t hash, std::string_view name, uint32_t id, const NameOf& nameOf)
	{
		if (fSlots.empty())
			return false;
		size_t slot = Home(hash);
		for (size_t probe = 0; probe < kMaxProbe; probe++) {
			const uint64_t value = fSlots[slot];
			if (value == 0) {
				fSlots[slot] = (hash & kTagMask) | (uint64_t{id} + 1);
				return true;
			}
			if (Matches(value, hash, name, nameOf))
				return false;
			slot = Following(slot);
		}
		return false;
	}

	template<typename NameOf>
	bool Find(uint64_t hash, std::string_view name, uint32_t* id, const NameOf& nameOf) const
	{
		if (fSlots.empty())
			return false;
		size_t slot = Home(hash);
		for (size_t probe = 0; probe < kMaxProbe; probe++) {
			const uint64_t value = fSlots[slot];
			if (value == 0)
				return false;
			if (Matches(value, hash, name, nameOf)) {
				*id = static_cast<uint32_t>(value - 1);
				return true;
			}
			slot = Following(slot);
		}
		return false;
	}

	// The table outgrows the caches: a batch of lookups fetches its slots
	// first.
	void Prefetch(uint64_t hash) const
	{
		if (!fSlots.empty())
			__builtin_prefetch(&fSlots[Home(hash)]);
	}

	// Once the slot is fetched: hands the id in the name's first slot, when
	// its tag matches, to fetch(id), so the text is on its way too.
	template<typename Fetch>
	void PrefetchText(uint64_t hash, const Fetch& fetch) const
	{
		if (fSlots.empty())
			return;
		const uint64_t value = fSlots[Home(hash)];
		if (value != 0 && ((value ^ hash) & kTagMask) == 0)
			fetch(static_cast<uint32_t>(value - 1));
	}

	size_t MemoryUse() const { return fSlots.capacity() * sizeof(uint64_t); }

private:
	// Lookups land anywhere in the table: with small pages nearly every one
	// also misses the TLB.
	static void AskForLargePages(void* start, size_t bytes)
	{
		constexpr uintptr_t kLarge = uintptr_t{2} << 20;
		const uintptr_t from = (reinterpret_cast<uintptr_t>(start) + kLarge - 1) & ~(kLarge - 1);
		const uintptr_t to = (reinterpret_cast<uintptr_t>(start) + bytes) & ~(kLarge - 1);
		if (to > from)
			madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
	}

	static constexpr uint64_t kTagMask = 0xFFFFFFFF00000000ull;

	// The low half picks the slot (multiplied down to the table's size),
	// the high half is kept as the tag.
	size_t Home(uint64_t hash) const { return static_cast<size_t>(((hash & 0xFFFFFFFFu) * fSlots.size()) >> 32); }
	size_t Following(size_t slot) const { return slot + 1 == fSlots.size() ? 0 : slot + 1; }

	template<typename NameOf>
	static bool Matches(uint64_t value, uint64_t hash, std::string_view name, const NameOf& nameOf)
	{
		return ((value ^ hash) & kTagMask) == 0 && nameOf(static_cast<uint32_t>(value - 1)) == name;
	}

	std::vector<uint64_t> fSlots;
};

}	// namespace storage
