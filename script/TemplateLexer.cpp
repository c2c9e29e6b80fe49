#include "TemplateLexer.h"

#include <array>
#include <cstring>

namespace {

constexpr uint32 kNoValue = UINT32_MAX;

// One byte of command text, or a %F or %P placeholder, whose value is
// not known here.
struct Unit {
	char byte;
	uint32 value;			// index into the placeholders, or kNoValue
	uint8 backslashed = 0;	// PlaceholderContext::backslashedLayers so far
};
using Units = std::vector<Unit>;

bool IsPlaceholderLetter(char c)
{
	switch (c) {
		case 'P': case 'p': case 'F': case 'f': case 'N': case 'n': return true;
		default: return false;
	}
}

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// c is a byte, or one of the negative marks for a placeholder and the end.
bool IsOneOf(int c, const char* set) { return c > 0 && std::strchr(set, c) != nullptr; }

bool EndsWord(int c) { return IsOneOf(c, " \t\n;&|<>()"); }

using ByteSet = std::array<bool, 256>;

constexpr ByteSet MakeByteSet(std::string_view bytes)
{
	ByteSet set{};
	for (unsigned char c : bytes)
		set[c] = true;
	return set;
}

// What may change the reading inside a word, unquoted and in double
// quotes; NUL too, to be safe.
constexpr ByteSet kSpecialInWords = MakeByteSet(std::string_view(" \t\n;&|<>()\\'\"`$\0", 15));
constexpr ByteSet kSpecialInDoubleQuotes = MakeByteSet(std::string_view("\"\\$`\0", 5));

struct Layers {
	uint8 count = 0;
	uint8 doubleQuoted = 0;
};

enum class FrameKind : uint8 { Commands, Substitution, DoubleQuotes };

struct Frame {
	FrameKind kind;
	uint32 parens = 0;			// "(" open inside these commands
	bool tokenStart = true;		// nothing of the current word read, not even a quote
	bool wordEmpty = true;		// the current word has produced nothing yet
};

// Reads one command text: the template, or the body of a pair of
// backquotes, with the escapes that the backquotes take away removed.
class CommandReader {
public:
	CommandReader(const Units& units, Layers layers, std::vector<TemplatePlaceholder>& placeholders)
		:
		fUnits(units),
		fLayers(layers),
		fPlaceholders(placeholders)
	{
	}

	// False when the text holds a form that is not followed.
	bool Read()
	{
		fStack.push_back({FrameKind::Commands});
		while (fAt < fUnits.size()) {
			const bool read = fStack.back().kind == FrameKind::DoubleQuotes ? StepDoubleQuotes() : StepCommands();
			if (!read)
				return false;
		}
		return fStack.size() == 1;
	}

private:
	static constexpr int kEnd = -1;
	static constexpr int kValue = -2;

	// The byte k units ahead, kValue for a placeholder, kEnd past the end.
	int Peek(size_t k) const
	{
		if (fAt + k >= fUnits.size())
			return kEnd;
		const Unit& unit = fUnits[fAt + k];
		return unit.value != kNoValue ? kValue : static_cast<unsigned char>(unit.byte);
	}

	// The frame that holds the current word: double quotes are part of it.
	Frame& WordFrame()
	{
		return fStack.back().kind == FrameKind::DoubleQuotes ? fStack[fStack.size() - 2] : fStack.back();
	}

	void Place(const Unit& unit, ShellQuoting quoting, bool beginsWord)
	{
		fPlaceholders[unit.value].context = {quoting, beginsWord, fLayers.count, fLayers.doubleQuoted, unit.backslashed};
	}

	static void Produce(Frame& frame) { frame.tokenStart = frame.wordEmpty = false; }
	static void EndWord(Frame& frame) { frame.tokenStart = frame.wordEmpty = true; }

	bool StepCommands()
	{
		Frame& frame = fStack.back();
		const int c = Peek(0);
		if (c == kValue) {
			Place(fUnits[fAt], ShellQuoting::Unquoted, frame.wordEmpty);
			Produce(frame);
			fAt++;
			return true;
		}
		switch (c) {
			case '<':
				if (Peek(1) == '<')
					return false;	// a here-document takes the lines after it
				[[fallthrough]];
			case '>':
				if (Peek(1) == '(')
					return false;	// process substitution
				return Operator(frame);
			case '(':
				if (Peek(1) == '(')
					return false;	// arithmetic in some shells, subshells in others
				frame.parens++;
				return Operator(frame);
			case ')':
				if (frame.kind == FrameKind::Substitution && frame.parens == 0) {
					fStack.pop_back();
					fAt++;
					return true;
				}
				if (frame.parens > 0)
					frame.parens--;
				return Operator(frame);
			case ' ': case '\t': case '\n': case ';': case '&': case '|':
				return Operator(frame);
			case '\\':
				return Backslash(frame);
			case '\'':
				return SingleQuotes(frame);
			case '"':
				frame.tokenStart = false;
				fStack.push_back({FrameKind::DoubleQuotes});
				fAt++;
				return true;
			case '`':
				return Backquotes(frame, false);
			case '$':
				return Dollar(frame, false);
			case '#':
				if (frame.tokenStart)
					return Comment(frame);
				break;
			case 'c':
				// The patterns of a case end in ")", which would close $( ).
				if (frame.tokenStart && frame.kind == FrameKind::Substitution && IsCaseWord())
					return false;
				break;
			default:
				break;
		}
		Produce(frame);
		SkipPlain(kSpecialInWords);
		return true;
	}

