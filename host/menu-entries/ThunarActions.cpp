// The file is read with libxml2's SAX parser, which says where each element
// starts and ends; the text is then cut and joined at those byte offsets,
// so everything else in it (comments, layout, other actions) stays byte for
// byte.
#include "ThunarActions.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/SAX2.h>

#include <cstring>
#include <vector>

#include "MenuEntryFormats.h"

namespace host {

namespace {

struct Span {
	size_t begin;
	size_t end;
};

// Where the parts that matter are, as byte offsets into the file.
struct Layout {
	bool parsed = false;
	std::string whyNot;
	std::string rootName;
	Span root{0, 0};
	bool rootEmpty = false;			// <actions/>
	size_t rootClose = 0;			// where "</actions>" starts
	std::vector<Span> ours;			// our <action> elements, as written
};

// What the SAX callbacks share while one file is read.
struct Reading {
	xmlParserCtxtPtr context = nullptr;
	std::string_view file;
	Layout* layout = nullptr;
	int depth = 0;
	size_t tagStart = 0;			// of the <action> being read
	bool inUniqueId = false;
	std::string uniqueId;
	bool lost = false;				// an offset could not be placed
};

bool IsName(const xmlChar* name, const char* expected)
{
	return std::strcmp(reinterpret_cast<const char*>(name), expected) == 0;
}

// Markup that an entity holds is read while the parser stands just after
// the ";" of its reference, where no tag ends or stands: it has no place in
// the file.
bool FromEntity(Reading* reading)
{
	long consumed = xmlByteConsumed(reading->context);
	return consumed > 0 && static_cast<size_t>(consumed) <= reading->file.size()
		&& reading->file[static_cast<size_t>(consumed) - 1] == ';';
}

// The offset just after what the parser has read, in the file's own bytes.
size_t Offset(Reading* reading)
{
	long consumed = xmlByteConsumed(reading->context);
	if (reading->context->inputNr != 1 || consumed <= 0
		|| static_cast<size_t>(consumed) > reading->file.size()) {
		reading->lost = true;
		return 0;
	}
	return static_cast<size_t>(consumed);
}

// A tag holds no "<" of its own (attribute values may not), so the last
// one before where the parser stands inside or just after it is its start.
size_t TagStart(Reading* reading, size_t inside)
{
	size_t at = reading->file.rfind('<', inside == 0 ? 0 : inside - 1);
	if (at == std::string_view::npos) {
		reading->lost = true;
		return 0;
	}
	return at;
}

void StartElement(void* data, const xmlChar* name, const xmlChar* /*prefix*/, const xmlChar* /*uri*/,
	int /*namespaces*/, const xmlChar** /*namespaceList*/, int /*attributes*/, int /*defaulted*/,
	const xmlChar** /*attributeList*/)
{
	auto* reading = static_cast<Reading*>(data);
	reading->depth++;
	if (FromEntity(reading)) {
		// Only an action of ours that an entity holds could not be taken out.
		if (reading->depth == 2 && IsName(name, "action"))
			reading->uniqueId.clear();
		else if (reading->depth == 3 && IsName(name, "unique-id"))
			reading->inUniqueId = true;
		return;
	}
	if (reading->depth == 1) {
		reading->layout->rootName = reinterpret_cast<const char*>(name);
		reading->layout->root.begin = TagStart(reading, Offset(reading));
	} else if (reading->depth == 2 && IsName(name, "action")) {
		reading->tagStart = TagStart(reading, Offset(reading));
		reading->uniqueId.clear();
	} else if (reading->depth == 3 && IsName(name, "unique-id")) {
		reading->inUniqueId = true;
	}
}

void EndElement(void* data, const xmlChar* name, const xmlChar* /*prefix*/, const xmlChar* /*uri*/)
{
	auto* reading = static_cast<Reading*>(data);
	Layout* layout = reading->layout;
	if (FromEntity(reading)) {
		if (reading->depth == 3)
			reading->inUniqueId = false;
		else if (reading->depth == 2 && IsName(name, "action") && reading->uniqueId == kThunarActionId)
			reading->lost = true;
		reading->depth--;
		return;
	}
	// The parser stands just after the end tag, or after "/>".
	size_t end = Offset(reading);
	if (reading->depth == 3 && reading->inUniqueId) {
		reading->inUniqueId = false;
	} else if (reading->depth == 2 && IsName(name, "action") && reading->uniqueId == kThunarActionId) {
		layout->ours.push_back({reading->tagStart, end});
	} else if (reading->depth == 1) {
		layout->root.end = end;
		layout->rootEmpty = end >= 2 && reading->file.substr(end - 2, 2) == "/>";
		layout->rootClose = layout->rootEmpty ? end : TagStart(reading, end);
	}
	reading->depth--;
}

void Characters(void* data, const xmlChar* text, int length)
{
	auto* reading = static_cast<Reading*>(data);
	if (reading->inUniqueId)
		reading->uniqueId.append(reinterpret_cast<const char*>(text), static_cast<size_t>(length));
}

void RecordError(void* data, xmlErrorPtr error)
{
	auto* reading = static_cast<Reading*>(data);
	if (error == nullptr || error->level < XML_ERR_ERROR || !reading->layout->whyNot.empty())
		return;
	std::string message = error->message != nullptr ? error->message : "unknown error";
	while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
		message.pop_back();
	reading->layout->whyNot = "not well-formed XML at line " + std::to_string(error->line) + ": " + message;
}

// libxml2's own handlers for the entities, which want the parser context.
xmlParserCtxtPtr Context(void* data)
{
	return static_cast<Reading*>(data)->context;
}

void StartDocument(void* data)
{
	xmlSAX2StartDocument(Context(data));
}

void InternalSubset(void* data, const xmlChar* name, const xmlChar* publicId, const xmlChar* systemId)
{
	xmlSAX2InternalSubset(Context(data), name, publicId, systemId);
}

void EntityDeclaration(void* data, const xmlChar* name, int type, const xmlChar* publicId,
	const xmlChar* systemId, xmlChar* content)
{
	xmlSAX2EntityDecl(Context(data), name, type, publicId, systemId, content);
}

xmlEntityPtr GetEntity(void* data, const xmlChar* name)
{
	return xmlSAX2GetEntity(Context(data), name);
}

xmlEntityPtr GetParameterEntity(void* data, const xmlChar* name)
{
	return xmlSAX2GetParameterEntity(Context(data), name);
}

// Each offset the parser gave must be where the text says it is.
bool LooksRight(std::string_view file, const Layout& layout)
{
	auto startsTag = [&](size_t at, std::string_view name) {
		std::string_view rest = file.substr(at);
		return rest.size() > name.size() + 1 && rest[0] == '<' && rest.substr(1, name.size()) == name
			&& std::strchr(" \t\r\n/>", rest[name.size() + 1]) != nullptr;
	};
	if (layout.root.end == 0 || !startsTag(layout.root.begin, layout.rootName)
		|| file[layout.root.end - 1] != '>')
		return false;
	if (!layout.rootEmpty && file.substr(layout.rootClose, layout.rootName.size() + 2) != "</" + layout.rootName)
		return false;
	for (const Span& span : layout.ours) {
		if (!startsTag(span.begin, "action") || span.end <= span.begin || file[span.end - 1] != '>')
			return false;
	}
	return true;
}

Layout Read(std::string_view file)
{
	Layout layout;
	xmlInitParser();
	xmlSAXHandler handler;
	std::memset(&handler, 0, sizeof handler);
	handler.initialized = XML_SAX2_MAGIC;
	handler.startElementNs = StartElement;
	handler.endElementNs = EndElement;
	handler.characters = Characters;
	handler.cdataBlock = Characters;
	handler.serror = RecordError;
	// The declarations of the file's own entities, kept in a document that
	// holds nothing else; references are left as they are written. Nothing
	// from outside the file is read: no external subset, no external entity.
	handler.startDocument = StartDocument;
	handler.internalSubset = InternalSubset;
	handler.entityDecl = EntityDeclaration;
	handler.getEntity = GetEntity;
	handler.getParameterEntity = GetParameterEntity;

	Reading reading;
	reading.file = file;
	reading.layout = &layout;
	reading.context = xmlCreateMemoryParserCtxt(file.data(), static_cast<int>(file.size()));
	if (reading.context == nullptr) {
		layout.whyNot = "cannot be read as XML";
		return layout;
	}
	xmlSAXHandlerPtr own = reading.context->sax;
	reading.context->sax = &handler;
	reading.context->userData = &reading;
	// Nothing from outside the file: no network, no external entities.
	xmlCtxtUseOptions(reading.context, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
	xmlParseDocument(reading.context);
	bool wellFormed = reading.context->wellFormed != 0;
	// Offsets in a file of another encoding are those of its conversion.
	bool utf8 = reading.context->input != nullptr && reading.context->input->buf != nullptr
		&& reading.context->input->buf->encoder == nullptr;
	reading.context->sax = own;
	reading.context->userData = reading.context;
	xmlFreeDoc(reading.context->myDoc);
	reading.context->myDoc = nullptr;
	xmlFreeParserCtxt(reading.context);

	if (!wellFormed) {
		if (layout.whyNot.empty())
			layout.whyNot = "not well-formed XML";
		return layout;
	}
	layout.whyNot.clear();
	if (!utf8)
		layout.whyNot = "not in UTF-8";
	else if (reading.lost || !LooksRight(file, layout))
		layout.whyNot = "cannot tell where its elements are";
	else if (layout.rootName != "actions")
		layout.whyNot = "no <actions> element";
	layout.parsed = layout.whyNot.empty();
	return layout;
}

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

// An element of ours with its indentation and line break, so that taking
// it out leaves no blank line behind.
Span WholeLines(std::string_view file, Span span)
{
	size_t end = span.end < file.size() && file[span.end] == '\n' ? span.end + 1 : span.end;
	return {IndentStart(file, span.begin), end};
}

// The file without the spans (in order, apart), with text put in place of
// the first one.
std::string Replaced(std::string_view file, const std::vector<Span>& spans, std::string_view text)
{
	std::string result;
	size_t from = 0;
	for (size_t index = 0; index < spans.size(); index++) {
		Span span = WholeLines(file, spans[index]);
		result += file.substr(from, span.begin - from);
		if (index == 0)
			result += text;
		from = span.end;
	}
	return result + std::string(file.substr(from));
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
	Layout layout = Read(file);
	if (!layout.parsed) {
		*whyNot = layout.whyNot;
		return false;
	}
	if (!layout.ours.empty()) {
		*result = Replaced(file, layout.ours, block);
	} else if (layout.rootEmpty) {
		// <actions/> opens and closes at once: it becomes <actions>...</actions>.
		std::string_view open = file.substr(layout.root.begin, layout.root.end - 2 - layout.root.begin);
		while (!open.empty() && std::strchr(" \t\r\n", open.back()) != nullptr)
			open.remove_suffix(1);
		*result = std::string(file.substr(0, layout.root.begin)) + std::string(open) + ">\n" + block
			+ "</actions>" + std::string(file.substr(layout.root.end));
	} else {
		size_t at = IndentStart(file, layout.rootClose);
		*result = std::string(file.substr(0, at)) + (StartsLine(file, at) ? "" : "\n") + block
			+ std::string(file.substr(at));
	}
	return true;
}

bool WithoutThunarAction(std::string_view file, std::string* result, std::string* whyNot)
{
	if (IsBlank(file)) {
		*result = std::string(file);
		return true;
	}
	Layout layout = Read(file);
	if (!layout.parsed) {
		*whyNot = layout.whyNot;
		return false;
	}
	*result = Replaced(file, layout.ours, "");
	return true;
}

std::string EmptyThunarActions()
{
	return kHeader + std::string("<actions>\n</actions>\n");
}

}	// namespace host

extern "C" __attribute__((visibility("default"))) const host::ThunarActionsEditor* kaltro_thunar_actions()
{
	static const host::ThunarActionsEditor editor = {host::WithThunarAction, host::WithoutThunarAction,
		host::EmptyThunarActions};
	return &editor;
}
