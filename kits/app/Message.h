// A message: a command code and named fields, each holding one or more
// values of one type. Not thread-safe; a message belongs to one thread at a
// time (posting hands it over).
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

#include "EntryRef.h"
#include "SupportDefs.h"
#include "TypeConstants.h"

class BMessage {
public:
	BMessage();
	explicit BMessage(uint32 command);
	BMessage(const BMessage&);
	BMessage& operator=(const BMessage&);
	BMessage(BMessage&&) noexcept;
	BMessage& operator=(BMessage&&) noexcept;
	virtual ~BMessage();

	// Each Add appends one value to the named field, making the field on
	// first use. B_BAD_TYPE if the field exists with another type.
	// A ref field keeps each folder path once, so refs of one folder added
	// in a row cost little more than their leaves.
	status_t AddRef(const char* name, const entry_ref* ref);
	status_t AddString(const char* name, const char* string);
	status_t AddString(const char* name, std::string_view string);
	status_t AddInt32(const char* name, int32 value);
	status_t AddInt64(const char* name, int64 value);
	status_t AddBool(const char* name, bool value);
	status_t AddFloat(const char* name, float value);
	status_t AddPointer(const char* name, const void* pointer);
	// Bytes of a type of the caller's (B_RAW_TYPE, or its own code); the
	// types above have their own calls, and are B_BAD_TYPE here.
	status_t AddData(const char* name, type_code type, const void* data, ssize_t numBytes);

	// Each Find gives B_OK and the value at the index, B_NAME_NOT_FOUND if
	// there is no such field, B_BAD_TYPE if it has another type, and
	// B_BAD_INDEX past its last value. The output is untouched on failure.
	status_t FindRef(const char* name, entry_ref* ref) const;
	status_t FindRef(const char* name, int32 index, entry_ref* ref) const;
	// The text stays valid while the message lives and the field is unchanged.
	status_t FindString(const char* name, const char** string) const;
	status_t FindString(const char* name, int32 index, const char** string) const;
	status_t FindString(const char* name, std::string* string) const;
	status_t FindInt32(const char* name, int32* value) const;
	status_t FindInt32(const char* name, int32 index, int32* value) const;
	status_t FindInt64(const char* name, int64* value) const;
	status_t FindBool(const char* name, bool* value) const;
	status_t FindFloat(const char* name, float* value) const;
	status_t FindPointer(const char* name, void** pointer) const;
	// The bytes stay valid while the message lives and the field is
	// unchanged.
	status_t FindData(const char* name, type_code type, int32 index, const void** data, ssize_t* numBytes) const;

	// B_OK and the field's type and count, or B_NAME_NOT_FOUND.
	status_t GetInfo(const char* name, type_code* type, int32* count) const;
	int32 CountNames(type_code type) const;
	bool HasRef(const char* name, int32 index = 0) const;
	bool HasString(const char* name, int32 index = 0) const;
	status_t RemoveName(const char* name);
	status_t MakeEmpty();
	bool IsEmpty() const;

	uint32 what;

private:
	struct Field;
	Field* FieldNamed(const char* name) const;
	Field* FieldFor(const char* name, type_code type, status_t* status);
	// B_OK and the field when it has this type and a value at the index.
	status_t FieldAt(const char* name, type_code type, int32 index, Field** field) const;
	template<typename T>
	status_t Add(const char* name, type_code type, T&& value);
	template<typename T>
	status_t Find(const char* name, type_code type, int32 index, T** value) const;

	std::vector<Field> fFields;
};
