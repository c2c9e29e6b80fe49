#include "ExpansionCheck.h"

#include <string_view>
#include <vector>

#include "ExpansionOracle.h"
#include "TemplateExpansion.h"

namespace fuzzing {

namespace {

int32_t IndexFrom(std::string_view field)
{
	uint64_t value = 0;
	for (char c : field) {
		if (c >= '0' && c <= '9' && value < (uint64_t{1} << 40))
			value = value * 10 + static_cast<uint64_t>(c - '0');
	}
	return value == 0 ? 1 : static_cast<int32_t>((value - 1) % 2147483647u + 1);
}

std::string Failed(const char* what, const std::string& why)
{
	return std::string(what) + ": " + why;
}

}	// namespace

std::string CheckInput(const uint8_t* data, size_t size)
{
	const std::string_view input(reinterpret_cast<const char*>(data), size);
	std::vector<std::string_view> fields;
	for (size_t start = 0; fields.size() < 4;) {
		const size_t end = input.find('\0', start);
		fields.push_back(input.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
		if (end == std::string_view::npos)
			break;
		start = end + 1;
	}
	fields.resize(4);
	const std::string_view tmpl = fields[0], folder = fields[1], leaf = fields[2];
	const int32_t index = IndexFrom(fields[3]);

	Refusal refusal;
	const std::optional<std::string> expanded = ExpandTemplate(tmpl, folder, leaf, index, &refusal);
	if (!expanded) {
		if (std::string why = oracle::CheckRefusal(tmpl, folder, leaf, index, refusal); !why.empty())
			return Failed("ExpandTemplate refused", why);
		std::string kept = "kept";
		Refusal appendRefusal;
		if (TemplateExpander(tmpl, folder).AppendLine(kept, leaf, index, &appendRefusal) || kept != "kept")
			return Failed("TemplateExpander", "AppendLine does not refuse as ExpandTemplate does, or changes the line");
		if (appendRefusal.form != refusal.form || appendRefusal.placeholder != refusal.placeholder
			|| appendRefusal.value != refusal.value || appendRefusal.index != refusal.index)
			return Failed("TemplateExpander", "AppendLine's refusal is not ExpandTemplate's: " + RefusalText(appendRefusal));
		return {};
	}
	const std::string& line = *expanded;
	if (std::string why = oracle::CheckLine(tmpl, folder, leaf, index, line); !why.empty())
		return Failed("ExpandTemplate", why);
	if (line.size() > oracle::LineBound(tmpl, folder.size(), leaf.size()))
		return Failed("ExpandTemplate", "a line of " + std::to_string(line.size()) + " bytes is over the bound");
	if (ExpandTemplate(tmpl, folder, leaf, index) != expanded)
		return Failed("ExpandTemplate", "a second call gives another line");

	// The writer's way: the template read once, lines appended to a buffer.
	std::string appended = "kept";
	if (!TemplateExpander(tmpl, folder).AppendLine(appended, leaf, index) || appended != "kept" + line)
		return Failed("TemplateExpander", "AppendLine differs from ExpandTemplate");

	for (std::string_view value : {leaf, folder}) {
		const std::string escaped = EscapeForShell(value);
		if (std::string why = oracle::CheckEscaped(value, escaped); !why.empty())
			return Failed("EscapeForShell", why);
		std::string prefixed = "x";
		AppendEscapedForShell(prefixed, value);
		if (prefixed != "x" + escaped)
			return Failed("AppendEscapedForShell", "differs from EscapeForShell");
	}
	return {};
}

}	// namespace fuzzing
