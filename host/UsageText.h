// What --help prints, made as the program is compiled, the --template
// option's words from the placeholders' table: so the kaltro program prints
// it with libc alone, and the command library prints the same bytes.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "Placeholder.h"

namespace host::usage {

// Up to Capacity bytes, added to in a constant expression; one too many
// fails the compile.
template <size_t Capacity>
struct Text {
	char bytes[Capacity] = {};
	size_t size = 0;

	constexpr void Add(std::string_view text)
	{
		for (char c : text)
			bytes[size++] = c;
	}
};

constexpr size_t kCapacity = 8192;

// The --template option's words, wrapped to the help's column after the
// option's own line.
constexpr void AddTemplateOption(Text<kCapacity>* text)
{
	Text<kCapacity> words;
	words.Add("the command for each FILE, as typed into Output:");
	for (const PlaceholderRow& row : kPlaceholders) {
		const bool first = row.placeholder == kPlaceholders[0].placeholder;
		words.Add(first ? " %" : ", %");
		words.Add(std::string_view(&row.letter, 1));
		words.Add(first ? " is " : " ");
		words.Add(row.usage);
	}
	constexpr std::string_view kIndent = "                     ";
	constexpr size_t kWidth = 78;
	const std::string_view all(words.bytes, words.size);
	text->Add(kIndent);
	size_t line = kIndent.size();
	size_t at = 0;
	while (at < all.size()) {
		size_t end = all.find(' ', at);
		if (end == std::string_view::npos)
			end = all.size();
		const std::string_view word = all.substr(at, end - at);
		if (line > kIndent.size() && line + 1 + word.size() > kWidth) {
			text->Add("\n");
			text->Add(kIndent);
			line = kIndent.size();
		}
		if (line > kIndent.size()) {
			text->Add(" ");
			line++;
		}
		text->Add(word);
		line += word.size();
		at = end + 1;
	}
	text->Add("\n");
}

constexpr Text<kCapacity> Build()
{
	Text<kCapacity> text;
	text.Add(
		"Usage: kaltro [--folder DIR] [--from-file LIST] [--] [FILE]...\n"
		"       kaltro --template TEMPLATE --output SCRIPT [--run] [--folder DIR]\n"
		"              [--from-file LIST] [--] [FILE]...\n"
		"       kaltro --template TEMPLATE --output - [--folder DIR]\n"
		"              [--from-file LIST] [--] [FILE]...\n"
		"       kaltro --install-file-manager-entries | --remove-file-manager-entries\n"
		"       kaltro --help | --version\n"
		"\n"
		"Opens the Kaltro window on the selected FILEs, which turns them into a\n"
		"/bin/sh script, one line per FILE in the order given. With --template and\n"
		"--output it writes the script that the window would write, with no window\n"
		"and no display. The FILEs must lie in one folder (a link counts as lying\n"
		"where it is, not where it leads), and a started script runs there; the\n"
		"root folder itself cannot be selected.\n"
		"\n"
		"  --folder DIR       the folder the save panel starts in; by default the\n"
		"                     folder of the FILEs, or the current folder when there\n"
		"                     is none. It does not change where a script runs, nor\n"
		"                     allow FILEs from more than one folder. With --output,\n"
		"                     a relative SCRIPT is saved there, as a name typed in\n"
		"                     the save panel is; with --output - it is the folder\n"
		"                     that %P names\n"
		"  --from-file LIST   also select the paths listed in the file LIST, each ended\n"
		"                     by a NUL byte (as find -print0 writes them); '-' reads\n"
		"                     standard input; may be given more than once\n"
		"  --template TEMPLATE\n");
	AddTemplateOption(&text);
	text.Add(
		"  --output SCRIPT    save the script as SCRIPT, as the window saves it: whole\n"
		"                     or not at all, in place of what is there; %P is its\n"
		"                     folder. '-' writes it to standard output instead, with\n"
		"                     the current folder (or --folder) as %P\n"
		"  --run              then start /bin/sh on SCRIPT in the FILEs' folder, as\n"
		"                     \"Run script on save\" does, without waiting for it\n"
		"  --install-file-manager-entries\n"
		"                     offer \"Kaltro...\" on selected files and folders in GNOME\n"
		"                     Files, Nemo, Caja, Thunar, Dolphin and PCManFM-Qt, for\n"
		"                     the current user; other entries are left alone\n"
		"  --remove-file-manager-entries\n"
		"                     remove what --install-file-manager-entries wrote, and\n"
		"                     the folders that held it once they are empty\n"
		"  --help             show this help and exit\n"
		"  --version          show the version and exit\n"
		"  --                 end of options: every later argument is a FILE\n"
		"\n"
		"Relative paths are taken from the current folder, a relative SCRIPT from\n"
		"--folder when it is given. With no FILE at all, the window says that none\n"
		"is selected, while --output writes the script's first two lines alone, a\n"
		"script that does nothing, so that a pipeline that found no files runs\n"
		"nothing. --output prints nothing but the script for '-'. Problems are\n"
		"printed on standard error; when that is no terminal (a file manager\n"
		"started kaltro) and no script was asked for, they also appear in an\n"
		"alert. Exit status: 0 when the window has been closed or the script is\n"
		"written (and started), 1 on an error, 2 on a usage error.\n"
		"\n"
		"Examples:\n"
		"  kaltro --template 'mv %F photo-%N.jpg' --output rename.sh -- *.jpg\n"
		"  find . -maxdepth 1 -name '*.log' -print0 |\n"
		"      kaltro --template 'gzip -- %F' --output - --from-file - | sh\n");
	return text;
}

constexpr size_t kSize = Build().size;

}	// namespace host::usage

namespace host {

// NUL-ended.
inline constexpr std::array<char, usage::kSize + 1> kUsageText = [] {
	const usage::Text<usage::kCapacity> built = usage::Build();
	std::array<char, usage::kSize + 1> text = {};
	for (size_t i = 0; i < usage::kSize; i++)
		text[i] = built.bytes[i];
	return text;
}();

}	// namespace host
