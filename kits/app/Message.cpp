#include "Message.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <variant>

namespace {

// The values of an entry_ref field. A selection's refs mostly share one
// folder, so each folder path is kept once, refs added in a row from one
// folder share a run, and the leaves lie end to end in fixed-size chunks:
// a ref of the current folder costs its leaf and one offset.
class RefList {
public:
	size_t Count() const { return fNameEnds.size(); }
	void Add(const entry_ref& ref);
	// index < Count().
	void Get(size_t index, entry_ref* ref) const;

private:
	// Chunks are never reallocated once full, so a huge selection grows
	// without copying what it already holds.
	static constexpr size_t kChunkSize = 64 * 1024;

	// Refs from index `first` up to the next run's lie in folder `folder`.
	struct Run {
		size_t first;
		uint32_t folder;
	};

	uint32_t FolderId(const std::string& folder);
	void AddSlot(uint32_t id);
	void AppendName(const std::string& name);

	std::vector<std::string> fFolders;
	// Open addressing over fFolders: id + 1, or 0 for a free slot. Ids, not
	// pointers, so a copied list stays valid as it is.
	std::vector<uint32_t> fSlots;
	std::vector<Run> fRuns;
	std::vector<std::string> fChunks;
	// Where each leaf ends in the chunks' text; it starts where the one
	// before ends.
	std::vector<uint64_t> fNameEnds;
};

void RefList::Add(const entry_ref& ref)
{
	const uint32_t folder = FolderId(ref.directory);
	if (fRuns.empty() || fRuns.back().folder != folder)
		fRuns.push_back(Run{Count(), folder});
	AppendName(ref.name);
}

void RefList::Get(size_t index, entry_ref* ref) const
{
	auto run = std::upper_bound(fRuns.begin(), fRuns.end(), index,
		[](size_t wanted, const Run& candidate) { return wanted < candidate.first; });
	ref->directory = fFolders[std::prev(run)->folder];
	uint64_t offset = index == 0 ? 0 : fNameEnds[index - 1];
	const uint64_t end = fNameEnds[index];
	ref->name.clear();
	while (offset < end) {
		const std::string& chunk = fChunks[offset / kChunkSize];
		const size_t within = offset % kChunkSize;
		const size_t length = std::min<uint64_t>(end - offset, kChunkSize - within);
		ref->name.append(chunk, within, length);
		offset += length;
	}
}

uint32_t RefList::FolderId(const std::string& folder)
{
	if (!fRuns.empty() && fFolders[fRuns.back().folder] == folder)
		return fRuns.back().folder;
	if (!fSlots.empty()) {
		const size_t mask = fSlots.size() - 1;
		for (size_t slot = std::hash<std::string>{}(folder) & mask; fSlots[slot] != 0; slot = (slot + 1) & mask) {
			if (fFolders[fSlots[slot] - 1] == folder)
				return fSlots[slot] - 1;
		}
	}
	fFolders.push_back(folder);
	const uint32_t id = static_cast<uint32_t>(fFolders.size() - 1);
	if (fFolders.size() * 2 > fSlots.size()) {
		// Kept at most half full, so a probe ends soon at a free slot.
		fSlots.assign(std::max<size_t>(8, fSlots.size() * 2), 0);
		for (uint32_t known = 0; known < id; known++)
			AddSlot(known);
	}
	AddSlot(id);
	return id;
}

void RefList::AddSlot(uint32_t id)
{
	const size_t mask = fSlots.size() - 1;
	size_t slot = std::hash<std::string>{}(fFolders[id]) & mask;
	while (fSlots[slot] != 0)
		slot = (slot + 1) & mask;
	fSlots[slot] = id + 1;
}

void RefList::AppendName(const std::string& name)
{
	size_t done = 0;
	while (done < name.size()) {
		if (fChunks.empty() || fChunks.back().size() == kChunkSize)
			fChunks.emplace_back();
		std::string& chunk = fChunks.back();
		// A copied list's chunks hold only their text; the last one gets
		// its full room again before it grows.
		if (chunk.capacity() < kChunkSize)
			chunk.reserve(kChunkSize);
		const size_t length = std::min(name.size() - done, kChunkSize - chunk.size());
		chunk.append(name, done, length);
		done += length;
	}
	fNameEnds.push_back((fNameEnds.empty() ? 0 : fNameEnds.back()) + name.size());
}

}	// namespace

