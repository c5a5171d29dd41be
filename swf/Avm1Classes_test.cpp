// Built-in classes beyond the language core: XML (parsing, status codes, writing back, tree edits,
// offline loading) and text fields made by script.
#include "SwfPlayer.h"
#include "SwfTestBuilder_p.h"
#include "SwfTestRender_p.h"

#include <gtest/gtest.h>

namespace {

using TCode = std::vector<uint8_t>;

// The helpers below assemble AVM1 bytecode for a stack machine: each leaves one value on the
// stack, except SetVar and Trace, which consume theirs.
TCode Var(const std::string& name) { return Join({Push({Str(name)}), kGetVariable}); }
TCode SetVar(const std::string& name, const TCode& value) { return Join({Push({Str(name)}), value, kSetVariable}); }
TCode Member(const TCode& object, const std::string& name) { return Join({object, Push({Str(name)}), Op(0x4E)}); }
TCode Trace(const TCode& value) { return Join({value, kTrace}); }

// object.method(args...), leaving the result on the stack.
TCode Call(const TCode& object, const std::string& method, std::vector<TCode> args = {}) {
  // Arguments go on last to first, so the first one lies nearest the count. For f(a, b) on object
  // o the order is b, a, 2, o, "f".
  TCode out;
  for (auto it = args.rbegin(); it != args.rend(); ++it) out = Join({out, *it});
  return Join({out, Push({Num(double(args.size()))}), object, Push({Str(method)}), Op(0x52)});
}

TCode New(const std::string& className, std::vector<TCode> args = {}) {
  // Same argument order as Call, but the class name lies on top with the count right under it.
  TCode out;
  for (auto it = args.rbegin(); it != args.rend(); ++it) out = Join({out, *it});
  return Join({out, Push({Num(double(args.size())), Str(className)}), Op(0x40)});
}

TCode Text(const std::string& s) { return Push({Str(s)}); }

// An anonymous function(params) { body }, left on the stack.
TCode Function(const std::vector<std::string>& params, const TCode& body) {
  // The header is an empty name (a lone 0), the parameter count in 16 bits with its high byte
  // fixed at 0, the zero-terminated parameter names, then the body size, low byte first. The body
  // follows the record and is not counted in the record's own length, so it is joined outside
  // Long.
  TCode header{0, uint8_t(params.size()), 0};
  for (auto& p : params) header = Join({header, TCode(p.begin(), p.end()), {0}});
  header = Join({header, {uint8_t(body.size()), uint8_t(body.size() >> 8)}});
  return Join({Long(0x9B, header), body});
}

TEST(Avm1Xml, ParsingReportsStatusAndWritesTheTreeBack) {
  struct TCase {
    const char* text;
    const char* status;
    const char* written;
  };
  // Comments vanish, CDATA turns into escaped text, and the declaration and doctype are written
  // back as they were. After an error the nodes finished or opened so far stay: "<a><b>" reports
  // -9 yet writes both elements, while a tag that is itself broken adds none.
  const TCase cases[] = {
      {"<a x=\"1\" y='2'>t&amp;&lt;</a>", "0", "<a x=\"1\" y=\"2\">t&amp;&lt;</a>"},
      {"<?xml version=\"1.0\"?><!DOCTYPE a><a/>", "0", "<?xml version=\"1.0\"?><!DOCTYPE a><a />"},
      {"<a><![CDATA[<b>\"]]></a>", "0", "<a>&lt;b&gt;&quot;</a>"},
      {"<a><!-- gone --></a>", "0", "<a />"},
      {"<a b=\"&quot;'\"/>", "0", "<a b=\"&quot;&apos;\" />"},
      {"<a><![CDATA[x", "-2", "<a />"},
      {"<?xml version", "-3", ""},
      {"<!DOCTYPE a", "-4", ""},
      {"<a><!-- x", "-5", "<a />"},
      {"<a x></a>", "-6", ""},
      {"<a x=\"1></a>", "-8", ""},
      {"<a><b>", "-9", "<a><b /></a>"},
      {"</a>", "-10", ""},
      {"<a></b>", "-10", "<a />"},
  };
  for (auto& c : cases) {
    // The document is kept in x so that the status and the text come from one and the same parse.
    TCode script = Join({SetVar("x", New("XML", {Text(c.text)})), Trace(Member(Var("x"), "status")),
                         Trace(Call(Var("x"), "toString"))});
    EXPECT_EQ(TraceOf({script}), std::string(c.status) + "\n" + c.written + "\n") << c.text;
  }
}

TEST(Avm1Xml, EntitiesAreReadWhereKnownAndKeptWhereNot) {
  // Numeric references work in decimal and hex: &#65; gives A and &#x42; gives B. Unknown names, a
  // bare ampersand, code zero and bad hex digits stay in the text as written.
  const std::pair<const char*, const char*> cases[] = {
      {"a &lt;&#65;&#x42; b", "a <AB b"},
      {"&bogus; & &", "&bogus; & &"},
      {"&&amp;", "&&"},
      {"&#0; &#xZZ;", "&#0; &#xZZ;"},
  };
  for (auto& [text, value] : cases) {
    // The first firstChild is the element a, the second its text node. nodeValue gives the decoded
    // text, whereas toString would escape it again.
    TCode node = Member(Member(New("XML", {Text(std::string("<a>") + text + "</a>")}), "firstChild"), "firstChild");
    EXPECT_EQ(TraceOf({Trace(Member(node, "nodeValue"))}), std::string(value) + "\n") << text;
  }
}

TEST(Avm1Xml, MovingANodeUpdatesBothParentsAndANodeNeverGoesBelowItself) {
  // Op(0x17) pops the result that a method call leaves behind when the script has no use for it.
  // The variable kids is fetched once, before the move, so its later length shows that the array
  // follows the tree.
  TCode script = Join({
      SetVar("x", New("XML", {Text("<a><b/><c/></a><d/>")})),
      SetVar("a", Member(Var("x"), "firstChild")),
      SetVar("kids", Member(Var("a"), "childNodes")),  // the same array, kept in step
      SetVar("b", Member(Var("a"), "firstChild")),
      SetVar("d", Member(Var("x"), "lastChild")),
      Call(Var("d"), "appendChild", {Var("b")}), Op(0x17),
      Trace(Member(Var("kids"), "length")),
      Trace(Call(Var("x"), "toString")),
      Call(Var("b"), "appendChild", {Var("x")}), Op(0x17),   // the document under its own grandchild
      Call(Var("b"), "appendChild", {Var("b")}), Op(0x17),   // a node under itself
      Trace(Call(Var("x"), "toString")),
      Call(Var("x"), "insertBefore", {Var("b"), Var("a")}), Op(0x17),
      Trace(Call(Var("x"), "toString")),
      Trace(Member(Member(Var("d"), "childNodes"), "length")),
      Call(Var("b"), "removeNode"), Op(0x17),
      Trace(Member(Var("b"), "parentNode")),
      Trace(Call(Var("x"), "toString")),
  });
  // The first move leaves one child in a. Both refused appends leave the text unchanged.
  // insertBefore then takes b out of d, whose child count drops to 0, and removeNode leaves b with
  // a null parent.
  EXPECT_EQ(TraceOf({script}),
            "1\n<a><c /></a><d><b /></d>\n<a><c /></a><d><b /></d>\n<b /><a><c /></a><d />\n0\nnull\n<a><c /></a><d />\n");
}

TEST(Avm1Xml, NodesBuiltByScriptAndTheirClones) {
  // Push({{5, 1}}) is the boolean true and Push({{5, 0}}) false: the first clone carries the text
  // child, the second only the element and its attributes. A clone has no parent even though e has
  // one. XMLNode with a type but no value yields an object without nodeType.
  TCode script = Join({
      SetVar("x", New("XML")),
      SetVar("e", Call(Var("x"), "createElement", {Text("p:item")})),
      Join({Member(Var("e"), "attributes"), Push({Str("xmlns:p"), Str("urn:p")}), Op(0x4F)}),
      Call(Var("e"), "appendChild", {Call(Var("x"), "createTextNode", {Text("1 < 2")})}), Op(0x17),
      Call(Var("x"), "appendChild", {Var("e")}), Op(0x17),
      Trace(Var("x")),
      Trace(Member(Var("e"), "prefix")), Trace(Member(Var("e"), "localName")), Trace(Member(Var("e"), "namespaceURI")),
      Trace(Call(Var("e"), "getPrefixForNamespace", {Text("urn:p")})),
      Trace(Call(Var("e"), "cloneNode", {Push({{5, 1}})})),
      Trace(Call(Var("e"), "cloneNode", {Push({{5, 0}})})),
      Trace(Member(Call(Var("e"), "cloneNode"), "parentNode")),
      Trace(Member(New("XMLNode", {Push({Num(3)}), Text("t")}), "nodeValue")),
      Trace(Member(New("XMLNode", {Push({Num(3)})}), "nodeType")),
  });
  EXPECT_EQ(TraceOf({script}),
            "<p:item xmlns:p=\"urn:p\">1 &lt; 2</p:item>\np\nitem\nurn:p\np\n"
            "<p:item xmlns:p=\"urn:p\">1 &lt; 2</p:item>\n<p:item xmlns:p=\"urn:p\" />\nnull\nt\nundefined\n");
}

TEST(Avm1Xml, ALoadNeverReadsAnythingAndTheScriptHearsOfTheFailure) {
  // x.onLoad = function (ok) { trace("onLoad " + ok); trace(x.loaded); }
  TCode onLoad = Function({"ok"}, Join({Trace(Join({Text("onLoad "), Var("ok"), kAdd2})), Trace(Member(Var("x"), "loaded"))}));
  // Push({{2}}) is null, the one load argument here that makes load return false. The path given
  // to the other call is still answered with true, and the failure is told only through onLoad.
  TCode script = Join({
      SetVar("x", New("XML")),
      Join({Var("x"), Push({Str("onLoad")}), onLoad, Op(0x4F)}),
      Trace(Call(Var("x"), "load", {Text("/etc/passwd")})),
      Trace(Call(Var("x"), "getBytesLoaded")),
      Trace(Call(Var("x"), "getBytesTotal")),
      Trace(Call(Var("x"), "load", {Push({{2}})})),
  });
  EXPECT_EQ(TraceOf({script}), "true\n0\nundefined\nfalse\n");
  // The plain run above ends before onLoad is heard, so the handler runs later than the script
  // that called load. It runs once for the two load calls, since the refused one reports nothing.
  EXPECT_EQ(TraceOf({script}, 2), "true\n0\nundefined\nfalse\nonLoad false\nfalse\n");
}

TEST(Avm1TextField, AFieldMadeByScriptShowsItsVariableAndGivesItsText) {
  // createTextField takes name, depth, x, y, width and height, in that order. Once variable is set
  // to "v" the link works both ways: assigning v changes the field's text, and assigning text
  // writes v.
  TCode script = Join({
      SetVar("f", Call(Var("_root"), "createTextField", {Text("tf"), Push({Num(1)}), Push({Num(10)}), Push({Num(20)}),
                                                          Push({Num(100)}), Push({Num(30)})})),
      Trace(Member(Var("f"), "_x")), Trace(Member(Var("f"), "_width")), Trace(Call(Var("f"), "getDepth")),
      Trace(Member(Var("f"), "variable")),
      Join({Var("f"), Push({Str("variable"), Str("v")}), Op(0x4F)}),
      SetVar("v", Text("hi")),
      Trace(Member(Var("f"), "text")),
      Join({Var("f"), Push({Str("text"), Str("a<b")}), Op(0x4F)}),
      Trace(Var("v")), Trace(Member(Var("f"), "length")),
      Join({Var("f"), Push({Str("backgroundColor"), Num(-1)}), Op(0x4F)}),
      Trace(Member(Var("f"), "backgroundColor")),
      Trace(Member(Member(Var("_root"), "tf"), "_name")),
      Call(Var("f"), "removeTextField"), Op(0x17),
      Trace(Member(Var("f"), "text")), Trace(Member(Var("_root"), "tf")),
  });
  // A background colour of -1 is cut to 24 bits, 0xFFFFFF, which prints as 16777215. After
  // removeTextField both the saved reference and the name on the root read as undefined.
  EXPECT_EQ(TraceOf({script}), "10\n100\n1\nnull\nhi\na<b\n3\n16777215\ntf\nundefined\nundefined\n");
}

}  // namespace
