#include "MenuEntryFormats.h"

#include "MenuEntryQuoting.h"
#include "PythonExtensionSource.h"

namespace host {

const char kMenuEntryMarker[] =
	"# Written by kaltro --install-file-manager-entries;"
	" kaltro --remove-file-manager-entries removes it.";
const char kPackageEntryMarker[] = "# Installed by the kaltro package.";

namespace {

constexpr char kLabel[] = "Kaltro...";
constexpr char kComment[] = "Turn the selected files into a shell script";
constexpr char kIcon[] = "text-x-script";

std::string ExecLine(std::string_view command)
{
	return "Exec=" + KeyFileEscaped(ExecQuoted(command) + " -- %F") + "\n";
}

}	// namespace

// The background menu runs the script with no arguments and the folder as
// a URI, its bytes %-escaped: awk (in every Debian) takes the escapes out.
// The "." keeps a final line break of the name from $(...).
constexpr char kFolderShown[] = R"sh(if [ $# -eq 0 ]; then
	uri=${NAUTILUS_SCRIPT_CURRENT_URI:-${CAJA_SCRIPT_CURRENT_URI:-}}
	case $uri in
	file:///*)
		folder=$(printf '%s\n' "${uri#file://}" | LC_ALL=C awk '
			BEGIN { for (i = 1; i < 256; i++) byte[sprintf("%02x", i)] = sprintf("%c", i) }
			{
				rest = $0; out = ""
				while ((at = index(rest, "%")) > 0) {
					code = tolower(substr(rest, at + 1, 2))
					if (code in byte) { out = out substr(rest, 1, at - 1) byte[code]; rest = substr(rest, at + 3) }
					else { out = out substr(rest, 1, at); rest = substr(rest, at + 1) }
				}
				printf "%s.", out rest
			}')
		set -- "${folder%.}"
		;;
	esac
fi
)sh";

std::string ScriptMenuEntry(std::string_view command)
{
	return std::string("#!/bin/sh\n") + kMenuEntryMarker + "\n"
		+ kFolderShown
		+ "exec " + ShellQuoted(command) + " -- \"$@\"\n";
}

std::string NemoMenuEntry(std::string_view marker, std::string_view command,
	std::string_view hiddenBy)
{
	// Nemo puts each path in the quotes that Quote names. A dependency
	// with "!" hides the action while that file exists.
	return std::string(marker) + "\n"
		+ "[Nemo Action]\n"
		+ "Name=" + kLabel + "\n"
		+ "Comment=" + kComment + "\n"
		+ ExecLine(command)
		+ "Icon-Name=" + kIcon + "\n"
		+ "Selection=notnone\n"
		+ "Extensions=any;\n"
		+ "Quote=double\n"
		+ "Dependencies=!" + KeyFileEscaped(hiddenBy) + ";\n";
}

std::string PythonMenuEntry(std::string_view marker, std::string_view command)
{
	// A Python string literal; the path is plain text, without controls.
	std::string literal = "'";
	for (char c : command) {
		if (c == '\\' || c == '\'')
			literal += '\\';
		literal += c;
	}
	literal += "'";
	std::string text = kPythonExtension;
	text.replace(text.find("@MARKER@"), 8, marker);
	text.replace(text.find("@KALTRO@"), 8, literal);
	return text;
}

std::string DolphinMenuEntry(std::string_view marker, std::string_view command)
{
	return std::string(marker) + "\n"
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

std::string PcmanfmQtMenuEntry(std::string_view marker, std::string_view command)
{
	return std::string(marker) + "\n"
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