struct BMessage::Field {
	using Value = std::variant<bool, int32, int64, float, std::string, const void*>;

	std::string name;
	type_code type;
	std::vector<Value> values;
	// The values of a B_REF_TYPE field.
	RefList refs;

	size_t Count() const { return type == B_REF_TYPE ? refs.Count() : values.size(); }
};

BMessage::BMessage() : what(0) {}

BMessage::BMessage(uint32 command) : what(command) {}

BMessage::BMessage(const BMessage&) = default;
BMessage& BMessage::operator=(const BMessage&) = default;
BMessage::BMessage(BMessage&&) noexcept = default;
BMessage& BMessage::operator=(BMessage&&) noexcept = default;
BMessage::~BMessage() = default;

BMessage::Field* BMessage::FieldNamed(const char* name) const
{
	if (name == nullptr)
		return nullptr;
	for (const Field& field : fFields) {
		if (field.name == name)
			return const_cast<Field*>(&field);
	}
	return nullptr;
}

BMessage::Field* BMessage::FieldFor(const char* name, type_code type, status_t* status)
{
	if (name == nullptr) {
		*status = B_BAD_VALUE;
		return nullptr;
	}
	Field* field = FieldNamed(name);
	if (field == nullptr) {
		fFields.push_back(Field{name, type, {}, {}});
		field = &fFields.back();
	} else if (field->type != type) {
		*status = B_BAD_TYPE;
		return nullptr;
	}
	*status = B_OK;
	return field;
}

template<typename T>
status_t BMessage::Add(const char* name, type_code type, T&& value)
{
	status_t status;
	Field* field = FieldFor(name, type, &status);
	if (field != nullptr)
		field->values.emplace_back(std::forward<T>(value));
	return status;
}

status_t BMessage::FieldAt(const char* name, type_code type, int32 index, Field** field) const
{
	Field* found = FieldNamed(name);
	if (found == nullptr)
		return B_NAME_NOT_FOUND;
	if (found->type != type)
		return B_BAD_TYPE;
	if (index < 0 || static_cast<size_t>(index) >= found->Count())
		return B_BAD_INDEX;
	*field = found;
	return B_OK;
}

template<typename T>
status_t BMessage::Find(const char* name, type_code type, int32 index, T** value) const
{
	Field* field = nullptr;
	status_t status = FieldAt(name, type, index, &field);
	if (status == B_OK)
		*value = &std::get<T>(field->values[static_cast<size_t>(index)]);
	return status;
}

status_t BMessage::AddRef(const char* name, const entry_ref* ref)
{
	if (ref == nullptr)
		return B_BAD_VALUE;
	status_t status;
	Field* field = FieldFor(name, B_REF_TYPE, &status);
	if (field != nullptr)
		field->refs.Add(*ref);
	return status;
}

status_t BMessage::AddString(const char* name, const char* string)
{
	if (string == nullptr)
		return B_BAD_VALUE;
	return Add(name, B_STRING_TYPE, std::string(string));
}

status_t BMessage::AddString(const char* name, std::string_view string)
{
	return Add(name, B_STRING_TYPE, std::string(string));
}

status_t BMessage::AddInt32(const char* name, int32 value) { return Add(name, B_INT32_TYPE, value); }
status_t BMessage::AddInt64(const char* name, int64 value) { return Add(name, B_INT64_TYPE, value); }
status_t BMessage::AddBool(const char* name, bool value) { return Add(name, B_BOOL_TYPE, value); }
status_t BMessage::AddFloat(const char* name, float value) { return Add(name, B_FLOAT_TYPE, value); }

status_t BMessage::AddPointer(const char* name, const void* pointer)
{
	return Add(name, B_POINTER_TYPE, pointer);
}

namespace {

// Types whose values a field holds in a form of their own.
bool HasOwnForm(type_code type)
{
	switch (type) {
		case B_BOOL_TYPE:
		case B_INT32_TYPE:
		case B_INT64_TYPE:
		case B_FLOAT_TYPE:
		case B_STRING_TYPE:
		case B_REF_TYPE:
		case B_POINTER_TYPE:
			return true;
		default:
			return false;
	}
}

}	// namespace

status_t BMessage::AddData(const char* name, type_code type, const void* data, ssize_t numBytes)
{
	if (HasOwnForm(type))
		return B_BAD_TYPE;
	if (numBytes < 0 || (data == nullptr && numBytes > 0))
		return B_BAD_VALUE;
	return Add(name, type, std::string(static_cast<const char*>(data), static_cast<size_t>(numBytes)));
}