	bool StepDoubleQuotes()
	{
		Frame& word = WordFrame();
		const int c = Peek(0);
		if (c == kValue) {
			Place(fUnits[fAt], ShellQuoting::DoubleQuoted, word.wordEmpty);
			Produce(word);
			fAt++;
			return true;
		}
		switch (c) {
			case '"':
				fStack.pop_back();
				fAt++;
				return true;
			case '\\': {
				const int next = Peek(1);
				if (next == kEnd || next == '\n')
					return false;
				if (next == kValue)
					Place(fUnits[fAt + 1], ShellQuoting::AfterBackslashInDoubleQuotes, false);
				Produce(word);
				// Only these are escaped; before anything else the backslash
				// is a character of its own.
				fAt += next == kValue || IsOneOf(next, "$`\"\\") ? 2 : 1;
				return true;
			}
			case '$':
				return Dollar(word, true);
			case '`':
				return Backquotes(word, true);
			default:
				Produce(word);
				SkipPlain(kSpecialInDoubleQuotes);
				return true;
		}
	}

	// Past the byte just read and the bytes after it that mean nothing
	// where they stand: none in special, and no placeholder.
	void SkipPlain(const ByteSet& special)
	{
		for (fAt++; fAt < fUnits.size() && fUnits[fAt].value == kNoValue; fAt++) {
			if (special[static_cast<unsigned char>(fUnits[fAt].byte)])
				return;
		}
	}

	bool Operator(Frame& frame)
	{
		EndWord(frame);
		fAt++;
		return true;
	}

	bool Backslash(Frame& frame)
	{
		const int next = Peek(1);
		if (next == kEnd || next == '\n')
			return false;
		if (next == kValue)
			Place(fUnits[fAt + 1], ShellQuoting::AfterBackslash, frame.wordEmpty);
		Produce(frame);
		fAt += 2;
		return true;
	}

	bool SingleQuotes(Frame& frame)
	{
		frame.tokenStart = false;
		for (fAt++; fAt < fUnits.size(); fAt++) {
			const int c = Peek(0);
			if (c == '\'') {
				fAt++;
				return true;
			}
			if (c == kValue)
				Place(fUnits[fAt], ShellQuoting::SingleQuoted, frame.wordEmpty);
			frame.wordEmpty = false;
		}
		return false;
	}

	bool Comment(const Frame& frame)
	{
		if (frame.kind == FrameKind::Substitution)
			return false;	// shells disagree on whether a ")" there ends it
		for (; fAt < fUnits.size() && Peek(0) != '\n'; fAt++) {
			if (Peek(0) == kValue)
				Place(fUnits[fAt], ShellQuoting::Comment, false);
		}
		return true;
	}

	// At a "c" that begins a word: whether the word spells "case", were
	// its values empty.
	bool IsCaseWord() const
	{
		const char* rest = "ase";
		size_t k = 1;
		for (; *rest != '\0'; k++) {
			const int c = Peek(k);
			if (c == kValue)
				continue;
			if (c != *rest++)
				return false;
		}
		while (Peek(k) == kValue)
			k++;
		return Peek(k) == kEnd || EndsWord(Peek(k));
	}

	// At an unescaped "$", unquoted or in double quotes.
	bool Dollar(Frame& word, bool inDoubleQuotes)
	{
		switch (Peek(1)) {
			case kValue:
				return false;	// the value would continue the expansion
			case '(':
				Produce(word);
				if (Peek(2) == '(')
					return Arithmetic();
				fAt += 2;
				fStack.push_back({FrameKind::Substitution});
				return true;
			case '{':
				Produce(word);
				return Parameter();
			case '[':
				return false;
			case '\'': case '"':
				if (!inDoubleQuotes)
					return false;	// $'...' and $"..." are not POSIX
				break;
			case '\\':
				// A line feed that begins the value would make a line
				// continuation and join the "$" to what follows it.
				if (!inDoubleQuotes && Peek(2) == kValue)
					return false;
				break;
			default:
				break;
		}
		Produce(word);
		fAt++;
		return true;
	}

	// ${...}: only the simple forms, read to the first "}".
	bool Parameter()
	{
		for (fAt += 2; fAt < fUnits.size(); fAt++) {
			const int c = Peek(0);
			if (c == '}') {
				fAt++;
				return true;
			}
			if (c == kValue || IsOneOf(c, "'\"\\$`{\n"))
				return false;
		}
		return false;
	}

