#include "TemplateLexer.h"

#include <algorithm>

#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace {

constexpr uint32 kNoValue = UINT32_MAX;

// One byte of command text, or a placeholder, whose value is not known
// here.
struct Unit {
	char byte;
	uint32 value;			// index into the placeholders, or kNoValue
	uint8 backslashed;		// PlaceholderContext::backslashedLayers so far
};
using Units = std::vector<Unit>;
using UnitSpan = std::span<const Unit>;

// c is a byte, or one of the negative marks for a placeholder and the end.
bool IsOneOf(int c, const char* set) { return c > 0 && std::strchr(set, c) != nullptr; }
bool IsLower(int c) { return c >= 'a' && c <= 'z'; }
bool IsNameStart(int c) { return IsLower(c) || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsDigit(int c) { return c >= '0' && c <= '9'; }
bool IsNameByte(int c) { return IsNameStart(c) || IsDigit(c); }

using ByteSet = std::array<bool, 256>;

constexpr ByteSet MakeByteSet(std::string_view bytes)
{
	ByteSet set{};
	for (unsigned char c : bytes)
		set[c] = true;
	return set;
}

// What may change the reading inside a word, unquoted, in double quotes
// and in a ${ } word; NUL too, to be safe. "=" ends a run so that a name
// before it is seen.
constexpr ByteSet kSpecialInWords = MakeByteSet(std::string_view(" \t\n;&|<>()\\'\"`$=\0", 16));
constexpr ByteSet kSpecialInDoubleQuotes = MakeByteSet(std::string_view("\"\\$`\0", 5));
constexpr ByteSet kSpecialInParameterWords = MakeByteSet(std::string_view("}\\'\"`$\0", 7));

struct Layers {
	uint8 count = 0;
	uint8 doubleQuoted = 0;
};

enum class FrameKind : uint8 { Commands, Substitution, DoubleQuotes, ParameterWord };

// Where a case ... esac stands, read word by word.
enum class CaseState : uint8 { Subject, In, Patterns, Body };

struct Frame {
	explicit Frame(FrameKind frameKind) : kind(frameKind) {}

	FrameKind kind;
	uint32 parens = 0;			// "(" open inside these commands
	bool tokenStart = true;		// nothing of the current word read, not even a quote
	bool wordEmpty = true;		// the current word has produced nothing yet
	// The current word so far is only the unquoted lowercase letters in
	// prefix.
	bool wordBare = true;
	uint8 prefixLength = 0;
	char prefix[PlaceholderContext::kMaxPrefix] = {};
	// Unquoted values in the current word, for what its end shows; past
	// kMaxWordValues, each is guarded at once.
	static constexpr size_t kMaxWordValues = 8;
	uint32 wordValues[kMaxWordValues] = {};
	uint8 wordValueCount = 0;
	bool commandStart = true;	// the current word stands where a command begins
	// The current word is one whose values are not followed: <<<'s word.
	std::optional<HidingForm> hiddenWord;
	std::vector<CaseState> cases;
};

enum class Step : uint8 { Read, Lost };

// Reads one command text: the template, or the body of a pair of
// backquotes, with the escapes that the backquotes take away removed.
class CommandReader {
public:
	CommandReader(UnitSpan units, Layers layers, std::vector<TemplatePlaceholder>& placeholders)
		:
		fUnits(units),
		fLayers(layers),
		fPlaceholders(placeholders)
	{
	}

	// Lost when the text holds a form after which the state is not known:
	// then every placeholder is Unknown, hidden by it.
	Step Read()
	{
		fStack.emplace_back(FrameKind::Commands);
		while (fAt < fUnits.size()) {
			Step step = Step::Read;
			switch (fStack.back().kind) {
				case FrameKind::DoubleQuotes: step = StepDoubleQuotes(); break;
				case FrameKind::ParameterWord: step = StepParameterWord(); break;
				case FrameKind::Commands:
				case FrameKind::Substitution: step = StepCommands(); break;
			}
			if (step == Step::Lost)
				return Step::Lost;
		}
		switch (fStack.back().kind) {
			case FrameKind::DoubleQuotes: return Lose(HidingForm::UnclosedQuote);
			case FrameKind::ParameterWord:
			case FrameKind::Substitution: return Lose(HidingForm::Unclosed);
			case FrameKind::Commands: break;
		}
		EndWord(fStack.back());
		return Step::Read;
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

	// The state is lost from here to the line's end, and so the next line,
	// made from the same template, begins in a state that is not known
	// either: every placeholder of the template is Unknown.
	Step Lose(HidingForm form)
	{
		for (TemplatePlaceholder& placeholder : fPlaceholders) {
			placeholder.context = {};
			placeholder.context.hidingForm = form;
		}
		return Step::Lost;
	}

	// The frame that holds the current word: double quotes are part of it.
	Frame& WordFrame()
	{
		return fStack.back().kind == FrameKind::DoubleQuotes ? fStack[fStack.size() - 2] : fStack.back();
	}

	PlaceholderContext& Context(const Unit& unit) { return fPlaceholders[unit.value].context; }

	void PlaceUnknown(const Unit& unit, HidingForm form)
	{
		PlaceholderContext& context = Context(unit);
		context = {};
		context.hidingForm = form;
	}

	void Place(const Unit& unit, ShellQuoting quoting, const Frame& word)
	{
		if (word.hiddenWord) {
			PlaceUnknown(unit, *word.hiddenWord);
			return;
		}
		PlaceholderContext& context = Context(unit);
		context = {};
		context.quoting = quoting;
		context.beginsWord = quoting != ShellQuoting::AfterBackslashInDoubleQuotes && quoting != ShellQuoting::Comment
			&& word.wordEmpty;
		context.backquotes = fLayers.count;
		context.doubleQuotedLayers = fLayers.doubleQuoted;
		context.backslashedLayers = unit.backslashed;
		context.afterName = fNameEndsAt == fAt && fAt > 0;
		if (quoting == ShellQuoting::Unquoted && word.kind != FrameKind::ParameterWord && word.wordBare
			&& word.prefixLength < PlaceholderContext::kMaxPrefix) {
			context.bareWord = true;
			context.prefixLength = word.prefixLength;
			std::memcpy(context.prefix, word.prefix, word.prefixLength);
		}
	}

	// A value in the current word: nothing of it is known.
	void PlaceInWord(Frame& word, ShellQuoting quoting)
	{
		const Unit& unit = fUnits[fAt];
		Place(unit, quoting, word);
		if (quoting == ShellQuoting::Unquoted || quoting == ShellQuoting::AfterBackslash) {
			if (word.wordValueCount < Frame::kMaxWordValues)
				word.wordValues[word.wordValueCount++] = unit.value;
			else
				fPlaceholders[unit.value].context.quoteFirstByte = true;
		}
		Produce(word);
		word.wordBare = false;
	}

	static void Produce(Frame& frame) { frame.tokenStart = frame.wordEmpty = false; }

	// The words that leave the next one where a command begins.
	static bool KeepsCommandStart(std::string_view word)
	{
		for (std::string_view reserved : {"then", "do", "else", "elif", "if", "while", "until", "!", "{", "}", "time"}) {
			if (word == reserved)
				return true;
		}
		return false;
	}

	// At a word's end: what the word was, for case ... esac and for where
	// commands begin.
	void EndWord(Frame& frame)
	{
		const bool hadWord = !frame.tokenStart;
		// Only a short word of bare letters can be one that counts here.
		// The letters stay in prefix until the next word writes them.
		const std::string_view word(frame.prefix, hadWord && frame.wordBare ? frame.prefixLength : 0);
		frame.tokenStart = frame.wordEmpty = frame.wordBare = true;
		frame.prefixLength = 0;
		frame.wordValueCount = 0;
		frame.hiddenWord.reset();
		if (!hadWord)
			return;
		if (!frame.cases.empty()) {
			CaseState& state = frame.cases.back();
			switch (state) {
				case CaseState::Subject:
					state = CaseState::In;
					return;
				case CaseState::In:
					state = CaseState::Patterns;
					return;
				case CaseState::Patterns:
					if (word == "esac") {
						frame.cases.pop_back();
						frame.commandStart = false;
					}
					return;
				case CaseState::Body:
					if (frame.commandStart && word == "esac") {
						frame.cases.pop_back();
						frame.commandStart = false;
						return;
					}
					break;
			}
		}
		if (!frame.commandStart)
			return;
		if (word == "case") {
			frame.cases.push_back(CaseState::Subject);
			frame.commandStart = false;
			return;
		}
		frame.commandStart = !word.empty() && KeepsCommandStart(word);
	}

	// At an unquoted "<", ">" or "=": the values in the word before it must
	// not make a descriptor number or a name.
	void GuardWordValues(Frame& frame)
	{
		for (uint8 i = 0; i < frame.wordValueCount; i++)
			fPlaceholders[frame.wordValues[i]].context.quoteFirstByte = true;
		frame.wordValueCount = 0;
	}

	Step StepCommands()
	{
		Frame& frame = fStack.back();
		const int c = Peek(0);
		if (c == kValue) {
			PlaceInWord(frame, ShellQuoting::Unquoted);
			fAt++;
			return Step::Read;
		}
		const bool inPatterns = !frame.cases.empty() && frame.cases.back() == CaseState::Patterns;
		switch (c) {
			case '<':
				if (Peek(1) == '<') {
					// The body of a here-document is the lines after this one:
					// the next entries' lines.
					if (Peek(2) != '<')
						return Lose(HidingForm::HereDocument);
					GuardWordValues(frame);
					EndWord(frame);
					for (fAt += 3; Peek(0) == ' ' || Peek(0) == '\t';)
						fAt++;
					frame.hiddenWord = HidingForm::HereString;
					return Step::Read;
				}
				[[fallthrough]];
			case '>':
				if (Peek(1) == '(') {
					// bash reads it as $( ); sh stops at a syntax error.
					Produce(frame);
					frame.wordBare = false;
					fAt += 2;
					fStack.emplace_back(FrameKind::Substitution);
					return Step::Read;
				}
				GuardWordValues(frame);
				return Operator(frame, false);
			case '(':
				if (inPatterns && frame.tokenStart) {
					fAt++;	// the optional "(" before a pattern
					return Step::Read;
				}
				if (Peek(1) == '(' && frame.tokenStart) {
					Produce(frame);
					frame.wordBare = false;
					return Balanced(2, HidingForm::DoubleParentheses);
				}
				frame.parens++;
				return Operator(frame, true);
			case ')':
				if (inPatterns) {
					EndWord(frame);
					if (!frame.cases.empty() && frame.cases.back() == CaseState::Patterns) {
						frame.cases.back() = CaseState::Body;
						return Operator(frame, true);
					}
				}
				if (frame.kind == FrameKind::Substitution && frame.parens == 0) {
					EndWord(frame);
					fStack.pop_back();
					fAt++;
					return Step::Read;
				}
				if (frame.parens > 0)
					frame.parens--;
				return Operator(frame, false);
			case '|':
				if (inPatterns)
					return Operator(frame, false);
				return Operator(frame, true);
			case ';':
				if (Peek(1) == ';' || Peek(1) == '&' || Peek(1) == '|') {
					EndWord(frame);
					if (!frame.cases.empty() && frame.cases.back() == CaseState::Body)
						frame.cases.back() = CaseState::Patterns;
					fAt += Peek(1) == ';' && Peek(2) == '&' ? 2 : 1;
				}
				return Operator(frame, true);
			case '\n': case '&':
				return Operator(frame, true);
			case ' ': case '\t':
				EndWord(frame);
				fAt++;
				return Step::Read;
			case '\\':
				return Backslash(frame);
			case '\'':
				return SingleQuotes(frame);
			case '"':
				frame.tokenStart = false;
				frame.wordBare = false;
				fStack.emplace_back(FrameKind::DoubleQuotes);
				fAt++;
				return Step::Read;
			case '`':
				return Backquotes(frame, false);
			case '$':
				return Dollar(frame, false);
			case '=':
				GuardWordValues(frame);
				break;
			case '#':
				if (frame.tokenStart)
					return Comment(frame);
				break;
			default:
				break;
		}
		Produce(frame);
		const size_t start = fAt;
		SkipPlain(kSpecialInWords);
		// Longer than any reserved word, a word is no longer bare.
		for (size_t i = start; i < fAt && frame.wordBare; i++) {
			const char letter = fUnits[i].byte;
			frame.wordBare = IsLower(static_cast<unsigned char>(letter)) && frame.prefixLength < PlaceholderContext::kMaxPrefix;
			if (frame.wordBare)
				frame.prefix[frame.prefixLength++] = letter;
		}
		return Step::Read;
	}

	Step StepDoubleQuotes()
	{
		Frame& word = WordFrame();
		const int c = Peek(0);
		if (c == kValue) {
			PlaceInWord(word, ShellQuoting::DoubleQuoted);
			fAt++;
			return Step::Read;
		}
		switch (c) {
			case '"':
				fStack.pop_back();
				fAt++;
				return Step::Read;
			case '\\': {
				const int next = Peek(1);
				if (next == kEnd || next == '\n')
					return Lose(HidingForm::LineContinuation);
				Produce(word);
				if (next == kValue) {
					fAt++;
					PlaceInWord(word, ShellQuoting::AfterBackslashInDoubleQuotes);
					fAt++;
					return Step::Read;
				}
				// Only these are escaped; before anything else the backslash
				// is a character of its own.
				fAt += IsOneOf(next, "$`\"\\") ? 2 : 1;
				return Step::Read;
			}
			case '$':
				return Dollar(word, true);
			case '`':
				return Backquotes(word, true);
			default:
				Produce(word);
				SkipPlain(kSpecialInDoubleQuotes);
				return Step::Read;
		}
	}

	// The word of an unquoted ${name op word}: read as part of the word
	// that holds the ${, to the "}" that closes it.
	Step StepParameterWord()
	{
		Frame& frame = fStack.back();
		const int c = Peek(0);
		if (c == kValue) {
			PlaceInWord(frame, ShellQuoting::Unquoted);
			fAt++;
			return Step::Read;
		}
		switch (c) {
			case '}':
				fStack.pop_back();
				fAt++;
				return Step::Read;
			case '\\':
				return Backslash(frame);
			case '\'':
				return SingleQuotes(frame);
			case '"':
				frame.tokenStart = false;
				fStack.emplace_back(FrameKind::DoubleQuotes);
				fAt++;
				return Step::Read;
			case '`':
				return Backquotes(frame, false);
			case '$':
				return Dollar(frame, false);
			default:
				Produce(frame);
				SkipPlain(kSpecialInParameterWords);
				return Step::Read;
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

	Step Operator(Frame& frame, bool beginsCommand)
	{
		EndWord(frame);
		frame.commandStart = beginsCommand;
		fAt++;
		return Step::Read;
	}

	Step Backslash(Frame& frame)
	{
		const int next = Peek(1);
		if (next == kEnd || next == '\n')
			return Lose(HidingForm::LineContinuation);
		if (next == kValue) {
			fAt++;
			PlaceInWord(frame, ShellQuoting::AfterBackslash);
			fAt++;
			return Step::Read;
		}
		Produce(frame);
		frame.wordBare = false;
		fAt += 2;
		return Step::Read;
	}

	Step SingleQuotes(Frame& frame)
	{
		frame.tokenStart = false;
		frame.wordBare = false;
		for (fAt++; fAt < fUnits.size(); fAt++) {
			const int c = Peek(0);
			if (c == '\'') {
				fAt++;
				return Step::Read;
			}
			if (c == kValue)
				Place(fUnits[fAt], ShellQuoting::SingleQuoted, frame);
			frame.wordEmpty = false;
		}
		return Lose(HidingForm::UnclosedQuote);
	}

	Step Comment(Frame& frame)
	{
		if (frame.kind == FrameKind::Substitution || fStack.size() > 1)
			return Lose(HidingForm::CommentInSubstitution);	// shells disagree on whether a ")" there ends it
		for (; fAt < fUnits.size() && Peek(0) != '\n'; fAt++) {
			if (Peek(0) == kValue)
				Place(fUnits[fAt], ShellQuoting::Comment, frame);
		}
		return Step::Read;
	}

	// At an unescaped "$", unquoted or in double quotes.
	Step Dollar(Frame& word, bool inDoubleQuotes)
	{
		const int next = Peek(1);
		if (next == kValue) {
			// The value would continue the expansion, whatever its form.
			Produce(word);
			word.wordBare = false;
			fAt++;
			PlaceUnknown(fUnits[fAt], HidingForm::AfterDollar);
			fAt++;
			return Step::Read;
		}
		const bool wordWasEmpty = word.wordEmpty;
		Produce(word);
		word.wordBare = false;
		switch (next) {
			case '(':
				if (Peek(2) == '(')
					return Balanced(3, HidingForm::Arithmetic);
				fAt += 2;
				fStack.emplace_back(FrameKind::Substitution);
				return Step::Read;
			case '{':
				return Parameter(wordWasEmpty, inDoubleQuotes);
			case '[':
				// Arithmetic in bash, zsh and mksh; text elsewhere.
				return Opaque('[', ']', HidingForm::DollarBracket);
			case '\'': case '"':
				// $'...' and $"..." are not POSIX: bash reads escapes or a
				// translation in them, dash a $ and quotes.
				if (!inDoubleQuotes)
					return Opaque(static_cast<char>(next), static_cast<char>(next), HidingForm::DollarQuote);
				break;
			case '\\':
				// A line feed that begins the value would make a line
				// continuation and join the "$" to what follows it.
				if (!inDoubleQuotes && Peek(2) == kValue) {
					fAt += 2;
					PlaceUnknown(fUnits[fAt], HidingForm::AfterDollar);
					fAt++;
					return Step::Read;
				}
				break;
			default:
				if (IsNameStart(next)) {
					for (fAt++; IsNameByte(Peek(0)); fAt++) {
					}
					fNameEndsAt = fAt;
					return Step::Read;
				}
				if (IsDigit(next)) {
					fAt += 2;
					fNameEndsAt = fAt;
					return Step::Read;
				}
				break;
		}
		fAt++;
		return Step::Read;
	}

	// ${name}, ${name op word} for the POSIX operators, ${#name}.
	Step Parameter(bool wordWasEmpty, bool inDoubleQuotes)
	{
		fAt += 2;
		if (Peek(0) == '#' && (IsNameByte(Peek(1)) || IsOneOf(Peek(1), "@*#?-$!")))
			fAt++;
		if (IsNameStart(Peek(0))) {
			while (IsNameByte(Peek(0)))
				fAt++;
		} else if (IsDigit(Peek(0))) {
			while (IsDigit(Peek(0)))
				fAt++;
		} else if (IsOneOf(Peek(0), "@*#?-$!")) {
			fAt++;
		} else {
			return Lose(HidingForm::ParameterForm);
		}
		if (Peek(0) == '}') {
			fAt++;
			return Step::Read;
		}
		if (Peek(0) == ':' && IsOneOf(Peek(1), "-=?+"))
			fAt += 2;
		else if (IsOneOf(Peek(0), "-=?+"))
			fAt++;
		else if (IsOneOf(Peek(0), "%#"))
			fAt += Peek(1) == Peek(0) ? 2 : 1;
		else
			return Lose(HidingForm::ParameterForm);
		if (inDoubleQuotes)
			return ParameterWordInDoubleQuotes();
		Frame frame(FrameKind::ParameterWord);
		frame.wordEmpty = wordWasEmpty;
		frame.wordBare = false;
		fStack.push_back(frame);
		return Step::Read;
	}

	// The shells read quotes in such a word each their own way; without
	// them, its end is the "}" that balances the "${".
	Step ParameterWordInDoubleQuotes()
	{
		uint32 depth = 0;
		for (; fAt < fUnits.size(); fAt++) {
			const int c = Peek(0);
			if (c == kValue) {
				PlaceUnknown(fUnits[fAt], HidingForm::ParameterWordInDoubleQuotes);
			} else if (IsOneOf(c, "'\"`\n")) {
				return Lose(HidingForm::ParameterWordInDoubleQuotes);
			} else if (c == '\\') {
				if (Peek(1) == kValue)
					PlaceUnknown(fUnits[fAt + 1], HidingForm::ParameterWordInDoubleQuotes);
				else if (Peek(1) == kEnd || Peek(1) == '\n')
					return Lose(HidingForm::LineContinuation);
				fAt++;
			} else if (c == '$' && Peek(1) == '{') {
				depth++;
				fAt++;
			} else if (c == '$' && Peek(1) == '(') {
				return Lose(HidingForm::ParameterWordInDoubleQuotes);
			} else if (c == '}') {
				if (depth == 0) {
					fAt++;
					return Step::Read;
				}
				depth--;
			}
		}
		return Lose(HidingForm::Unclosed);
	}

	// At "$[", "$'" or "$\"": the text to the closing byte, with brackets
	// balanced, and no quote, backslash or expansion inside, reads alike in
	// every shell as far as where it ends; the values inside are not
	// followed.
	Step Opaque(char open, char close, HidingForm form)
	{
		uint32 depth = 0;
		for (fAt += 2; fAt < fUnits.size(); fAt++) {
			const int c = Peek(0);
			if (c == kValue) {
				PlaceUnknown(fUnits[fAt], form);
				continue;
			}
			if (c == close && depth == 0) {
				fAt++;
				return Step::Read;
			}
			if (IsOneOf(c, "'\"\\`$\n"))
				return Lose(form);
			if (open != close && c == open)
				depth++;
			else if (c == close)
				depth--;
		}
		return Lose(HidingForm::Unclosed);
	}

	// $(( )) or (( )), skip bytes long: the expression's parentheses must
	// balance before "))"; the values inside are not followed.
	Step Balanced(size_t skip, HidingForm form)
	{
		uint32 depth = 0;
		for (fAt += skip; fAt < fUnits.size(); fAt++) {
			const int c = Peek(0);
			if (c == kValue) {
				PlaceUnknown(fUnits[fAt], form);
				continue;
			}
			if (IsOneOf(c, "'\"\\`"))
				return Lose(form);
			if (c == '(') {
				depth++;
			} else if (c == ')') {
				if (depth > 0) {
					depth--;
					continue;
				}
				if (Peek(1) != ')')
					return Lose(form);
				fAt += 2;
				return Step::Read;
			}
		}
		return Lose(HidingForm::Unclosed);
	}

	// At an opening backquote: the body runs to the next one that no
	// backslash escapes; inside it, a backslash escapes only \, ` and $
	// (and " when the backquotes stand in double quotes), and the escaped
	// byte is what the body's own reading sees.
	Step Backquotes(Frame& word, bool inDoubleQuotes)
	{
		if (fLayers.count == TemplateLexer::kMaxBackquotes)
			return Lose(HidingForm::DeepBackquotes);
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
			// An unescaped quote here: bash reads a quoted string, dash a
			// character.
			if (inDoubleQuotes && unit.byte == '"') {
				fAt = i;
				return Lose(HidingForm::QuoteInQuotedBackquotes);
			}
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
			return Lose(HidingForm::Unclosed);
		Layers inner = fLayers;
		if (inDoubleQuotes)
			inner.doubleQuoted = static_cast<uint8>(inner.doubleQuoted | (1u << inner.count));
		inner.count++;
		if (CommandReader(body, inner, fPlaceholders).Read() == Step::Lost)
			return Step::Lost;
		Produce(word);
		word.wordBare = false;
		fAt = i + 1;
		return Step::Read;
	}

	const UnitSpan fUnits;
	const Layers fLayers;
	std::vector<TemplatePlaceholder>& fPlaceholders;
	std::vector<Frame> fStack;
	size_t fAt = 0;
	size_t fNameEndsAt = 0;	// just past the last $name read
};

}	// namespace

const char* FormName(HidingForm form)
{
	switch (form) {
		case HidingForm::UnclosedQuote: return "a quote that is not closed";
		case HidingForm::Unclosed: return "a $( ), ${ } or backquote that is not closed";
		case HidingForm::LineContinuation: return "a backslash at the end of the line";
		case HidingForm::DollarQuote: return "$'...' or $\"...\"";
		case HidingForm::DollarBracket: return "$[ ]";
		case HidingForm::DoubleParentheses: return "(( ))";
		case HidingForm::HereString: return "<<<";
		case HidingForm::HereDocument: return "a here-document";
		case HidingForm::Arithmetic: return "$(( ))";
		case HidingForm::ParameterForm: return "a ${ } form of one shell only";
		case HidingForm::ParameterWordInDoubleQuotes: return "${ } inside double quotes";
		case HidingForm::QuoteInQuotedBackquotes: return "a quote inside backquotes inside double quotes";
		case HidingForm::CommentInSubstitution: return "a comment inside $( )";
		case HidingForm::DeepBackquotes: return "backquotes nested more than four deep";
		case HidingForm::AfterDollar: return "$ right before the placeholder";
		case HidingForm::TwoByteCharacter: return "backquotes, where a byte from 0x80 up would stand before a backslash";
	}
	return "a form that is not followed";
}

TemplateLexer::TemplateLexer(std::string_view tmpl)
{
	// With nothing to fill in, how the shell reads the line matters to no value.
	if (tmpl.find('%') == std::string_view::npos)
		return;
	// A context is large: grown one by one, the list would be copied again
	// and again on a template of many placeholders. Room for the most there
	// can be costs less than counting them.
	fPlaceholders.reserve(tmpl.size() / 2);
	// At most one unit a byte, left uninitialized and written in place:
	// this runs for every one-off expansion, so the bytes between the "%"s
	// are a plain copy.
	const std::unique_ptr<Unit[]> units(new Unit[tmpl.size()]);
	const char* const bytes = tmpl.data();
	const size_t size = tmpl.size();
	size_t count = 0;
	for (size_t i = 0; i < size;) {
		for (; i < size && bytes[i] != '%'; i++)
			units[count++] = {bytes[i], kNoValue, 0};
		if (i == size)
			break;
		const std::optional<Placeholder> placeholder = i + 1 < size ? PlaceholderFor(bytes[i + 1]) : std::nullopt;
		if (!placeholder) {
			units[count++] = {'%', kNoValue, 0};
			i++;
			continue;
		}
		units[count++] = {'%', static_cast<uint32>(fPlaceholders.size()), 0};
		fPlaceholders.push_back({i, *placeholder, {}});
		i += 2;
	}
	if (fPlaceholders.empty())
		return;
	CommandReader(UnitSpan(units.get(), count), {}, fPlaceholders).Read();
	// Where nothing is known, the bytes right before still tell whether a
	// value would continue $name, or follow a bare $ or ${.
	for (TemplatePlaceholder& placeholder : fPlaceholders) {
		PlaceholderContext& context = placeholder.context;
		if (context.quoting != ShellQuoting::Unknown)
			continue;
		size_t start = placeholder.offset;
		while (start > 0 && IsNameByte(static_cast<unsigned char>(tmpl[start - 1])))
			start--;
		if (start > 0 && tmpl[start - 1] == '$' && start < placeholder.offset)
			context.afterName = true;
		const size_t at = placeholder.offset;
		if ((at > 0 && tmpl[at - 1] == '$') || (at > 1 && tmpl[at - 1] == '{' && tmpl[at - 2] == '$'))
			context.hidingForm = HidingForm::AfterDollar;
	}
	// What follows each placeholder in the line, for two-byte characters.
	for (size_t k = 0; k < fPlaceholders.size(); k++) {
		const size_t next = fPlaceholders[k].offset + 2;
		const bool value = k + 1 < fPlaceholders.size() && fPlaceholders[k + 1].offset == next;
		PlaceholderContext& context = fPlaceholders[k].context;
		context.nextByte = !value && next < tmpl.size() ? tmpl[next] : '\0';
		context.nextMayTrail = value || static_cast<unsigned char>(context.nextByte) >= 0x40;
	}
}
