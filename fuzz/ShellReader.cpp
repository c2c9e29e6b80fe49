#include "ShellReader.h"

#include <cstring>

namespace oracle {

namespace {

constexpr int kEnd = -1;
constexpr int kValue = -2;
constexpr int kMostBackquotes = 4;

bool IsIn(int c, const char* set) { return c > 0 && std::strchr(set, c) != nullptr; }

// Recursive descent: commands are words and operators; a word is made of
// plain bytes, escapes, quotes, expansions and values.
class Reader {
public:
	Reader(const std::vector<Symbol>& text, bool isTemplate, int layers, std::vector<Token>& out)
		:
		fText(text),
		fTemplate(isTemplate),
		fLayers(layers),
		fOut(out)
	{
	}

	bool ReadAll() { return Commands(false); }
	const std::string& Why() const { return fWhy; }

private:
	int At(size_t k) const
	{
		if (fAt + k >= fText.size())
			return kEnd;
		return fText[fAt + k].value >= 0 ? kValue : static_cast<unsigned char>(fText[fAt + k].byte);
	}

	bool Fail(const std::string& why)
	{
		if (fWhy.empty())
			fWhy = why;
		return false;
	}

	void Put(Piece piece) { fOut.push_back({piece}); }
	void PutChar(int c, bool quoted) { fOut.push_back({Piece::Char, static_cast<char>(c), quoted}); }
	void PutValue(Place place)
	{
		Token token{Piece::Value};
		token.value = fText[fAt].value;
		token.place = place;
		token.layers = fLayers;
		fOut.push_back(token);
	}

	// A backslash and a line feed: nothing in a line, refused in a template.
	bool IsContinuation() const { return At(0) == '\\' && At(1) == '\n'; }
	bool SkipContinuation()
	{
		if (fTemplate)
			return Fail("a backslash before a line feed");
		fAt += 2;
		return true;
	}

	// Until the end, or the ")" that closes a $( ).
	bool Commands(bool inSubstitution)
	{
		int parens = 0;
		for (;;) {
			if (IsContinuation()) {
				if (!SkipContinuation())
					return false;
				continue;
			}
			const int c = At(0);
			if (c == kEnd)
				return !inSubstitution || Fail("a $( that is not closed");
			if (c == ' ' || c == '\t') {
				// Kept, so that a blank too many shows.
				fOut.push_back({Piece::Blank, static_cast<char>(c)});
				fAt++;
			} else if (IsIn(c, "\n;&|<>()")) {
				if ((c == '<' || c == '>') && At(1) == '(')
					return Fail("process substitution");
				if (c == '<' && At(1) == '<')
					return Fail("a here-document");
				if (c == '(' && At(1) == '(')
					return Fail("((");
				if (c == ')' && inSubstitution && parens == 0) {
					fAt++;
					return true;
				}
				parens += c == '(' ? 1 : c == ')' && parens > 0 ? -1 : 0;
				fOut.push_back({Piece::Operator, static_cast<char>(c)});
				fAt++;
			} else if (c == '#') {
				if (inSubstitution)
					return Fail("a comment inside $( )");
				Comment();
			} else if (!Word(inSubstitution)) {
				return false;
			}
		}
	}

	void Comment()
	{
		Put(Piece::CommentStart);
		for (; At(0) != kEnd && At(0) != '\n'; fAt++) {
			if (At(0) == kValue)
				PutValue(Place::Comment);
			else
				PutChar(At(0), true);
		}
		Put(Piece::CommentEnd);
	}

	bool Word(bool inSubstitution)
	{
		Put(Piece::WordStart);
		// The word's plain bytes, while it has only those and values: were
		// the values empty, "case" would be the reserved word.
		std::string spelt;
		bool plain = At(0) != kValue;
		for (;;) {
			const int c = At(0);
			if (c == kEnd || IsIn(c, " \t\n;&|<>()"))
				break;
			bool read = true;
			if (c == kValue) {
				PutValue(Place::Unquoted);
				fAt++;
				continue;
			} else if (c == '\\') {
				read = Escape();
			} else if (c == '\'') {
				read = SingleQuotes();
			} else if (c == '"') {
				read = DoubleQuotes();
			} else if (c == '`') {
				read = Backquotes(false);
			} else if (c == '$') {
				read = Dollar(false);
			} else {
				PutChar(c, false);
				spelt += static_cast<char>(c);
				fAt++;
				continue;
			}
			plain = false;
			if (!read)
				return false;
		}
		if (inSubstitution && plain && spelt == "case")
			return Fail("case inside $( )");
		Put(Piece::WordEnd);
		return true;
	}

	bool Escape()
	{
		const int next = At(1);
		if (next == kEnd)
			return Fail("a backslash at the end");
		if (next == '\n')
			return SkipContinuation();
		fAt++;
		if (next == kValue)
			PutValue(Place::AfterBackslash);
		else
			PutChar(next, true);
		fAt++;
		return true;
	}

	bool SingleQuotes()
	{
		for (fAt++;; fAt++) {
			const int c = At(0);
			if (c == kEnd)
				return Fail("an unclosed '");
			if (c == '\'')
				break;
			if (c == kValue)
				PutValue(Place::SingleQuoted);
			else
				PutChar(c, true);
		}
		fAt++;
		return true;
	}

