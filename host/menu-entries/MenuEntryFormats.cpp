#include "MenuEntryFormats.h"

#include "MenuEntryQuoting.h"

namespace host {

const char kMenuEntryMarker[] =
	"# Written by kaltro --install-file-manager-entries;"
	" kaltro --remove-file-manager-entries removes it.";
const char kThunarActionId[] = "kaltro-file-manager-entry";

namespace {

constexpr char kLabel[] = "Kaltro...";
constexpr char kComment[] = "Turn the selected files into a shell script";
constexpr char kIcon[] = "text-x-script";

std::string ExecLine(std::string_view command)
{
	return "Exec=" + KeyFileEscaped(ExecQuoted(command) + " -- %F") + "\n";
}

}	// namespace

std::string ScriptMenuEntry(std::string_view command)
{
	return std::string("#!/bin/sh\n") + kMenuEntryMarker + "\n"
		+ "exec " + ShellQuoted(command) + " -- \"$@\"\n";
}

std::string NemoMenuEntry(std::string_view command)
{
	// Nemo puts each path in the quotes that Quote names.
	return std::string(kMenuEntryMarker) + "\n"
		+ "[Nemo Action]\n"
		+ "Name=" + kLabel + "\n"
		+ "Comment=" + kComment + "\n"
		+ ExecLine(command)
		+ "Icon-Name=" + kIcon + "\n"
		+ "Selection=notnone\n"
		+ "Extensions=any;\n"
		+ "Quote=double\n";
}

std::string DolphinMenuEntry(std::string_view command)
{
	return std::string(kMenuEntryMarker) + "\n"
		+ "[Desktop Entry]\n"
		+ "Type=Service\n"
		+ "Name=Kaltro\n"
		+ "MimeType=all/all;\n"
		+ "Actions=kaltro;\n"
		+ "X-KDE-ServiceTypes=KonqPopupMenu/Plugin\n"
		+ "\n"
		+ "[Desktop Action kaltro]\n"
		+ "Name=" + kLabel + "\n"
		+ "Icon=" + kIcon + "\n"
		+ ExecLine(command);
}

std::string PcmanfmQtMenuEntry(std::string_view command)
{
	return std::string(kMenuEntryMarker) + "\n"
		+ "[Desktop Entry]\n"
		+ "Type=Action\n"
		+ "Name=" + kLabel + "\n"
		+ "Tooltip=" + kComment + "\n"
		+ "Icon=" + kIcon + "\n"
		+ "Profiles=kaltro;\n"
		+ "\n"
		+ "[X-Action-Profile kaltro]\n"
		+ "MimeTypes=all/all;\n"
		+ "SelectionCount=>0\n"
		+ ExecLine(command);
}

std::string ThunarMenuEntry(std::string_view command)
{
	// Thunar hands the command to /bin/sh after putting each path, quoted,
	// in place of %F; a % of our own must be doubled.
	std::string line;
	for (char c : ShellQuoted(command) + " -- ") {
		if (c == '%')
			line += '%';
		line += c;
	}
	line += "%F";
	return std::string("<action>\n")
		+ "\t<icon>" + kIcon + "</icon>\n"
		+ "\t<name>" + kLabel + "</name>\n"
		+ "\t<submenu></submenu>\n"
		+ "\t<unique-id>" + kThunarActionId + "</unique-id>\n"
		+ "\t<command>" + XmlEscaped(line) + "</command>\n"
		+ "\t<description>" + kComment + "</description>\n"
		+ "\t<range></range>\n"
		+ "\t<patterns>*</patterns>\n"
		+ "\t<directories/>\n"
		+ "\t<audio-files/>\n"
		+ "\t<image-files/>\n"
		+ "\t<other-files/>\n"
		+ "\t<text-files/>\n"
		+ "\t<video-files/>\n"
		+ "</action>";
}

}	// namespace host
