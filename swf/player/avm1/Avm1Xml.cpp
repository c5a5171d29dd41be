// The XML and XMLNode classes: a tree of element and text nodes that scripts build, parse from
// text and write back. Loading is offline: a requested document never arrives, so the script
// hears onLoad(false) as it would for a missing file.
#include "Avm1Builtins.h"
#include "Avm1Machine.h"

#include <algorithm>
#include <optional>

namespace {

// A document is stored as kElementNode too; it differs from an element by having no `value` and by
// its `idMap`. A type other than kElementNode is written out as text.
constexpr uint8_t kElementNode = 1, kTextNode = 3;

// Parse results a document reports in `status`.
enum TXmlStatus : int {
  // Scripts read these numbers unchanged through `status`, so the values are part of what a movie
  // sees and cannot be renumbered.
  kXmlOk = 0, kCdataNotTerminated = -2, kDeclarationNotTerminated = -3, kDoctypeNotTerminated = -4,
  kCommentNotTerminated = -5, kElementMalformed = -6, kAttributeNotTerminated = -8, kStartNotMatched = -9,
  kEndNotMatched = -10,
};

// The native side of one node, owned by its script object through `host`. The tree links are plain
// pointers between script objects: a child's `parent` and the parent's `children` must change
// together, which InsertChild and Detach see to.
struct TXmlNode final : TAvmHostData {
  uint8_t type = kElementNode;
  std::optional<std::string> value;  // an element's name or a text's content; none for a document
  TAvmObject* attributes = nullptr;
  TAvmObject* parent = nullptr;
  std::vector<TAvmObject*> children;
  // Null until a script first reads `childNodes`.
  TAvmObject* childNodes = nullptr;  // the array `childNodes` hands out, kept in step with `children`
  // A document's own fields.
  TAvmObject* idMap = nullptr;
  int status = kXmlOk;
  std::optional<std::string> xmlDecl, docTypeDecl;

