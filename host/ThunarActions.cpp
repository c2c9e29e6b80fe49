#include "ThunarActions.h"

#include "EntryFormats.h"

namespace host {

namespace {

struct Span {
	size_t begin = std::string_view::npos;
	size_t end = std::string_view::npos;

	bool Found() const { return begin != std::string_view::npos; }
};

// Where the line holding `at` starts if only blanks precede `at` on it;
// otherwise `at` itself.
size_t IndentStart(std::string_view file, size_t at)
{
	size_t start = at;
	while (start > 0 && (file[start - 1] == ' ' || file[start - 1] == '\t'))
		start--;
	return start == 0 || file[start - 1] == '\n' ? start : at;
}

bool StartsLine(std::string_view file, size_t at)
{
	return at == 0 || file[at - 1] == '\n';
}

// Our <action> element, from the start of its line to after its line
// break, so that taking it out leaves no blank line behind.
Span FindOurAction(std::string_view file)
{
	const std::string id = std::string("<unique-id>") + kThunarActionId + "</unique-id>";
	constexpr std::string_view open = "<action>", close = "</action>";
	for (size_t at = file.find(open); at != std::string_view::npos; at = file.find(open, at + 1)) {
		size_t end = file.find(close, at);
		if (end == std::string_view::npos)
			break;
		end += close.size();
		if (file.substr(at, end - at).find(id) == std::string_view::npos)
			continue;
		Span span;
		span.begin = IndentStart(file, at);
		span.end = end < file.size() && file[end] == '\n' ? end + 1 : end;
		return span;
	}
	return Span();
}

constexpr char kHeader[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

bool IsBlank(std::string_view text)
{
	return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

}	// namespace

bool WithThunarAction(std::string_view file, std::string_view action, std::string* result,
	std::string* whyNot)
{
	std::string block = std::string(action) + "\n";
	if (IsBlank(file)) {
		*result = kHeader + std::string("<actions>\n") + block + "</actions>\n";
		return true;
	}
	Span ours = FindOurAction(file);
	if (ours.Found()) {
		*result = std::string(file.substr(0, ours.begin)) + block
			+ std::string(file.substr(ours.end));
		return true;
	}
	size_t close = file.rfind("</actions>");
	if (close != std::string_view::npos) {
		size_t at = IndentStart(file, close);
		bool ownLine = StartsLine(file, at);
		*result = std::string(file.substr(0, at)) + (ownLine ? "" : "\n") + block
			+ std::string(file.substr(at));
		return true;
	}
	size_t empty = file.rfind("<actions/>");
	if (empty != std::string_view::npos) {
		*result = std::string(file.substr(0, empty)) + "<actions>\n" + block + "</actions>"
			+ std::string(file.substr(empty + std::string_view("<actions/>").size()));
		return true;
	}
	*whyNot = "no <actions> element";
	return false;
}

std::string EmptyThunarActions()
{
	return kHeader + std::string("<actions>\n</actions>\n");
}

std::string WithoutThunarAction(std::string_view file)
{
	Span ours = FindOurAction(file);
	if (!ours.Found())
		return std::string(file);
	return std::string(file.substr(0, ours.begin)) + std::string(file.substr(ours.end));
}

}	// namespace host