	// $(( )): the expression's parentheses must balance before "))".
	bool Arithmetic()
	{
		uint32 depth = 0;
		for (fAt += 3; fAt < fUnits.size(); fAt++) {
			const int c = Peek(0);
			if (c == kValue || IsOneOf(c, "'\"\\`"))
				return false;
			if (c == '(') {
				depth++;
			} else if (c == ')') {
				if (depth > 0) {
					depth--;
					continue;
				}
				if (Peek(1) != ')')
					return false;
				fAt += 2;
				return true;
			}
		}
		return false;
	}

	// At an opening backquote: the body runs to the next one that no
	// backslash escapes; inside it, a backslash escapes only \, ` and $
	// (and " when the backquotes stand in double quotes), and the escaped
	// byte is what the body's own reading sees.
	bool Backquotes(Frame& word, bool inDoubleQuotes)
	{
		if (fLayers.count == TemplateLexer::kMaxBackquotes)
			return false;
		Units body;
		size_t i = fAt + 1;
		for (; i < fUnits.size(); i++) {
			const Unit& unit = fUnits[i];
			if (unit.value != kNoValue) {
				body.push_back(unit);
				continue;
			}
			if (unit.byte == '`')
				break;
			if (unit.byte == '\\' && i + 1 < fUnits.size()) {
				Unit next = fUnits[i + 1];
				if (next.value != kNoValue) {
					// Left for the value within, but in the line it stands
					// before what the value is written as, here.
					next.backslashed = static_cast<uint8>(next.backslashed | (1u << fLayers.count));
					body.push_back(unit);
					body.push_back(next);
					i++;
					continue;
				}
				if (next.byte == '\\' || next.byte == '`' || next.byte == '$' || (inDoubleQuotes && next.byte == '"')) {
					body.push_back(next);
					i++;
					continue;
				}
			}
			body.push_back(unit);
		}
		if (i == fUnits.size())
			return false;
		Layers inner = fLayers;
		if (inDoubleQuotes)
			inner.doubleQuoted = static_cast<uint8>(inner.doubleQuoted | (1u << inner.count));
		inner.count++;
		if (!CommandReader(body, inner, fPlaceholders).Read())
			return false;
		Produce(word);
		fAt = i + 1;
		return true;
	}

	const Units& fUnits;
	const Layers fLayers;
	std::vector<TemplatePlaceholder>& fPlaceholders;
	std::vector<Frame> fStack;
	size_t fAt = 0;
};

}	// namespace

TemplateLexer::TemplateLexer(std::string_view tmpl)
{
	Units units;
	units.reserve(tmpl.size());
	for (size_t i = 0; i < tmpl.size(); i++) {
		if (tmpl[i] != '%' || i + 1 == tmpl.size() || !IsPlaceholderLetter(tmpl[i + 1])) {
			units.push_back({tmpl[i], kNoValue});
			continue;
		}
		const char letter = Upper(tmpl[i + 1]);
		if (letter == 'N')
			units.push_back({'0', kNoValue});
		else
			units.push_back({'%', static_cast<uint32>(fPlaceholders.size())});
		fPlaceholders.push_back({i, letter, {}});
		i++;
	}
	fFollowed = CommandReader(units, {}, fPlaceholders).Read();
	if (!fFollowed)
		ReadAsBefore(tmpl);
}

// The reading used before contexts were told apart: every placeholder part
// of an unquoted word, which begins at the start, after a blank, or after
// quotes or a backslash that begin it.
void TemplateLexer::ReadAsBefore(std::string_view tmpl)
{
	enum class Quote { None, Single, Double } quote = Quote::None;
	bool wordEmpty = true;
	bool escaped = false;
	size_t next = 0;
	for (size_t i = 0; i < tmpl.size(); i++) {
		if (next < fPlaceholders.size() && fPlaceholders[next].offset == i) {
			fPlaceholders[next++].context = {ShellQuoting::AsBefore, wordEmpty, 0, 0};
			// Every value inserted is non-empty: a path, a name, digits.
			wordEmpty = false;
			escaped = false;
			i++;
			continue;
		}
		const char c = tmpl[i];
		if (escaped) {
			escaped = false;
			wordEmpty = false;
		} else if (quote == Quote::None) {
			if (c == ' ' || c == '\t')
				wordEmpty = true;
			else if (c == '\\')
				escaped = true;
			else if (c == '\'' || c == '"')
				quote = c == '\'' ? Quote::Single : Quote::Double;
			else
				wordEmpty = false;
		} else if (quote == Quote::Single) {
			if (c == '\'')
				quote = Quote::None;
			else
				wordEmpty = false;
		} else if (c == '"') {
			quote = Quote::None;
		} else {
			// Between double quotes a backslash stays a character unless it
			// escapes the next byte, which for a placeholder is unknown.
			escaped = c == '\\';
			wordEmpty = false;
		}
	}
}