  // Reports the objects this node refers to. The pointers in the first loop may be null, so
  // `visit` must accept null, and an object pointer added to the struct has to be added here as
  // well.
  void ForEachObject(const std::function<void(TAvmObject*)>& visit) const override {
    for (TAvmObject* o : {attributes, parent, childNodes, idMap}) visit(o);
    for (TAvmObject* child : children) visit(child);
  }
};

TAvmValue Arg(std::span<const TAvmValue> args, size_t i) { return i < args.size() ? args[i] : TAvmValue(); }

// Null for a null object, one without host data, or one whose host data is of another kind. Code
// that follows tree links dereferences the result unchecked, so nothing but node objects may be
// put into the tree.
TXmlNode* NodeOf(TAvmObject* object) { return object ? dynamic_cast<TXmlNode*>(object->host.get()) : nullptr; }
// Looks at `object` without testing the value's type, so it relies on that pointer being null in
// values that hold no object.
TXmlNode* NodeOf(const TAvmValue& v) { return NodeOf(v.object); }
// A missing string becomes null, while an empty one stays "".
TAvmValue Text(const std::optional<std::string>& s) { return s ? TAvmValue(*s) : TAvmValue::Null(); }

// Gives the object fresh node data, dropping whatever host it had. The attributes object is made
// without a prototype so that inherited names do not turn up as attributes. The reference returned
// is good until the host is replaced again.
TXmlNode& Attach(TAvm1& m, TAvmObject* object, uint8_t type, std::optional<std::string> value) {
  auto node = std::make_unique<TXmlNode>();
  node->type = type;
  node->value = std::move(value);
  node->attributes = m.NewObject(nullptr);
  object->host = std::move(node);
  return *NodeOf(object);
}

// The new node has no parent; it joins a tree when InsertChild places it.
TAvmObject* NewNode(TAvm1& m, uint8_t type, std::optional<std::string> value) {
  TAvmObject* object = m.NewObject(m.xmlNodeProto);
  Attach(m, object, type, std::move(value));
  return object;
}

// None for a text node, and none for a document, whose `value` is empty.
std::optional<std::string> NameOf(const TXmlNode& n) { return n.type == kElementNode ? n.value : std::nullopt; }

// --- the tree ----------------------------------------------------------------------------------------

void ChildrenChanged(TXmlNode& n) {
  // Has to follow each change to `children`. Before a script has asked for the array there is
  // nothing to refresh; afterwards the same array object is refilled, so a script that kept it
  // sees the new children.
  if (!n.childNodes) return;
  n.childNodes->AssignElements(std::vector<TAvmValue>(n.children.begin(), n.children.end()));
}

// Takes the node out of its parent's list and clears its link upwards; its own children stay with
// it. A node without a parent is left as it is.
void Detach(TAvmObject* child) {
  TXmlNode& c = *NodeOf(child);
  if (!c.parent) return;
  TXmlNode& p = *NodeOf(c.parent);
  std::erase(p.children, child);
  ChildrenChanged(p);
  c.parent = nullptr;
}

// Puts `child` at `position` among the children of `parent`, taking it from its old place; a node
// never goes below itself.
void InsertChild(TAvmObject* parent, size_t position, TAvmObject* child) {
  // Climbs from `parent` to the root. Meeting `child` on the way means it would end up below
  // itself, so the call does nothing; such a loop would keep Write and the walks up through
  // `parent` from ending.
  for (TAvmObject* a = parent; a; a = NodeOf(a)->parent)
    if (a == child) return;
  // Must come before the insertion, or the node would stand in two lists. The callers pass no node
  // that is already under `parent`, so a position they counted beforehand still holds after this.
  Detach(child);
  TXmlNode& p = *NodeOf(parent);
  // A position past the end means the end: 5 in a list of 2 becomes 2.
  position = std::min(position, p.children.size());
  p.children.insert(p.children.begin() + std::ptrdiff_t(position), child);
  NodeOf(child)->parent = parent;
  ChildrenChanged(p);
}

// `step` is -1 for the previous node and 1 for the next. The index is signed so that the first
// child's previous one, 0 - 1 = -1, fails the range test instead of wrapping to a huge number.
TAvmValue Sibling(TAvmObject* node, int step) {
  TXmlNode& n = *NodeOf(node);
  if (!n.parent) return TAvmValue::Null();
  auto& siblings = NodeOf(n.parent)->children;
  auto it = std::find(siblings.begin(), siblings.end(), node);
  std::ptrdiff_t i = (it - siblings.begin()) + step;
  return i >= 0 && i < std::ptrdiff_t(siblings.size()) ? TAvmValue(siblings[size_t(i)]) : TAvmValue::Null();
}

// The copy has no parent. It is built as a plain XMLNode even when the source is a document: the
// declarations, status and `idMap` are not copied, so DocumentOf rejects it.
TAvmObject* Duplicate(TAvm1& m, TAvmObject* source, bool deep) {
  TXmlNode& s = *NodeOf(source);
  TAvmObject* copy = NewNode(m, s.type, s.value);
  TXmlNode& c = *NodeOf(copy);
  // Deleted properties can still sit in the list and are passed over; the others keep their flags
  // and their order.
  for (auto& p : s.attributes->properties)
    if (!p.deleted) c.attributes->SetOwn(p.name, p.value, p.flags);
  // Each child is copied with its whole subtree before it is appended, so the recursion goes as
  // deep as the tree.
  if (deep)
    for (TAvmObject* child : s.children) InsertChild(copy, c.children.size(), Duplicate(m, child, true));
  return copy;
}

// Attributes in the order a for-in loop gives them, which for parsed ones is the written order.
std::vector<std::pair<std::string, TAvmValue>> Attributes(TAvm1& m, TXmlNode& n) {
  // The list is a copy, so a loop over it is not disturbed if the attributes object changes
  // meanwhile. Values keep the type a script gave them; callers turn them into text themselves.
  std::vector<std::pair<std::string, TAvmValue>> out;
  for (const std::string& name : m.EnumerableNames(n.attributes)) out.emplace_back(name, m.Get(n.attributes, name));
  return out;
}

// --- text ----------------------------------------------------------------------------------------------

// The text an entity between '&' and ';' stands for; none for an entity the reader does not know.
std::optional<std::string> Entity(std::string_view name, int version) {
  // Matched exactly, so an upper-case spelling of these names is unknown.
  static constexpr std::pair<std::string_view, char> kNamed[] = {
      {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
  for (auto& [entity, c] : kNamed)
    if (name == entity) return std::string(1, c);
  if (name.size() < 2 || name[0] != '#') return std::nullopt;
  // Only a lower-case 'x' marks hex. In "#X41" the 'X' is taken for a decimal digit and rejected,
  // so that entity stays as written.
  bool hex = name[1] == 'x';
  std::string_view digits = name.substr(hex ? 2 : 1);
  // Eight digits are the most that surely fit in 32 bits: eight hex digits reach 0xFFFFFFFF, so
  // `code` cannot overflow below. Leading zeros count towards the eight.
  if (digits.empty() || digits.size() > 8) return std::nullopt;
  uint32_t code = 0;
  for (char d : digits) {
    int v = d >= '0' && d <= '9' ? d - '0' : hex && d >= 'a' && d <= 'f' ? d - 'a' + 10 : hex && d >= 'A' && d <= 'F' ? d - 'A' + 10 : -1;
    if (v < 0) return std::nullopt;
    // For "#x41" this gives 4, then 4 * 16 + 1 = 65, the letter 'A'.
    code = code * (hex ? 16 : 10) + uint32_t(v);
  }
  // Zero and anything beyond the last Unicode code point are refused. Before version 6 a character
  // is a single byte here, so codes above 0xFF are refused too.
  if (code == 0 || code > 0x10FFFF || (version < 6 && code > 0xFF)) return std::nullopt;
  std::string out;
  if (version < 6) out += char(code);
  else AppendUtf8(out, code);
  return out;
}

// Entities are replaced where known; an '&' that starts no known entity stays as written.
std::string Unescape(std::string_view text, int version) {
  // A single pass: replacement text is not scanned again, so "&amp;lt;" comes out as "&lt;".
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // The next ';' may belong to a later entity. In "&foo &lt;" the first '&' yields the unknown
    // name "foo &lt", so just that '&' is copied, and the scan goes on and still finds the second
    // entity.
    size_t semicolon = text[i] == '&' ? text.find(';', i) : std::string_view::npos;
    auto entity = semicolon == std::string_view::npos ? std::nullopt : Entity(text.substr(i + 1, semicolon - i - 1), version);
    if (!entity) {
      out += text[i];
      continue;
    }
    out += *entity;
    // The loop's own increment then steps past the ';'.
    i = semicolon;
  }
  return out;
}

// Serves both text and attribute values. Both kinds of quote are replaced, so a value cannot end
// the double quotes Write puts around it. Working from the source characters keeps an added '&'
// from being escaped again.
std::string Escape(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
  }
  return out;
}

// Appends the node and its subtree to `out`, recursing once per level.
void Write(TAvm1& m, TAvmObject* node, std::string& out) {
  TXmlNode& n = *NodeOf(node);
  if (n.type != kElementNode) {
    if (n.value) out += Escape(*n.value);
    return;
  }
  // An element without a name is a document: its children are written one after another with no
  // tag around them. NodeToString adds the declarations.
  if (!n.value) {
    for (TAvmObject* child : n.children) Write(m, child, out);
    return;
  }
  out += '<' + *n.value;
  for (auto& [name, value] : Attributes(m, n)) out += ' ' + name + "=\"" + Escape(m.ToString(value)) + '"';
  // An element without children is written as one self-closing tag, so a pair of start and end
  // tags with nothing between them does not come back as it was read.
  if (n.children.empty()) {
    out += " />";
    return;
  }
  out += '>';
  for (TAvmObject* child : n.children) Write(m, child, out);
  out += "</" + *n.value + '>';
}

// --- the reader ----------------------------------------------------------------------------------------

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Reads the text once from left to right. `pos_` is the shared cursor, and nodes go into the tree
// as they are completed, under the element on top of `open_`. On a failure, what was read before
// it stays in the document.
class TXmlReader {
public:
  // The document needs its `idMap` already, since start tags with an id write to it.
  TXmlReader(TAvm1& m, TAvmObject* document, std::string_view text, bool ignoreWhite)
      : m_(m), document_(*NodeOf(document)), text_(text), ignoreWhite_(ignoreWhite), open_{document} {}