	bool DoubleQuotes()
	{
		fAt++;
		for (;;) {
			const int c = At(0);
			if (c == kEnd)
				return Fail("an unclosed \"");
			if (c == '"')
				break;
			bool read = true;
			if (c == kValue) {
				PutValue(Place::DoubleQuoted);
				fAt++;
			} else if (c == '\\') {
				const int next = At(1);
				if (next == kEnd)
					return Fail("an unclosed \"");
				if (next == '\n') {
					read = SkipContinuation();
				} else if (next == kValue) {
					// Not an escape: the backslash stays, the value follows.
					PutChar('\\', true);
					fAt++;
					PutValue(Place::AfterBackslashInDoubleQuotes);
					fAt++;
				} else if (IsIn(next, "$`\"\\")) {
					PutChar(next, true);
					fAt += 2;
				} else {
					PutChar('\\', true);
					fAt++;
				}
			} else if (c == '$') {
				read = Dollar(true);
			} else if (c == '`') {
				read = Backquotes(true);
			} else {
				PutChar(c, true);
				fAt++;
			}
			if (!read)
				return false;
		}
		fAt++;
		return true;
	}

	bool Dollar(bool inDoubleQuotes)
	{
		const int next = At(1);
		if (next == kValue)
			return Fail("a value right after $");
		if (next == '(') {
			if (At(2) == '(')
				return Arithmetic();
			Put(Piece::SubstitutionStart);
			fAt += 2;
			if (!Commands(true))
				return false;
			Put(Piece::SubstitutionEnd);
			return true;
		}
		if (next == '{')
			return Parameter();
		if (next == '[')
			return Fail("$[");
		if (!inDoubleQuotes && (next == '\'' || next == '"'))
			return Fail("$' or $\"");
		if (!inDoubleQuotes && fTemplate && next == '\\' && At(2) == kValue)
			return Fail("a value after $ and a backslash");
		// Before a name, a digit or a special parameter it expands, quoted
		// or not; elsewhere it is a character.
		const bool expands = (next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z') || (next >= '0' && next <= '9')
			|| IsIn(next, "_@*#?$!-");
		PutChar('$', inDoubleQuotes && !expands);
		fAt++;
		return true;
	}

	bool Parameter()
	{
		Put(Piece::ParameterStart);
		for (fAt += 2;; fAt++) {
			const int c = At(0);
			if (c == kEnd || c == kValue || IsIn(c, "'\"\\$`{\n"))
				return Fail("a ${ } that is not simple");
			if (c == '}')
				break;
			PutChar(c, false);
		}
		fAt++;
		Put(Piece::ParameterEnd);
		return true;
	}

	bool Arithmetic()
	{
		Put(Piece::ArithmeticStart);
		int parens = 0;
		for (fAt += 3;; fAt++) {
			const int c = At(0);
			if (c == kEnd || c == kValue || IsIn(c, "'\"\\`"))
				return Fail("a $(( )) that is not plain");
			if (c == ')' && parens == 0) {
				if (At(1) != ')')
					return Fail("$(( closed by one )");
				break;
			}
			parens += c == '(' ? 1 : c == ')' ? -1 : 0;
			PutChar(c, false);
		}
		fAt += 2;
		Put(Piece::ArithmeticEnd);
		return true;
	}

	bool Backquotes(bool inDoubleQuotes)
	{
		if (fLayers == kMostBackquotes)
			return Fail("backquotes more than four deep");
		// The body ends at the first backquote no backslash escapes; the
		// layer takes the backslash off \, ` and $ (and " in double quotes).
		std::vector<Symbol> body;
		size_t i = fAt + 1;
		for (;; i++) {
			if (i >= fText.size())
				return Fail("an unclosed `");
			const Symbol& symbol = fText[i];
			if (symbol.value < 0 && symbol.byte == '`')
				break;
			if (symbol.value < 0 && symbol.byte == '\\' && i + 1 < fText.size() && fText[i + 1].value < 0
				&& IsIn(static_cast<unsigned char>(fText[i + 1].byte), inDoubleQuotes ? "\\`$\"" : "\\`$")) {
				body.push_back(fText[++i]);
				continue;
			}
			body.push_back(symbol);
		}
		Put(Piece::BackquotesStart);
		Reader inner(body, fTemplate, fLayers + 1, fOut);
		if (!inner.ReadAll())
			return Fail(inner.Why() + " (in backquotes)");
		Put(Piece::BackquotesEnd);
		fAt = i + 1;
		return true;
	}

	const std::vector<Symbol>& fText;
	const bool fTemplate;
	const int fLayers;
	std::vector<Token>& fOut;
	size_t fAt = 0;
	std::string fWhy;
};

}	// namespace

Reading ReadShell(const std::vector<Symbol>& text, bool isTemplate)
{
	Reading reading;
	Reader reader(text, isTemplate, 0, reading.tokens);
	if (!reader.ReadAll())
		reading.unread = reader.Why();
	return reading;
}

}	// namespace oracle
