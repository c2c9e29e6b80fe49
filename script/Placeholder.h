// The placeholders of a command template: one table, which the lexer, the
// expander, the window's About text and the command line's usage all read.
//
// To add one: a value in the enum, a row in kPlaceholders, then build with
// -Wswitch (the default warnings): every switch over Placeholder that does
// not handle it yet is named.
#pragma once

#include <optional>
#include <string>

#include "SupportDefs.h"

enum class Placeholder : uint8 {
	Folder,		// %P: the save folder's path
	Name,		// %F: the entry's name
	Index,		// %N: the entry's position from 1, in decimal
};

struct PlaceholderRow {
	Placeholder placeholder;
	char letter;			// after "%", in either case
	const char* about;		// in the window's About text
	const char* usage;		// in the command line's usage
};

inline constexpr PlaceholderRow kPlaceholders[] = {
	{Placeholder::Folder, 'P', "save folder", "the script's folder"},
	{Placeholder::Name, 'F', "file name", "the FILE's name"},
	{Placeholder::Index, 'N', "number", "its place in the list, from 1"},
};

// The placeholder a letter names, in either case; none for another byte.
constexpr std::optional<Placeholder> PlaceholderFor(char letter)
{
	const char upper = letter >= 'a' && letter <= 'z' ? static_cast<char>(letter - 'a' + 'A') : letter;
	for (const PlaceholderRow& row : kPlaceholders) {
		if (row.letter == upper)
			return row.placeholder;
	}
	return std::nullopt;
}

constexpr const PlaceholderRow& RowOf(Placeholder placeholder)
{
	for (const PlaceholderRow& row : kPlaceholders) {
		if (row.placeholder == placeholder)
			return row;
	}
	return kPlaceholders[0];
}

constexpr char LetterOf(Placeholder placeholder) { return RowOf(placeholder).letter; }

// "%P: save folder, %F: file name, %N: number."
inline std::string PlaceholderSummary()
{
	std::string text;
	for (const PlaceholderRow& row : kPlaceholders) {
		text += text.empty() ? "%" : ", %";
		text += row.letter;
		text += ": ";
		text += row.about;
	}
	return text + ".";
}