status_t BMessage::FindData(const char* name, type_code type, int32 index, const void** data,
	ssize_t* numBytes) const
{
	if (HasOwnForm(type))
		return B_BAD_TYPE;
	std::string* found = nullptr;
	status_t status = Find(name, type, index, &found);
	if (status == B_OK) {
		if (data != nullptr)
			*data = found->data();
		if (numBytes != nullptr)
			*numBytes = static_cast<ssize_t>(found->size());
	}
	return status;
}

status_t BMessage::FindRef(const char* name, entry_ref* ref) const { return FindRef(name, 0, ref); }

status_t BMessage::FindRef(const char* name, int32 index, entry_ref* ref) const
{
	Field* field = nullptr;
	status_t status = FieldAt(name, B_REF_TYPE, index, &field);
	if (status == B_OK && ref != nullptr)
		field->refs.Get(static_cast<size_t>(index), ref);
	return status;
}

status_t BMessage::FindString(const char* name, const char** string) const
{
	return FindString(name, 0, string);
}

status_t BMessage::FindString(const char* name, int32 index, const char** string) const
{
	std::string* found = nullptr;
	status_t status = Find(name, B_STRING_TYPE, index, &found);
	if (status == B_OK && string != nullptr)
		*string = found->c_str();
	return status;
}

status_t BMessage::FindString(const char* name, std::string* string) const
{
	std::string* found = nullptr;
	status_t status = Find(name, B_STRING_TYPE, 0, &found);
	if (status == B_OK && string != nullptr)
		*string = *found;
	return status;
}

// found by reference: the call's arguments may be evaluated in any order,
// so it is read only once Find has filled it in.
template<typename T>
static status_t CopyOut(status_t status, T* const& found, T* out)
{
	if (status == B_OK && out != nullptr)
		*out = *found;
	return status;
}

status_t BMessage::FindInt32(const char* name, int32* value) const { return FindInt32(name, 0, value); }

status_t BMessage::FindInt32(const char* name, int32 index, int32* value) const
{
	int32* found = nullptr;
	return CopyOut(Find(name, B_INT32_TYPE, index, &found), found, value);
}

status_t BMessage::FindInt64(const char* name, int64* value) const
{
	int64* found = nullptr;
	return CopyOut(Find(name, B_INT64_TYPE, 0, &found), found, value);
}

status_t BMessage::FindBool(const char* name, bool* value) const
{
	bool* found = nullptr;
	return CopyOut(Find(name, B_BOOL_TYPE, 0, &found), found, value);
}

status_t BMessage::FindFloat(const char* name, float* value) const
{
	float* found = nullptr;
	return CopyOut(Find(name, B_FLOAT_TYPE, 0, &found), found, value);
}

status_t BMessage::FindPointer(const char* name, void** pointer) const
{
	const void** found = nullptr;
	status_t status = Find(name, B_POINTER_TYPE, 0, &found);
	if (status == B_OK && pointer != nullptr)
		*pointer = const_cast<void*>(*found);
	return status;
}

status_t BMessage::GetInfo(const char* name, type_code* type, int32* count) const
{
	Field* field = FieldNamed(name);
	if (field == nullptr)
		return B_NAME_NOT_FOUND;
	if (type != nullptr)
		*type = field->type;
	if (count != nullptr)
		*count = static_cast<int32>(field->Count());
	return B_OK;
}

int32 BMessage::CountNames(type_code type) const
{
	int32 count = 0;
	for (const Field& field : fFields) {
		if (type == B_ANY_TYPE || field.type == type)
			count++;
	}
	return count;
}

bool BMessage::HasRef(const char* name, int32 index) const { return FindRef(name, index, nullptr) == B_OK; }

bool BMessage::HasString(const char* name, int32 index) const
{
	return FindString(name, index, static_cast<const char**>(nullptr)) == B_OK;
}

status_t BMessage::RemoveName(const char* name)
{
	Field* field = FieldNamed(name);
	if (field == nullptr)
		return B_NAME_NOT_FOUND;
	fFields.erase(fFields.begin() + (field - fFields.data()));
	return B_OK;
}

status_t BMessage::MakeEmpty()
{
	fFields.clear();
	return B_OK;
}

bool BMessage::IsEmpty() const { return fFields.empty(); }