  // Each turn handles one run of text or one piece of markup, and the first failure ends the
  // reading. At the end of the text, anything still open besides the document means a start tag
  // had no end tag.
  int Read() {
    while (pos_ < text_.size()) {
      int status = text_[pos_] == '<' ? ReadMarkup() : ReadText();
      if (status != kXmlOk) return status;
    }
    return open_.size() > 1 ? kStartNotMatched : kXmlOk;
  }

private:
  // Near the end of the text the piece compared is shorter than `s` and simply differs. `pos_` may
  // equal the text's size but not exceed it, or substr would throw.
  bool At(std::string_view s) const { return text_.substr(pos_, s.size()) == s; }

  // With ignoreWhite a run made up of blanks is dropped, but one with any other character is kept
  // whole, outer blanks included. ReadText resolves entities first, so a blank written as "&#32;"
  // counts as a blank here.
  void AddText(std::string text) {
    if (text.empty() || (ignoreWhite_ && std::all_of(text.begin(), text.end(), IsBlank))) return;
    TAvmObject* parent = open_.back();
    InsertChild(parent, NodeOf(parent)->children.size(), NewNode(m_, kTextNode, std::move(text)));
  }

  int ReadText() {
    // With no further '<' the search gives npos, which the minimum turns into the end of the text.
    size_t end = std::min(text_.find('<', pos_), text_.size());
    AddText(Unescape(text_.substr(pos_, end - pos_), m_.Version()));
    pos_ = end;
    return kXmlOk;
  }

