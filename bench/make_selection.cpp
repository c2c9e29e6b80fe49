// Builds the folder that the writing benchmark selects from, and the list of
// the selected names in selection order (NUL-separated, so any byte but NUL
// and '/' may appear in a name).
//
//   make_selection ROOT COUNT
//
// ROOT/files   COUNT entries: regular files with awkward names, and about 1%
//              symbolic links (to files of the same folder, to files of
//              another folder, chained, and a few leading nowhere)
// ROOT/targets what the links to other folders lead to
// ROOT/chain   the middle links of chains
// ROOT/list    the COUNT names of ROOT/files, NUL-terminated each
//
// The names are the same for the same COUNT on every run.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Random {
	uint64_t state;
	uint64_t Next()
	{
		uint64_t z = (state += 0x9E3779B97F4A7C15ull);
		z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
		z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
		return z ^ (z >> 31);
	}
	uint32_t Below(uint32_t n) { return static_cast<uint32_t>(Next() % n); }
};

// Pieces that names are made of: plain words most of the time, and every
// character the shell would otherwise read as syntax.
const char* const kWords[] = {"IMG", "photo", "report", "notes", "backup", "draft", "final", "v2", "copy",
	"2024-05-01", "scan", "track", "invoice", "readme", "data"};
const char* const kOdd[] = {" ", "  ", "'", "\"", "$", "$HOME", "{a,b}", "{", "}", "*", "?", "[x]", "#", "~",
	"=", "%", "%F", "&", ";", "(", ")", "`", "\\", "|", "<", ">", "\t", "!", "é", "ü", "日本語", "Ωμέγα",
	"😀", "ß"};
const char* const kExtensions[] = {".jpg", ".txt", ".tar.gz", "", ".JPG", ".c", ".mp3"};

template<typename T, size_t N>
const char* Pick(Random& random, const T (&items)[N])
{
	return items[random.Below(N)];
}

std::string MakeName(Random& random, uint32_t index)
{
	std::string name;
	if (random.Below(500) == 0)
		name += "-";	// would read as an option
	int pieces = 1 + static_cast<int>(random.Below(3));
	for (int i = 0; i < pieces; i++) {
		name += Pick(random, kWords);
		if (random.Below(3) == 0)
			name += Pick(random, kOdd);
		else
			name += (random.Below(2) == 0) ? " " : "_";
	}
	// The index keeps every name unique.
	name += std::to_string(index);
	name += Pick(random, kExtensions);
	return name;
}

void Fail(const char* what, const std::string& path)
{
	std::fprintf(stderr, "make_selection: %s %s: %s\n", what, path.c_str(), std::strerror(errno));
	std::exit(1);
}

void MakeFolder(const std::string& path)
{
	if (mkdir(path.c_str(), 0755) != 0 && errno != EEXIST)
		Fail("cannot make", path);
}

void MakeFile(const std::string& path)
{
	int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
	if (fd < 0)
		Fail("cannot create", path);
	close(fd);
}

void MakeLink(const std::string& target, const std::string& path)
{
	if (symlink(target.c_str(), path.c_str()) != 0)
		Fail("cannot link", path);
}

}	// namespace

int main(int argc, char** argv)
{
	if (argc != 3) {
		std::fprintf(stderr, "usage: make_selection ROOT COUNT\n");
		return 2;
	}
	const std::string root = argv[1];
	const uint32_t count = static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10));
	const std::string files = root + "/files", targets = root + "/targets", chain = root + "/chain";
	MakeFolder(root);
	MakeFolder(files);
	MakeFolder(targets);
	MakeFolder(chain);

	Random random{count};
	std::vector<std::string> names;
	names.reserve(count);
	std::string list;
	size_t links = 0;
	for (uint32_t i = 0; i < count; i++) {
		std::string name = MakeName(random, i);
		const std::string path = files + "/" + name;
		// Every 100th entry is a link, once a few plain files exist to point at.
		if (i % 100 == 99) {
			links++;
			switch ((i / 100) % 10) {
			case 0: case 1: case 2: case 3:	// to a file of the same folder, relative
				MakeLink(names[random.Below(static_cast<uint32_t>(names.size()))], path);
				break;
			case 4: case 5: {				// to a file of another folder, absolute
				const std::string target = targets + "/target " + std::to_string(i) + " {x}.dat";
				MakeFile(target);
				MakeLink(target, path);
				break;
			}
			case 6: case 7: {				// a chain: here -> chain/ -> chain/ -> targets/
				const std::string target = targets + "/end-of-chain $" + std::to_string(i);
				const std::string middle = chain + "/middle " + std::to_string(i);
				const std::string first = chain + "/first " + std::to_string(i);
				MakeFile(target);
				MakeLink(target, middle);
				MakeLink("middle " + std::to_string(i), first);
				MakeLink("../chain/first " + std::to_string(i), path);
				break;
			}
			case 8:							// to the link made 100 entries before: a longer chain
				MakeLink(names[i - 100], path);
				break;
			default:						// leads nowhere
				MakeLink(targets + "/missing " + std::to_string(i), path);
				break;
			}
		} else {
			MakeFile(path);
		}
		list += name;
		list += '\0';
		names.push_back(std::move(name));
	}

	const std::string listPath = root + "/list";
	int fd = open(listPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
	if (fd < 0 || write(fd, list.data(), list.size()) != static_cast<ssize_t>(list.size()))
		Fail("cannot write", listPath);
	close(fd);
	std::printf("%u entries, %zu links, list of %zu bytes\n", count, links, list.size());
	return 0;
}
