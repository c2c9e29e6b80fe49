#include "Message.h"

#include <cstring>
#include <variant>

struct BMessage::Field {
	using Value = std::variant<bool, int32, int64, float, std::string, entry_ref, const void*>;

	std::string name;
	type_code type;
	std::vector<Value> values;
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
		fFields.push_back(Field{name, type, {}});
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

template<typename T>
status_t BMessage::Find(const char* name, type_code type, int32 index, T** value) const
{
	Field* field = FieldNamed(name);
	if (field == nullptr)
		return B_NAME_NOT_FOUND;
	if (field->type != type)
		return B_BAD_TYPE;
	if (index < 0 || static_cast<size_t>(index) >= field->values.size())
		return B_BAD_INDEX;
	*value = &std::get<T>(field->values[static_cast<size_t>(index)]);
	return B_OK;
}

status_t BMessage::AddRef(const char* name, const entry_ref* ref)
{
	if (ref == nullptr)
		return B_BAD_VALUE;
	return Add(name, B_REF_TYPE, *ref);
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

status_t BMessage::FindRef(const char* name, entry_ref* ref) const { return FindRef(name, 0, ref); }

status_t BMessage::FindRef(const char* name, int32 index, entry_ref* ref) const
{
	entry_ref* found = nullptr;
	status_t status = Find(name, B_REF_TYPE, index, &found);
	if (status == B_OK && ref != nullptr)
		*ref = *found;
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
		*count = static_cast<int32>(field->values.size());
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