  // The markup from here to `close`, or the given failure when it never closes.
  std::optional<std::string_view> Until(std::string_view close) {
    // The search starts at the opening characters themselves, so opening and closing marks may
    // share characters: a '-' of a comment's opening can already count towards its "-->". On
    // failure `pos_` stays where it was.
    size_t end = text_.find(close, pos_);
    if (end == std::string_view::npos) return std::nullopt;
    std::string_view whole = text_.substr(pos_, end + close.size() - pos_);
    pos_ = end + close.size();
    return whole;
  }

  int ReadMarkup() {
    if (At("<?")) {
      auto declaration = Until("?>");
      if (!declaration) return kDeclarationNotTerminated;
      document_.xmlDecl = std::string(*declaration);
      return kXmlOk;
    }
    // This test and the CDATA one must precede the plain "<!" test, which would match both and
    // take them for a document type.
    if (At("<!--")) return Until("-->") ? kXmlOk : kCommentNotTerminated;
    if (At("<![CDATA[")) {
      auto section = Until("]]>");
      if (!section) return kCdataNotTerminated;
      // Cuts the 9 opening and 3 closing characters: a section holding "a&b" is 15 long, and 15 -
      // 12 = 3 characters from position 9 remain. The content is taken literally, without
      // Unescape.
      AddText(std::string(section->substr(9, section->size() - 12)));
      return kXmlOk;
    }
    if (At("<!")) {
      auto doctype = Until(">");
      if (!doctype) return kDoctypeNotTerminated;
      document_.docTypeDecl = std::string(*doctype);
      return kXmlOk;
    }
    if (At("</")) return ReadEndTag();
    return ReadStartTag();
  }

  int ReadEndTag() {
    auto tag = Until(">");
    if (!tag) return kElementMalformed;
    // Drops the two characters before the name and the closing one; blanks after the name are
    // trimmed next.
    std::string_view name = tag->substr(2, tag->size() - 3);
    while (!name.empty() && IsBlank(name.back())) name.remove_suffix(1);
    // The tag must name the innermost open element exactly. With fewer than two entries just the
    // document is open, and it must not be popped.
    if (open_.size() < 2 || NodeOf(open_.back())->value != name) return kEndNotMatched;
    open_.pop_back();
    return kXmlOk;
  }

  // May return an empty view when a stop character comes at once; the callers treat that as
  // malformed.
  std::string_view Name() {
    size_t start = pos_;
    while (pos_ < text_.size() && !IsBlank(text_[pos_]) && text_[pos_] != '/' && text_[pos_] != '>' && text_[pos_] != '=')
      ++pos_;
    return text_.substr(start, pos_ - start);
  }

  void SkipBlanks() {
    while (pos_ < text_.size() && IsBlank(text_[pos_])) ++pos_;
  }

  int ReadStartTag() {
    ++pos_;
    std::string_view name = Name();
    if (name.empty()) return kElementMalformed;
    // The element stays outside the tree until its whole tag has been read, so a malformed tag
    // leaves no half-built node behind.
    TAvmObject* element = NewNode(m_, kElementNode, std::string(name));
    std::vector<std::pair<std::string, std::string>> attributes;
    for (;;) {
      SkipBlanks();
      if (pos_ >= text_.size()) return kElementMalformed;
      // A '/' that is not followed by '>' passes this test, then gives an empty key below and
      // fails as malformed.
      if (At("/>") || At(">")) break;
      std::string_view key = Name();
      SkipBlanks();
      // An attribute needs an '=' and a quoted value; a bare name is malformed.
      if (key.empty() || !At("=")) return kElementMalformed;
      ++pos_;
      SkipBlanks();
      if (pos_ >= text_.size() || (text_[pos_] != '"' && text_[pos_] != '\'')) return kElementMalformed;
      // Looks for the same kind of quote that opened the value, so the other kind may appear
      // inside it.
      size_t end = text_.find(text_[pos_], pos_ + 1);
      if (end == std::string_view::npos) return kAttributeNotTerminated;
      // For the value "x7" with `pos_` on the opening quote at 10, `end` is 13 and 13 - 10 - 1 = 2
      // characters are taken from 11.
      attributes.emplace_back(key, Unescape(text_.substr(pos_ + 1, end - pos_ - 1), m_.Version()));
      pos_ = end + 1;
    }
    // Newest first in a for-in loop: added backwards, they enumerate in the written order.
    TXmlNode& e = *NodeOf(element);
    // The same walk enters the element under its id in the document's map. The name must be
    // exactly "id", and the key is the value with its entities resolved.
    for (auto it = attributes.rbegin(); it != attributes.rend(); ++it) {
      e.attributes->SetOwn(it->first, it->second);
      if (it->first == "id") document_.idMap->SetOwn(it->second, element);
    }
    TAvmObject* parent = open_.back();
    InsertChild(parent, NodeOf(parent)->children.size(), element);
    // The loop above ended on one of two marks, so the other branch is a lone '>'. A self-closed
    // element is not pushed, as no end tag will follow to pop it.
    if (At("/>")) {
      pos_ += 2;
    } else {
      ++pos_;
      open_.push_back(element);
    }
    return kXmlOk;
  }

  TAvm1& m_;
  TXmlNode& document_;
  // A view of the caller's string, which has to outlive the reader.
  std::string_view text_;
  bool ignoreWhite_;
  // The document lies at the bottom and stays there, so back() is valid throughout.
  std::vector<TAvmObject*> open_;
  size_t pos_ = 0;
};

// Replaces the document's children with the nodes read from `text`.
void Parse(TAvm1& m, TAvmObject* document, const std::string& text) {
  // Old children are detached rather than just forgotten, so a node a script still holds no longer
  // points to this document as its parent.
  TXmlNode& d = *NodeOf(document);
  while (!d.children.empty()) Detach(d.children.back());
  // Read once, before the text, so a script has to set it before parsing. A document without its
  // own value gets the prototype's false.
  bool ignoreWhite = m.ToBoolean(m.Get(document, "ignoreWhite"));
  d.status = TXmlReader(m, document, text, ignoreWhite).Read();
}

// --- XMLNode -------------------------------------------------------------------------------------------

TAvmValue NodeConstruct(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) {
  // With fewer than two arguments no node data is attached, and the accessors then give undefined.
  // The type is cut to eight bits, so 257 becomes 1.
  if (self.IsObject() && args.size() >= 2) Attach(m, self.object, uint8_t(ToInt32(m.ToNumber(args[0]))), m.ToString(args[1]));
  return TAvmValue();
}

// Making the reader a template argument turns each one into a plain native function of its own.
// The check here lets the readers below assume that they are given a node.
template <TAvmValue (*Read)(TAvm1&, TAvmObject*, TXmlNode&)>
TAvmValue Getter(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue>) {
  TXmlNode* n = NodeOf(self);
  return n ? Read(m, self.object, *n) : TAvmValue();
}

TAvmValue NodeType(TAvm1&, TAvmObject*, TXmlNode& n) { return double(n.type); }
TAvmValue NodeName(TAvm1&, TAvmObject*, TXmlNode& n) { return Text(NameOf(n)); }
// Elements keep their name in `value`, so it must not be shown as a node value.
TAvmValue NodeValue(TAvm1&, TAvmObject*, TXmlNode& n) { return n.type == kElementNode ? TAvmValue::Null() : Text(n.value); }
TAvmValue Parent(TAvm1&, TAvmObject*, TXmlNode& n) { return TAvmValue(n.parent); }
TAvmValue FirstChild(TAvm1&, TAvmObject*, TXmlNode& n) { return n.children.empty() ? TAvmValue::Null() : TAvmValue(n.children.front()); }
TAvmValue LastChild(TAvm1&, TAvmObject*, TXmlNode& n) { return n.children.empty() ? TAvmValue::Null() : TAvmValue(n.children.back()); }
TAvmValue Previous(TAvm1&, TAvmObject* o, TXmlNode&) { return Sibling(o, -1); }
TAvmValue Next(TAvm1&, TAvmObject* o, TXmlNode&) { return Sibling(o, 1); }
TAvmValue AttributesOf(TAvm1&, TAvmObject*, TXmlNode& n) { return TAvmValue(n.attributes); }

TAvmValue ChildNodes(TAvm1& m, TAvmObject*, TXmlNode& n) {
  if (!n.childNodes) {
    // Must be set before ChildrenChanged, which returns at once while the array is null. What a
    // script does to the array does not reach `children`.
    n.childNodes = m.NewArray();
    ChildrenChanged(n);
  }
  return TAvmValue(n.childNodes);
}

// "a:b" is prefix "a" and local name "b"; a name without a prefix has the prefix "".
std::optional<std::pair<std::string, std::string>> SplitName(const TXmlNode& n) {
  auto name = NameOf(n);
  if (!name) return std::nullopt;
  size_t colon = name->find(':');
  // A name ending in its first colon is not split: "a:" has the prefix "" and the local name "a:".
  if (colon == std::string::npos || colon + 1 == name->size()) return std::pair{std::string(), *name};
  return std::pair{name->substr(0, colon), name->substr(colon + 1)};
}

TAvmValue Prefix(TAvm1&, TAvmObject*, TXmlNode& n) {
  auto split = SplitName(n);
  return split ? TAvmValue(split->first) : TAvmValue::Null();
}

TAvmValue LocalName(TAvm1&, TAvmObject*, TXmlNode& n) {
  auto split = SplitName(n);
  return split ? TAvmValue(split->second) : TAvmValue::Null();
}

// The value of the nearest "xmlns:prefix" attribute on the node or above it; the empty prefix
// takes any "xmlns…" attribute.
TAvmValue NamespaceFor(TAvm1& m, TAvmObject* node, const std::string& prefix) {
  // Starts at the node itself and climbs to the root. For the prefix "x" the attribute "xmlns:x"
  // matches, since its text from position 5 is ":x".
  for (TAvmObject* a = node; a; a = NodeOf(a)->parent)
    for (auto& [key, value] : Attributes(m, *NodeOf(a)))
      if (key.starts_with("xmlns") && (prefix.empty() || key.substr(5) == ':' + prefix)) return value;
  return TAvmValue::Null();
}

TAvmValue NamespaceUri(TAvm1& m, TAvmObject* o, TXmlNode& n) {
  auto split = SplitName(n);
  if (!split) return TAvmValue::Null();
  // Null means that no declaration was found; `namespaceURI` then reads as "", while
  // getNamespaceForPrefix hands the null on.
  TAvmValue uri = NamespaceFor(m, o, split->first);
  return uri.type == TAvmType::Null ? TAvmValue("") : uri;
}

TAvmValue SetNodeValue(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) {
  // Sets both nodeName and nodeValue, because a node keeps its name or its text in the same field.
  // Assigning undefined changes nothing.
  if (TXmlNode* n = NodeOf(self); n && !Arg(args, 0).IsUndefined()) n->value = m.ToString(args[0]);
  return TAvmValue();
}

TAvmValue GetNamespaceForPrefix(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) {
  if (!NodeOf(self) || args.empty()) return TAvmValue();
  return NamespaceFor(m, self.object, m.ToString(args[0]));
}

TAvmValue GetPrefixForNamespace(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) {
  if (!NodeOf(self) || args.empty()) return TAvmValue();
  std::string uri = m.ToString(args[0]);
  // The nearest declaration with this address wins: "xmlns:x" gives "x", and a plain "xmlns" gives
  // "".
  for (TAvmObject* a = self.object; a; a = NodeOf(a)->parent)
    for (auto& [key, value] : Attributes(m, *NodeOf(a)))
      if (key.starts_with("xmlns") && m.ToString(value) == uri)
        return key.size() > 5 && key[5] == ':' ? key.substr(6) : std::string();
  return TAvmValue::Null();
}

TAvmValue AppendChild(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) {
  TXmlNode* n = NodeOf(self);
  TAvmObject* child = args.empty() ? nullptr : m.ToObject(args[0]);
  // A node already under this parent is left in place, not moved to the end.
  if (n && NodeOf(child) && NodeOf(child)->parent != self.object) InsertChild(self.object, n->children.size(), child);
  return TAvmValue();
}

TAvmValue InsertBefore(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) {
  TXmlNode* n = NodeOf(self);
  TAvmObject* child = args.size() < 2 ? nullptr : m.ToObject(args[0]);
  TAvmObject* before = args.size() < 2 ? nullptr : m.ToObject(args[1]);
  if (!n || !NodeOf(child) || !NodeOf(before) || NodeOf(child)->parent == self.object) return TAvmValue();
  // `before` must be a direct child, else nothing happens. The index stays right when InsertChild
  // detaches `child`, because a child of this same node was turned away above.
  auto it = std::find(n->children.begin(), n->children.end(), before);
  if (it != n->children.end()) InsertChild(self.object, size_t(it - n->children.begin()), child);
  return TAvmValue();
}

TAvmValue CloneNode(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) {
  if (!NodeOf(self)) return TAvmValue();
  // Without an argument the copy is shallow: the node and its attributes.
  return Duplicate(m, self.object, m.ToBoolean(Arg(args, 0)));
}

TAvmValue HasChildNodes(TAvm1&, const TAvmValue& self, std::span<const TAvmValue>) {
  TXmlNode* n = NodeOf(self);
  return n ? TAvmValue(!n->children.empty()) : TAvmValue();
}

TAvmValue RemoveNode(TAvm1&, const TAvmValue& self, std::span<const TAvmValue>) {
  if (NodeOf(self)) Detach(self.object);
  return TAvmValue();
}

TAvmValue NodeToString(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue>) {
  TXmlNode* n = NodeOf(self);
  // An object that is no node gives "" rather than undefined.
  if (!n) return "";
  std::string out;
  // The declarations are kept as complete markup, brackets included, so they go out without
  // Escape.
  if (n->xmlDecl) out += *n->xmlDecl;
  if (n->docTypeDecl) out += *n->docTypeDecl;
  Write(m, self.object, out);
  return out;
}

// --- XML -----------------------------------------------------------------------------------------------

TXmlNode* DocumentOf(const TAvmValue& self) {
  TXmlNode* n = NodeOf(self);
  // `idMap` is the mark of a document, since XmlConstruct alone sets it.
  return n && n->idMap ? n : nullptr;
}

TAvmValue XmlConstruct(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) {
  if (!self.IsObject()) return TAvmValue();
  // The map must be in place before Parse, whose reader stores ids in it.
  Attach(m, self.object, kElementNode, std::nullopt).idMap = m.NewObject(nullptr);
  if (!args.empty()) Parse(m, self.object, m.ToString(args[0]));
  return TAvmValue();
}

TAvmValue CreateElement(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) {
  if (!DocumentOf(self) || args.empty()) return TAvmValue();
  return NewNode(m, kElementNode, m.ToString(args[0]));
}

TAvmValue CreateTextNode(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) {
  if (!DocumentOf(self) || args.empty()) return TAvmValue();
  return NewNode(m, kTextNode, m.ToString(args[0]));
}

TAvmValue ParseXml(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) {
  // Without an argument the text is empty, which clears the children and leaves the status at
  // kXmlOk.
  if (DocumentOf(self)) Parse(m, self.object, args.empty() ? std::string() : m.ToString(args[0]));
  return TAvmValue();
}

// A document's fields; plain nodes have none.
TAvmValue IdMap(TAvm1&, TAvmObject*, TXmlNode& d) { return d.idMap ? TAvmValue(d.idMap) : TAvmValue(); }
TAvmValue Status(TAvm1&, TAvmObject*, TXmlNode& d) { return d.idMap ? TAvmValue(double(d.status)) : TAvmValue(); }
TAvmValue XmlDecl(TAvm1&, TAvmObject*, TXmlNode& d) { return d.xmlDecl ? TAvmValue(*d.xmlDecl) : TAvmValue(); }
TAvmValue DocTypeDecl(TAvm1&, TAvmObject*, TXmlNode& d) { return d.docTypeDecl ? TAvmValue(*d.docTypeDecl) : TAvmValue(); }

TAvmValue SetXmlDecl(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) {
  if (TXmlNode* d = DocumentOf(self)) d->xmlDecl = m.ToString(Arg(args, 0));
  return TAvmValue();
}

TAvmValue BytesLoaded(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue>) { return m.GetMember(self, "_bytesLoaded"); }
TAvmValue BytesTotal(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue>) { return m.GetMember(self, "_bytesTotal"); }

// A load the player cannot make: the request is noted, and on the next frame the target hears
// that nothing came.
void RequestLoad(TAvm1& m, TAvmObject* target) {
  target->SetOwn("_bytesLoaded", 0.0);
  target->SetOwn("loaded", false);
  // The method is called by name with no arguments, so a movie's own onData takes the place of the
  // built-in one, which reads the missing argument as a failed load.
  m.AddInterval(target, TAvmValue(), "onData", 0, {}, true, m.NextIntervalId());
}

TAvmValue Load(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) {
  // True means that the request was accepted, not that anything loaded; that is heard later
  // through onLoad.
  if (!DocumentOf(self) || Arg(args, 0).type == TAvmType::Null) return false;
  RequestLoad(m, self.object);
  return true;
}

TAvmValue SendAndLoad(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) {
  TAvmValue target = Arg(args, 1);
  // The object sending must be a document, but the target may be any object; it is the one that
  // gets the fields and the onData call.
  if (DocumentOf(self) && target.IsObject() && Arg(args, 0).type != TAvmType::Null) RequestLoad(m, target.object);
  return TAvmValue();
}

TAvmValue OnData(TAvm1& m, const TAvmValue& self, std::span<const TAvmValue> args) {
  TAvmValue source = Arg(args, 0);
  // Undefined stands for nothing received; an empty string still counts as a document and is
  // parsed.
  if (source.IsUndefined()) {
    TAvmValue failed[] = {false};
    m.CallMethod(self, "onLoad", failed);
    return TAvmValue();
  }
  TAvmValue text[] = {m.ToString(source)};
  // The order matters: the tree and `loaded` are ready by the time onLoad runs. onLoad gets true
  // even when the text was malformed, so a script has to check `status`.
  m.CallMethod(self, "parseXML", text);
  m.SetMember(self, "loaded", true);
  TAvmValue loaded[] = {true};
  m.CallMethod(self, "onLoad", loaded);
  return TAvmValue();
}

TAvmValue Nothing(TAvm1&, const TAvmValue&, std::span<const TAvmValue>) { return TAvmValue(); }
TAvmValue False(TAvm1&, const TAvmValue&, std::span<const TAvmValue>) { return false; }

struct TAccessor {
  const char* name;
  // A null `set` leaves the property without a setter.
  TAvmNative get, set;
};

void DefineAccessors(TAvm1& m, TAvmObject* prototype, std::initializer_list<TAccessor> list) {
  for (auto& [name, get, set] : list) {
    // The accessors sit on the prototype and act on whichever object they are read through.
    // kDontEnum keeps them out of a for-in loop over a node.
    TAvmProperty& p = prototype->SetOwn(name, TAvmValue(), kDontEnum | kDontDelete);
    p.getter = m.NewNative(get);
    if (set) p.setter = m.NewNative(set);
  }
}

}  // namespace

void InstallXml(TAvm1& m) {
  // Must come first, since NewNode builds its nodes on this prototype; `objectProto` has to exist
  // by now.
  m.xmlNodeProto = m.NewObject(m.objectProto);
  m.NewClass("XMLNode", NodeConstruct, nullptr, m.xmlNodeProto);
  DefineAccessors(m, m.xmlNodeProto,
                  {{"nodeType", Getter<NodeType>, nullptr}, {"nodeName", Getter<NodeName>, SetNodeValue},
                   {"nodeValue", Getter<NodeValue>, SetNodeValue}, {"prefix", Getter<Prefix>, nullptr},
                   {"localName", Getter<LocalName>, nullptr}, {"namespaceURI", Getter<NamespaceUri>, nullptr},
                   {"attributes", Getter<AttributesOf>, nullptr}, {"childNodes", Getter<ChildNodes>, nullptr},
                   {"firstChild", Getter<FirstChild>, nullptr}, {"lastChild", Getter<LastChild>, nullptr},
                   {"parentNode", Getter<Parent>, nullptr}, {"previousSibling", Getter<Previous>, nullptr},
                   {"nextSibling", Getter<Next>, nullptr}});
  const std::pair<const char*, TAvmNative> nodeMethods[] = {
      {"appendChild", AppendChild},
      {"insertBefore", InsertBefore},
      {"cloneNode", CloneNode},
      {"removeNode", RemoveNode},
      {"hasChildNodes", HasChildNodes},
      {"getNamespaceForPrefix", GetNamespaceForPrefix},
      {"getPrefixForNamespace", GetPrefixForNamespace},
      {"toString", NodeToString},
  };
  for (auto& [name, native] : nodeMethods) m.Define(m.xmlNodeProto, name, native);

  // Inherits from the node prototype, so a document has the node accessors and methods as well as
  // its own.
  TAvmObject* xmlProto = m.NewObject(m.xmlNodeProto);
  m.NewClass("XML", XmlConstruct, nullptr, xmlProto);
  DefineAccessors(m, xmlProto,
                  {{"idMap", Getter<IdMap>, nullptr}, {"status", Getter<Status>, nullptr},
                   {"xmlDecl", Getter<XmlDecl>, SetXmlDecl}, {"docTypeDecl", Getter<DocTypeDecl>, nullptr}});
  // The default that Parse finds when a document has no value of its own.
  xmlProto->SetOwn("ignoreWhite", false, kDontEnum);
  xmlProto->SetOwn("contentType", "application/x-www-form-urlencoded", kDontEnum);
  // `send` reports false, and `addRequestHeader` is accepted and ignored.
  const std::pair<const char*, TAvmNative> xmlMethods[] = {
      {"createElement", CreateElement},   {"createTextNode", CreateTextNode}, {"parseXML", ParseXml},
      {"getBytesLoaded", BytesLoaded},    {"getBytesTotal", BytesTotal},       {"load", Load},
      {"sendAndLoad", SendAndLoad},       {"send", False},                      {"onData", OnData},
      {"addRequestHeader", Nothing},
  };
  for (auto& [name, native] : xmlMethods) m.Define(xmlProto, name, native);
}
