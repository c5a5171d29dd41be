// Built-in classes beyond the language core: XML (parsing, status codes, writing back, tree edits,
// offline loading), text fields made by script, TextFormat, the keyboard focus, the geometry classes,
// BitmapData and the classes that load or connect (which never reach outside the movie).
#include "SwfPlayer.h"
#include "SwfTestBuilder_p.h"
#include "SwfTestRender_p.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using TCode = std::vector<uint8_t>;

// The helpers from here on return pieces of bytecode, and a test builds its script by nesting and
// joining them. What matters when combining them is the stack: an expression piece such as this
// one leaves one value, and a statement piece such as SetVar or Trace leaves nothing.
TCode Var(const std::string& name) { return Join({Push({Str(name)}), kGetVariable}); }
// The name goes below the value, since the set action takes the value from the top first. The
// value may be a piece of any length as long as it leaves exactly one result.
TCode SetVar(const std::string& name, const TCode& value) { return Join({Push({Str(name)}), value, kSetVariable}); }
TCode Member(const TCode& object, const std::string& name) { return Join({object, Push({Str(name)}), Op(0x4E)}); }
TCode Trace(const TCode& value) { return Join({value, kTrace}); }

// object.method(args...), leaving the result on the stack.
TCode Call(const TCode& object, const std::string& method, std::vector<TCode> args = {}) {
  // The machine takes the method name first, then the object, the argument count and the arguments
  // from first to last. The arguments are therefore pushed in reverse: Call(o, "m", {a, b}) pushes
  // b, a, 2, o, "m". A test that has no use for the result must drop it with Op(0x17).
  TCode out;
  for (auto it = args.rbegin(); it != args.rend(); ++it) out = Join({out, *it});
  return Join({out, Push({Num(double(args.size()))}), object, Push({Str(method)}), Op(0x52)});
}

// Uses the same reversed arguments and count as Call, but with a plain class name on top, so it
// reaches classes found by one name. Classes inside a package need NewGeom or NewIn.
TCode New(const std::string& className, std::vector<TCode> args = {}) {
  TCode out;
  for (auto it = args.rbegin(); it != args.rend(); ++it) out = Join({out, *it});
  return Join({out, Push({Num(double(args.size())), Str(className)}), Op(0x40)});
}

TCode Text(const std::string& s) { return Push({Str(s)}); }

// An anonymous function(params) { body }, left on the stack.
TCode Function(const std::vector<std::string>& params, const TCode& body) {
  // The first zero is the end of an empty function name, which makes the function anonymous. The
  // other two bytes are the parameter count, low byte first; the high byte is fixed at zero, so
  // the count must stay below 256.
  TCode header{0, uint8_t(params.size()), 0};
  // Parameter names are written as characters with a closing zero byte, in order, so a name must
  // not itself hold a zero.
  for (auto& p : params) header = Join({header, TCode(p.begin(), p.end()), {0}});
  // The body's size takes two bytes, low byte first, so a body of more than 65535 bytes would be
  // cut to a wrong size here.
  header = Join({header, {uint8_t(body.size()), uint8_t(body.size() >> 8)}});
  // The body follows the record instead of being counted in its length; the machine finds the end
  // of it from the size written at the end of the header.
  return Join({Long(0x9B, header), body});
}

// Parses each text, then checks the status code and what toString makes of the tree. The negative
// rows show that a failure keeps what was built before it: "<a><b>" still writes both elements,
// while "<a x></a>" breaks inside its first tag and writes nothing.
TEST(Avm1Xml, ParsingReportsStatusAndWritesTheTreeBack) {
  struct TCase {
    const char* text;
    const char* status;
    const char* written;
  };
  // The good rows also fix what writing back changes: CDATA comes out as escaped text, comments
  // are dropped, both kinds of quote in a value become entities, and an empty element is closed as
  // "<a />".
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
    // The status is traced before the tree, so a row whose tree is empty still gives two lines,
    // the second of them blank.
    TCode script = Join({SetVar("x", New("XML", {Text(c.text)})), Trace(Member(Var("x"), "status")),
                         Trace(Call(Var("x"), "toString"))});
    EXPECT_EQ(TraceOf({script}), std::string(c.status) + "\n" + c.written + "\n") << c.text;
  }
}

TEST(Avm1Xml, EntitiesAreReadWhereKnownAndKeptWhereNot) {
  // A known or numeric entity is decoded, here 65 to A and hexadecimal 42 to B. An unknown name, a
  // bare ampersand, code zero and bad digits stay as written. In "&&amp;" the first ampersand
  // stands for itself and does not spoil the entity after it.
  const std::pair<const char*, const char*> cases[] = {
      {"a &lt;&#65;&#x42; b", "a <AB b"},
      {"&bogus; & &", "&bogus; & &"},
      {"&&amp;", "&&"},
      {"&#0; &#xZZ;", "&#0; &#xZZ;"},
  };
  for (auto& [text, value] : cases) {
    // The first firstChild is the element a, the second its text node. Reading nodeValue rather
    // than toString matters, because writing back would escape the characters again and hide what
    // was decoded.
    TCode node = Member(Member(New("XML", {Text(std::string("<a>") + text + "</a>")}), "firstChild"), "firstChild");
    EXPECT_EQ(TraceOf({Trace(Member(node, "nodeValue"))}), std::string(value) + "\n") << text;
  }
}

TEST(Avm1Xml, MovingANodeUpdatesBothParentsAndANodeNeverGoesBelowItself) {
  // Appending b to d takes it out of a without an explicit removal, so the array fetched earlier
  // into kids drops from 2 to 1. The later insertBefore moves b again, in front of a, which leaves
  // d with 0 children. After removeNode its parent is null.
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
  // The second and third lines are the same on purpose: the two appends between them would make a
  // loop in the tree, and the tree must come through both unchanged.
  EXPECT_EQ(TraceOf({script}),
            "1\n<a><c /></a><d><b /></d>\n<a><c /></a><d><b /></d>\n<b /><a><c /></a><d />\n0\nnull\n<a><c /></a><d />\n");
}

TEST(Avm1Xml, NodesBuiltByScriptAndTheirClones) {
  // The namespace is declared by writing straight into the attributes object, and namespaceURI and
  // getPrefixForNamespace must find it there. A clone made with true brings the text child along,
  // one made with false keeps the attributes but not the child, and a clone has no parent until it
  // is placed.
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
  // The last line comes from an XMLNode constructed with a type but no value: even its nodeType
  // reads as undefined, whereas the one before it, given both arguments, has its value.
  EXPECT_EQ(TraceOf({script}),
            "<p:item xmlns:p=\"urn:p\">1 &lt; 2</p:item>\np\nitem\nurn:p\np\n"
            "<p:item xmlns:p=\"urn:p\">1 &lt; 2</p:item>\n<p:item xmlns:p=\"urn:p\" />\nnull\nt\nundefined\n");
}

TEST(Avm1Xml, ALoadNeverReadsAnythingAndTheScriptHearsOfTheFailure) {
  // x.onLoad = function (ok) { trace("onLoad " + ok); trace(x.loaded); }
  TCode onLoad = Function({"ok"}, Join({Trace(Join({Text("onLoad "), Var("ok"), kAdd2})), Trace(Member(Var("x"), "loaded"))}));
  // The handler is set before load is called. The load with a path is accepted and returns true,
  // though no bytes are counted and the total is undefined; the load of null is refused at once
  // with false.
  TCode script = Join({
      SetVar("x", New("XML")),
      Join({Var("x"), Push({Str("onLoad")}), onLoad, Op(0x4F)}),
      Trace(Call(Var("x"), "load", {Text("/etc/passwd")})),
      Trace(Call(Var("x"), "getBytesLoaded")),
      Trace(Call(Var("x"), "getBytesTotal")),
      Trace(Call(Var("x"), "load", {Push({{2}})})),
  });
  // The load has been accepted but its failure is not reported yet, so no onLoad line appears in
  // this shorter run.
  EXPECT_EQ(TraceOf({script}), "true\n0\nundefined\nfalse\n");
  // In the longer run the handler is heard once, with false: the accepted load reports its
  // failure, and the refused load of null adds no call of its own. The loaded property is false as
  // well.
  EXPECT_EQ(TraceOf({script}, 2), "true\n0\nundefined\nfalse\nonLoad false\nfalse\n");
}

TEST(Avm1TextField, AFieldMadeByScriptShowsItsVariableAndGivesItsText) {
  // The variable v is bound to the field before it has a value. Setting v then changes the field's
  // text, and setting the text writes back to v, so the link is checked both ways. The field is
  // removed last, while f still refers to it, to show that its properties then read as undefined.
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
  // The background colour keeps 24 bits, so -1 reads back as 16777215, which is 0xFFFFFF.
  EXPECT_EQ(TraceOf({script}), "10\n100\n1\nnull\nhi\na<b\n3\n16777215\ntf\nundefined\nundefined\n");
}

// Sizes past what twips in an int can hold stop at the largest field, 2^30 twips (found by
// fuzzing: the conversion of such a width was undefined behaviour).
TEST(Avm1TextField, AHugeSizeFromAScriptStopsAtTheLargestField) {
  // A pixel is 20 twips, so the limit of 2^30 twips reads as 1073741824 / 20 = 53687091.2 pixels.
  // The second row sits exactly on that limit and, at the other end, on a single twip, 0.05. A
  // negative width becomes 0.
  const struct {
    double width, height;
    const char* read;
  } cases[] = {
      {1e12, 1e300, "53687091.2\n53687091.2\n"},
      {53687091.2, 0.05, "53687091.2\n0.05\n"},
      {-1e12, 20, "0\n20\n"},
  };
  for (const auto& c : cases) {
    // Both sizes are read back from the field, so the expected text holds the width line followed
    // by the height line.
    TCode script = Join({
        SetVar("f", Call(Var("_root"), "createTextField", {Text("tf"), Push({Num(1)}), Push({Num(0)}), Push({Num(0)}),
                                                            Push({Num(c.width)}), Push({Num(c.height)})})),
        Trace(Member(Var("f"), "_width")), Trace(Member(Var("f"), "_height")),
    });
    EXPECT_EQ(TraceOf({script}), c.read) << c.width << " x " << c.height;
  }
  // The same limit must hold when an existing field is resized through _width, not just for the
  // sizes given at creation.
  TCode grown = Join({
      SetVar("f", Call(Var("_root"), "createTextField", {Text("tf"), Push({Num(1)}), Push({Num(0)}), Push({Num(0)}),
                                                          Push({Num(10)}), Push({Num(10)})})),
      Join({Var("f"), Push({Str("_width"), Num(1e15)}), Op(0x4F)}),
      Trace(Member(Var("f"), "_width")),
  });
  EXPECT_EQ(TraceOf({grown}), "53687091.2\n");
}

// The set action takes its three values and leaves none, so unlike Call this piece needs no
// Op(0x17) after it.
TCode SetMember(const TCode& object, const std::string& name, const TCode& value) {
  return Join({object, Push({Str(name)}), value, Op(0x4F)});
}
// Leaves the new field on the stack for the caller to store. Depths must differ between fields of
// one test, since a depth holds one object and a second field there would replace the first.
TCode MakeField(const std::string& name, int depth) {
  return Call(Var("_root"), "createTextField", {Text(name), Push({Num(depth)}), Push({Num(0)}), Push({Num(0)}),
                                                  Push({Num(100)}), Push({Num(20)})});
}

// Each row sets one setting of a new TextFormat and reads it back (movies of version 8 on).
TEST(Avm1TextFormat, AGivenSettingIsStoredAsTheTextEngineKeepsIt) {
  // Longer than the 64 characters that the font row expects to be kept, so that the cut shows.
  const std::string longName(70, 'n');
  // Halves round to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -3.5 gives -4. A size that
  // does not fit a signed 32-bit integer, or is NaN, gives the smallest one. Margins stop at 0
  // from below, and NaN gives 0 there too, but infinity gives that smallest integer. Colours wrap
  // as unsigned: -2.5 becomes -2, read as 4294967294. Unknown words give null for align and
  // "block" for display, where case counts.
  const struct {
    const char* name;
    TCode value;
    std::string read;
  } cases[] = {
      {"size", Push({Num(2.5)}), "2"},          {"size", Push({Num(3.5)}), "4"},
      {"size", Push({Num(-2.5)}), "-2"},        {"size", Push({Num(4294967295.0)}), "-2147483648"},
      {"size", Push({Num(NAN)}), "-2147483648"}, {"size", Push({{2}}), "null"},
      {"indent", Push({Num(-3.5)}), "-4"},      {"leftMargin", Push({Num(-3)}), "0"},
      {"leftMargin", Push({Num(NAN)}), "0"},    {"rightMargin", Push({Num(INFINITY)}), "-2147483648"},
      {"color", Push({Num(-2.5)}), "4294967294"}, {"color", Push({Num(NAN)}), "0"},
      {"bold", Text("test"), "true"},           {"underline", Push({Num(0)}), "false"},
      {"align", Text("center"), "center"},      {"align", Text("middle"), "null"},
      {"display", Text("none"), "none"},        {"display", Text("Inline"), "block"},
      {"font", Text(longName), longName.substr(0, 64)}, {"letterSpacing", Push({Num(2.5)}), "2.5"},
      {"tabStops", New("Array", {Push({Num(4.5)}), Push({Num(1.5)})}), "4,2"},
  };
  for (const auto& c : cases) {
    // A new TextFormat is made for each row, so a setting left by one row cannot affect the next.
    TCode script = Join({SetVar("f", New("TextFormat")), SetMember(Var("f"), c.name, c.value), Trace(Member(Var("f"), c.name))});
    EXPECT_EQ(TraceOf({script}), c.read + "\n") << c.name << " = " << c.read;
  }
}

TEST(Avm1TextFormat, TheConstructorCutsFractionsAndKeepsNegativeMargins) {
  // The constructor converts differently from the property setters tested above: 10.9 is cut to 10
  // and not rounded to 11, and a left margin of -11.9 stays negative as -11 instead of stopping at
  // 0. Undefined arguments leave their settings null, as italic shows, and so do arguments not
  // given, as blockIndent shows.
  TCode script = Join({
      SetVar("f", New("TextFormat", {Text("Serif"), Push({Num(10.9)}), Push({Num(-11)}), Push({Num(1)}), Push({{3}}),
                                     Push({{3}}), Text("u"), Text("t"), Text("right"), Push({Num(-11.9)})})),
      Trace(Member(Var("f"), "size")), Trace(Member(Var("f"), "color")), Trace(Member(Var("f"), "bold")),
      Trace(Member(Var("f"), "italic")), Trace(Member(Var("f"), "align")), Trace(Member(Var("f"), "leftMargin")),
      Trace(Member(Var("f"), "blockIndent")), Trace(Member(Var("f"), "display")),
  });
  // The colour -11 is read back as an unsigned 32-bit number, 4294967296 - 11 = 4294967285.
  EXPECT_EQ(TraceOf({script}), "10\n4294967285\ntrue\nnull\nright\n-11\nnull\nblock\n");
}

// A field's characters each have a format: a range reads the settings its characters share, new
// text takes the new-text format.
TEST(Avm1TextFormat, AFieldGivesTheFormatItsCharactersShare) {
  // The range holds the arguments of getTextFormat: none for the whole field, one for a single
  // character, two for a start and an end that is not included.
  auto read = [](std::vector<TCode> range, const char* name) { return Trace(Member(Call(Var("f"), "getTextFormat", std::move(range)), name)); };
  TCode one = Push({Num(1)}), two = Push({Num(2)}), zero = Push({Num(0)});
  // With "abc" and bold set on the range 1 to 2, just the b is bold. The whole field then reads
  // null because its characters disagree, character 1 reads true, the range 0 to 1 reads false,
  // and the empty range 1 to 1 reads null. The new-text format is untouched by this, so "xy", set
  // after its size becomes 20, comes out at that size and not bold.
  TCode script = Join({
      SetVar("f", MakeField("f", 1)),
      read({}, "font"),
      SetMember(Var("f"), "text", Text("abc")),
      read({}, "font"), read({}, "size"),
      SetVar("bold", New("TextFormat")), SetMember(Var("bold"), "bold", Push({{5, 1}})),
      Call(Var("f"), "setTextFormat", {one, two, Var("bold")}), Op(0x17),
      read({}, "bold"), read({one}, "bold"), read({zero, one}, "bold"), read({one, one}, "bold"),
      Trace(Member(Call(Var("f"), "getNewTextFormat"), "bold")),
      SetVar("big", New("TextFormat")), SetMember(Var("big"), "size", Push({Num(20)})),
      Call(Var("f"), "setNewTextFormat", {Var("big")}), Op(0x17),
      SetMember(Var("f"), "text", Text("xy")),
      read({}, "size"), read({}, "bold"),
  });
  EXPECT_EQ(TraceOf({script}), "null\nTimes New Roman\n12\nnull\ntrue\nfalse\nnull\nfalse\n20\nfalse\n");
}

// A static text before the font it uses: the snapshot still reads its characters, a record on a
// new line starting a new line of the snapshot.
TEST(Avm1TextSnapshot, ReadsAndSearchesTheStaticTextsOfAClip) {
  // The body of a static text tag, written field by field: its id 2, bounds and matrix, then the
  // bit widths that the glyph entries below must keep to, then the text records.
  TBitWriter text;
  text.U16(2);
  text.Rect(0, 2000, 0, 2000);
  text.Matrix();
  text.U8(1);  // glyph index bits
  text.U8(8);  // advance bits
  // These flags say that the record carries a font, a colour and a vertical offset, and the fields
  // follow in that fixed order: font id 1, three colour bytes, offset 100, then the text height
  // 240 that comes with a font.
  text.U8(0x80 | 0x08 | 0x04 | 0x02);
  text.U16(1);
  for (uint8_t c : {0, 0, 0}) text.U8(c);
  text.U16(100);
  text.U16(240);
  text.U8(3);
  // The widths must match the two declared above, 1 bit for the glyph index and 8 for the advance.
  // The indexes 0, 1, 0 spell ABA through the code table of the font below.
  for (uint32_t glyph : {0u, 1u, 0u}) { text.UB(glyph, 1); text.SB(100, 8); }
  // This record gives a vertical offset alone, so it goes on with the font of the first record.
  // The move from 100 to 300 is what starts the new line of the snapshot, holding glyph 1, a B.
  text.U8(0x80 | 0x02);
  text.U16(300);
  text.U8(1);
  text.UB(1, 1);
  text.SB(100, 8);
  // A zero byte in place of a record's flags ends the list of records.
  text.U8(0);
  TBitWriter font;  // two empty glyphs for 'A' and 'B', wide codes
  font.U16(1);
  font.U8(0x04);
  font.U8(0);
  font.U8(1);
  font.U8('F');
  font.U16(2);
  // Offsets count from the start of this table. Its three entries take 6 bytes, so the first glyph
  // is at 6, the second, two bytes later, at 8, and the character codes at 10. Changing the number
  // or size of the glyphs means working these out again.
  for (uint16_t offset : {6, 8, 10}) font.U16(offset);
  for (uint8_t b : {0x10, 0x00, 0x10, 0x00}) font.U8(b);
  font.U16('A');
  font.U16('B');
  // The count is 4, so the line break is not counted as a character. An end of 10 stops at the end
  // of the text, and a range from 2 to 1 still gives the one character at 2. The search for "ba"
  // finds position 1 when case does not count and gives -1 when it does.
  TCode script = Join({
      SetVar("s", Call(Var("_root"), "getTextSnapshot")),
      Trace(Call(Var("s"), "getCount")),
      Trace(Call(Var("s"), "getText", {Push({Num(0)}), Push({Num(10)}), Push({{5, 1}})})),
      Trace(Call(Var("s"), "getText", {Push({Num(2)}), Push({Num(1)})})),
      Trace(Call(Var("s"), "findText", {Push({Num(0)}), Text("ba"), Push({{5, 0}})})),
      Trace(Call(Var("s"), "findText", {Push({Num(0)}), Text("ba"), Push({{5, 1}})})),
  });
  // Declared before the player because the trace callback holds a reference to it, so it must
  // outlive the player.
  std::string out;
  // The text's tag is placed ahead of the font's, so the font id inside the text cannot be
  // resolved when the text is read in file order. The script runs while the player is being built,
  // which is why the output can be checked straight after.
  TSwfPlayer player(MovieOf(Movie(Join({Tag(11, text.bytes), Tag(48, font.bytes), PlaceObject2(Placed(1, 2)),
                                        DoAction(script), ShowFrame(), End()}))),
                    [&](const std::string& line) { out += line + "\n"; });
  EXPECT_EQ(out, "4\nABA\nB\nA\n1\n-1\n");
}

// Focus moves between fields: the one losing it hears first, then the one gaining it, then the
// Selection's listeners; a removed field loses it at once.
TEST(Avm1Selection, FocusChangesAreHeardInOrderAndARemovedFieldLosesTheFocus) {
  // Builds a handler that traces its label followed by its first argument, the other party in the
  // focus change, which prints as a target path.
  auto handler = [](const std::string& label) {
    return Function({"other"}, Join({Text(label), Push({Str("other")}), kGetVariable, kAdd2, kTrace}));
  };
  // Field a is focused by name and b by object, covering both forms of the argument. Taking the
  // focus selects the whole of "abcd", so the end index is 4 and replaceSel("x") replaces all the
  // text. Field b has no onKillFocus, so its removal is heard through the listener alone.
  TCode script = Join({
      SetVar("a", MakeField("a", 1)), SetVar("b", MakeField("b", 2)),
      SetMember(Var("a"), "onKillFocus", handler("a lost to ")), SetMember(Var("b"), "onSetFocus", handler("b took from ")),
      SetVar("l", New("Object")),
      SetMember(Var("l"), "onSetFocus", Function({"from", "to"}, Join({Text("heard "), Push({Str("to")}), kGetVariable, kAdd2, kTrace}))),
      Call(Var("Selection"), "addListener", {Var("l")}), Op(0x17),
      SetMember(Var("a"), "text", Text("abcd")),
      Trace(Call(Var("Selection"), "setFocus", {Text("a")})),
      Trace(Call(Var("Selection"), "getEndIndex")),
      Call(Var("a"), "replaceSel", {Text("x")}), Op(0x17), Trace(Member(Var("a"), "text")),
      Call(Var("Selection"), "setFocus", {Var("b")}), Op(0x17),
      Trace(Call(Var("Selection"), "getFocus")),
      Call(Var("b"), "removeTextField"), Op(0x17),
      Trace(Call(Var("Selection"), "getFocus")), Trace(Call(Var("Selection"), "getBeginIndex")),
  });
  // "heard _level0.a" comes before "true" because the listeners run inside setFocus, before it
  // returns. After the removal the focus is null and the selection start is -1.
  EXPECT_EQ(TraceOf({script}), "heard _level0.a\ntrue\n4\nx\na lost to _level0.b\nb took from _level0.a\n"
                               "heard _level0.b\n_level0.b\nheard null\nnull\n-1\n");
}

// new flash.geom.NAME(args...)
TCode NewGeom(const std::string& name, std::vector<TCode> args = {}) {
  TCode out;
  for (auto it = args.rbegin(); it != args.rend(); ++it) out = Join({out, *it});
  return Join({out, Push({Num(double(args.size()))}), Member(Var("flash"), "geom"), Push({Str(name)}), Op(0x53)});
}
TCode N(double n) { return Push({Num(n)}); }
TCode Undefined() { return Push({{3}}); }

TEST(Avm1Geom, PointsRectanglesAndMatricesComputeAsTheReferenceDoes) {
  // Several rows hang on script arithmetic. The Point with x "1" adds 1 by joining text, giving
  // 11, yet equals 1 when compared loosely. Interpolating at 0.25 gives the first point that
  // weight: 100 + 0.25 * (-100 - 100) = 50. A rectangle's right edge is outside it: 1 + 5 = 6 is
  // not contained. The transformed point has x = 2 + 5 + 11 = 18, while the delta form leaves out
  // the offsets and gives 7.
  const std::pair<TCode, const char*> cases[] = {
      {NewGeom("Point", {N(1)}), "(x=1, y=undefined)"},
      {Member(NewGeom("Point", {N(3), N(4)}), "length"), "5"},
      {Call(Member(Member(Var("flash"), "geom"), "Point"), "distance",
            {NewGeom("Point", {N(-100), N(200)}), NewGeom("Point", {N(100), N(200)})}),
       "200"},
      {Call(Member(Member(Var("flash"), "geom"), "Point"), "interpolate",
            {NewGeom("Point", {N(-100), N(-200)}), NewGeom("Point", {N(100), N(200)}), N(0.25)}),
       "(x=50, y=100)"},
      {Call(NewGeom("Point", {Text("1"), N(2)}), "add", {NewGeom("Point", {N(1), N(2)})}), "(x=11, y=4)"},
      {Call(NewGeom("Point", {Text("1"), Text("2")}), "equals", {NewGeom("Point", {N(1), N(2)})}), "true"},
      {Call(NewGeom("Rectangle", {N(1), N(3), N(5), N(7)}), "contains", {N(1), N(3)}), "true"},
      {Call(NewGeom("Rectangle", {N(1), N(3), N(5), N(7)}), "contains", {N(6), N(3)}), "false"},
      // `&&` gives the comparison's own value: undefined for a missing coordinate.
      {Call(NewGeom("Rectangle", {N(1), N(3), N(5), N(7)}), "contains", {Undefined(), N(5)}), "undefined"},
      {Call(NewGeom("Rectangle", {N(0), N(0), N(10), N(10)}), "intersection",
            {NewGeom("Rectangle", {N(5), N(5), N(10), N(10)})}),
       "(x=5, y=5, w=5, h=5)"},
      {Call(NewGeom("Rectangle", {N(0), N(0), N(10), N(10)}), "intersection",
            {NewGeom("Rectangle", {N(20), N(20), N(1), N(1)})}),
       "(x=0, y=0, w=0, h=0)"},
      {Call(NewGeom("Rectangle", {N(0), N(0), N(10), N(10)}), "union", {NewGeom("Rectangle", {N(-5), N(5), N(1), N(1)})}),
       "(x=-5, y=0, w=15, h=10)"},
      {Member(NewGeom("Rectangle", {N(1), N(2), N(3), N(4)}), "bottomRight"), "(x=4, y=6)"},
      {Member(NewGeom("Rectangle", {NewGeom("Point"), N(2), N(3), N(4)}), "right"), "NaN"},  // an object adds as NaN
      {NewGeom("Matrix"), "(a=1, b=0, c=0, d=1, tx=0, ty=0)"},
      {Call(NewGeom("Matrix", {N(2), N(3), N(5), N(7), N(11), N(13)}), "transformPoint", {NewGeom("Point", {N(1), N(1)})}),
       "(x=18, y=23)"},
      {Call(NewGeom("Matrix", {N(2), N(3), N(5), N(7), N(11), N(13)}), "deltaTransformPoint",
            {NewGeom("Point", {N(1), N(1)})}),
       "(x=7, y=10)"},
  };
  for (auto& [expression, expected] : cases)
    EXPECT_EQ(TraceOf({Trace(expression)}), std::string(expected) + "\n") << expected;
}

TEST(Avm1Geom, MatrixMethodsChangeTheMatrixInPlace) {
  // The rows start from a = 2, d = 4, tx = 5, ty = 6. Inverting gives tx = -5 / 2 = -2.5, and
  // scaling also multiplies the offsets, 5 * 3 = 15. Concatenating applies the given matrix after
  // m, so the new ty is 5 * 1 + 6 * 1 = 11. The last row replaces m first, with a matrix whose
  // determinant 1 * 4 - 2 * 2 is 0.
  const std::pair<TCode, const char*> cases[] = {
      {Call(Var("m"), "invert"), "(a=0.5, b=0, c=0, d=0.25, tx=-2.5, ty=-1.5)"},
      {Call(Var("m"), "scale", {N(3), N(0.5)}), "(a=6, b=0, c=0, d=2, tx=15, ty=3)"},
      {Call(Var("m"), "translate", {N(1), N(-6)}), "(a=2, b=0, c=0, d=4, tx=6, ty=0)"},
      {Call(Var("m"), "concat", {NewGeom("Matrix", {N(1), N(1), N(0), N(1), N(0), N(0)})}),
       "(a=2, b=2, c=0, d=4, tx=5, ty=11)"},
      {Call(Var("m"), "createBox", {N(2), N(3), N(0), N(7)}), "(a=2, b=0, c=0, d=3, tx=7, ty=0)"},
      // A matrix that cannot be inverted becomes the identity.
      {Join({SetVar("m", NewGeom("Matrix", {N(1), N(2), N(2), N(4), N(5), N(6)})), Call(Var("m"), "invert")}),
       "(a=1, b=0, c=0, d=1, tx=0, ty=0)"},
  };
  for (auto& [change, expected] : cases) {
    // The method's own result is dropped and m is traced afterwards, so a method that returned a
    // changed copy and left m alone would fail.
    TCode script = Join({SetVar("m", NewGeom("Matrix", {N(2), N(0), N(0), N(4), N(5), N(6)})), change, Op(0x17),
                         Trace(Var("m"))});
    EXPECT_EQ(TraceOf({script}), std::string(expected) + "\n") << expected;
  }
}

TEST(Avm1Geom, AColorTransformPacksItsOffsetsAsRgbAndConcatenates) {
  // The first rgb is 255 * 65536 + 25 * 256 = 16718080. In concat the multipliers are multiplied,
  // and the other transform's offset is scaled by d's multiplier before d's own is added: red
  // becomes 10 + 0.5 * 2 = 11. Text that is not a number, set as a multiplier, is stored as NaN.
  TCode script = Join({
      SetVar("c", NewGeom("ColorTransform", {N(1), N(1), N(1), N(1), N(255), N(25), N(0), N(0)})),
      Trace(Member(Var("c"), "rgb")),
      Join({Var("c"), Push({Str("rgb"), Num(0x102030)}), Op(0x4F)}),  // sets the offsets, clears the colour multipliers
      Trace(Var("c")),
      SetVar("d", NewGeom("ColorTransform", {N(0.5), N(0.5), N(0.5), N(0.5), N(10), N(20), N(30), N(40)})),
      Call(Var("d"), "concat", {NewGeom("ColorTransform", {N(0.5), N(1), N(2), N(4), N(2), N(2), N(2), N(2)})}), Op(0x17),
      Trace(Var("d")),
      Join({Var("d"), Push({Str("redMultiplier"), Str("x")}), Op(0x4F)}),
      Trace(Member(Var("d"), "redMultiplier")),
  });
  // Setting rgb leaves the alpha multiplier at 1 and the alpha offset at 0, as the second trace
  // shows.
  EXPECT_EQ(TraceOf({script}),
            "16718080\n"
            "(redMultiplier=0, greenMultiplier=0, blueMultiplier=0, alphaMultiplier=1, redOffset=16, greenOffset=32, "
            "blueOffset=48, alphaOffset=0)\n"
            "(redMultiplier=0.25, greenMultiplier=0.5, blueMultiplier=1, alphaMultiplier=2, redOffset=11, greenOffset=21, "
            "blueOffset=31, alphaOffset=41)\n"
            "NaN\n");
}

// new flash.PACKAGE.NAME(args...)
TCode NewIn(const std::string& package, const std::string& name, std::vector<TCode> args = {}) {
  TCode out;
  for (auto it = args.rbegin(); it != args.rend(); ++it) out = Join({out, *it});
  return Join({out, Push({Num(double(args.size()))}), Member(Var("flash"), package), Push({Str(name)}), Op(0x53)});
}

TEST(Avm1BitmapData, SizeLimitsPixelsFillsAndTests) {
  // getPixel32 gives a signed number: 0x8000FF00 reads as -2147418368, while getPixel drops the
  // alpha and gives 65280. A point outside reads 0. In hitTest the half-transparent pixel, alpha
  // 0x80, passes the threshold 0x7F and fails 0x81, and a clear pixel fails even at 0. In the last
  // hitTest the bitmap sits at (1, 1), so the rectangle at (2, 3) begins on its pixel (1, 2).
  const std::pair<TCode, const char*> cases[] = {
      {Member(NewIn("display", "BitmapData", {N(1), N(8191)}), "height"), "8191"},
      {NewIn("display", "BitmapData", {N(8192), N(1)}), "undefined"},
      {NewIn("display", "BitmapData", {N(4096), N(4096)}), "undefined"},  // one pixel too many
      {NewIn("display", "BitmapData", {N(0), N(5)}), "undefined"},
      {Call(NewIn("display", "BitmapData", {N(2), N(2)}), "getPixel32", {N(1), N(1)}), "-1"},  // opaque white
      {Call(NewIn("display", "BitmapData", {N(2), N(2), Push({{5, 0}}), N(0x80123456)}), "getPixel32", {N(0), N(0)}),
       "-15584170"},  // not transparent: alpha is 0xFF
      {Call(Var("b"), "getPixel32", {N(1), N(2)}), "-2147418368"},
      {Call(Var("b"), "getPixel", {N(1), N(2)}), "65280"},
      {Call(Var("b"), "getPixel", {N(9), N(9)}), "0"},
      {Call(Var("b"), "getPixel", {N(2), N(3)}), "255"},
      {Call(Var("b"), "hitTest", {NewGeom("Point"), N(0), NewGeom("Point", {N(0), N(0)})}), "false"},
      {Call(Var("b"), "hitTest", {NewGeom("Point"), N(0x7F), NewGeom("Point", {N(1), N(2)})}), "true"},
      {Call(Var("b"), "hitTest", {NewGeom("Point"), N(0x81), NewGeom("Point", {N(1), N(2)})}), "false"},
      {Call(Var("b"), "hitTest", {NewGeom("Point", {N(1), N(1)}), N(1), NewGeom("Rectangle", {N(2), N(3), N(5), N(5)})}),
       "true"},
      {Member(Var("b"), "rectangle"), "(x=0, y=0, w=4, h=4)"},
  };
  // b: 4 x 4 transparent, (1, 2) half-transparent green, the lower right quarter opaque blue.
  TCode setup = Join({SetVar("b", NewIn("display", "BitmapData", {N(4), N(4), Push({{5, 1}}), N(0)})),
                      Call(Var("b"), "setPixel32", {N(1), N(2), N(0x8000FF00)}), Op(0x17),
                      Call(Var("b"), "fillRect", {NewGeom("Rectangle", {N(2), N(2), N(9), N(9)}), N(0xFF0000FF)}), Op(0x17)});
  // The setup is run again in front of every expression, also those that do not use b, so the rows
  // cannot affect one another.
  for (auto& [expression, expected] : cases)
    EXPECT_EQ(TraceOf({Join({setup, Trace(expression)})}), std::string(expected) + "\n") << expected;
}

TEST(Avm1BitmapData, ThresholdMarksPassingPixelsAndCountsThem) {
  // One call of threshold and its expected result. The copy flag decides what happens to pixels
  // that fail the test: with it they take the source's pixel, without it the destination keeps its
  // own.
  struct TCase {
    const char* op;
    double threshold, mask;
    bool copy;
    const char* expected;  // count, then the pixels (0, 0) and (1, 0) of the destination
  };
  // Source: (0, 0) 0xFF102030, (1, 0) 0xFF405060; destination starts 0x00000000.
  const TCase cases[] = {
      {"==", 0xFF102030, 0xFFFFFFFF, false, "1 -65536 0"},
      {"!=", 0xFF102030, 0xFFFFFFFF, true, "1 -15720400 -65536"},
      {"<", 0x00300000, 0x00FF0000, false, "1 -65536 0"},
      {">=", 0x00100000, 0x00FF0000, false, "2 -65536 -65536"},
      {"~", 0, 0xFFFFFFFF, true, "0 0 0"},  // not an operation: nothing changes
  };
  // A passing pixel becomes 0xFFFF0000, read back as -65536. In the "!=" row the first pixel fails
  // and is copied from the source, so it reads -15720400, which is 0xFF102030. With the mask
  // 0x00FF0000 just the red parts are compared: 0x10 is below 0x30 and 0x40 is not, so "<" counts
  // 1, and both reach 0x10, so ">=" counts 2.
  for (auto& c : cases) {
    // The count is stored in n before the pixels are read, so they are read after the change. The
    // added spaces turn the sum into text, which puts the count and both pixels on one line.
    TCode script = Join({
        SetVar("s", NewIn("display", "BitmapData", {N(2), N(1), Push({{5, 1}}), N(0xFF102030)})),
        Call(Var("s"), "setPixel32", {N(1), N(0), N(0xFF405060)}), Op(0x17),
        SetVar("d", NewIn("display", "BitmapData", {N(2), N(1), Push({{5, 1}}), N(0)})),
        SetVar("n", Call(Var("d"), "threshold", {Var("s"), Member(Var("s"), "rectangle"), NewGeom("Point"), Text(c.op),
                                                N(c.threshold), N(0xFFFF0000), N(c.mask), Push({{5, uint8_t(c.copy)}})})),
        Trace(Join({Var("n"), Text(" "), kAdd2, Call(Var("d"), "getPixel32", {N(0), N(0)}), kAdd2, Text(" "), kAdd2,
                    Call(Var("d"), "getPixel32", {N(1), N(0)}), kAdd2})),
    });
    EXPECT_EQ(TraceOf({script}), std::string(c.expected) + "\n") << c.op;
  }
}

TEST(Avm1Network, AClipLoadFailsAfterTheFrameAndNothingIsRead) {
  // The accepted loadClip returns true although the load will fail; the failure is reported to
  // onLoadError later, after the script's last trace. The call without a target returns false and
  // brings no error event.
  TCode script = Join({
      SetVar("l", New("MovieClipLoader")),
      SetMember(Var("l"), "onLoadError", Function({"t", "why"}, Trace(Join({Var("t"), Text(" "), kAdd2, Var("why"), kAdd2})))),
      Trace(Call(Var("l"), "loadClip", {Text("/etc/passwd"), Var("_root")})),
      Trace(Call(Var("l"), "loadClip", {Text("x.swf")})),  // no target: refused at once
      Trace(Text("end of frame")),
  });
  // The target arrives as the clip itself and prints as _level0; a single error line shows that
  // the refused call was not reported.
  EXPECT_EQ(TraceOf({script}), "true\nfalse\nend of frame\n_level0 URLNotFound\n");
}

TEST(Avm1Network, ANetConnectionReachesOnlyTheLocalConnection) {
  // Connecting to null makes the local connection and succeeds at once. Connecting to an address
  // then drops it, which is heard as Closed before isConnected reads false. The first close, made
  // while nothing is connected, adds no line.
  TCode script = Join({
      SetVar("c", New("NetConnection")),
      SetMember(Var("c"), "onStatus", Function({"e"}, Trace(Join({Text("status "), Member(Var("e"), "code"), kAdd2})))),
      Call(Var("c"), "close"), Op(0x17),  // not connected: no status
      Call(Var("c"), "connect", {Push({{2}})}), Op(0x17),
      Trace(Member(Var("c"), "isConnected")),
      Call(Var("c"), "connect", {Text("rtmp://example.org/app")}), Op(0x17),
      Trace(Member(Var("c"), "isConnected")),
      Call(Var("c"), "close"), Op(0x17),
  });
  // After the second false two more statuses are heard, and the last one carries an object without
  // a code, so "undefined" is expected text here and not a failed read.
  EXPECT_EQ(TraceOf({script}),
            "status NetConnection.Connect.Success\ntrue\nstatus NetConnection.Connect.Closed\nfalse\n"
            "status NetConnection.Connect.Closed\nstatus undefined\n");
}

TEST(Avm1Network, AFileDialogIsCancelledAndBadFiltersAreRefused) {
  // These pieces set the script variable f and leave nothing on the stack, so they can be joined
  // in front of a browse call and the whole still counts as one expression for Trace.
  TCode good = Join({SetVar("f", New("Object")), SetMember(Var("f"), "description", Text("Text")),
                     SetMember(Var("f"), "extension", Text("*.txt"))});
  TCode noExtension = Join({SetVar("f", New("Object")), SetMember(Var("f"), "description", Text("Text"))});
  // Starts from the good filter and overwrites one member, so the empty description is the sole
  // reason for the refusal.
  TCode emptyDescription = Join({good, SetMember(Var("f"), "description", Text(""))});
  // Leaving the filters out is allowed, but an empty array is not, nor is a value that is no
  // array. A refused call returns false and the listener hears nothing; an accepted one returns
  // true and is then cancelled.
  const std::pair<TCode, const char*> cases[] = {
      {Join({good, Call(Var("list"), "browse", {New("Array", {Var("f")})})}), "true\ncancel\n"},
      {Call(Var("list"), "browse"), "true\ncancel\n"},
      {Call(Var("list"), "browse", {New("Array")}), "false\n"},
      {Join({noExtension, Call(Var("list"), "browse", {New("Array", {Var("f")})})}), "false\n"},
      {Join({emptyDescription, Call(Var("list"), "browse", {New("Array", {Var("f")})})}), "false\n"},
      {Call(Var("list"), "browse", {Text("*.txt")}), "false\n"},
  };
  for (auto& [browse, expected] : cases) {
    // The listener must be added before browse is called, or the cancellation would go unheard.
    // "true" is expected ahead of "cancel", so the event comes after browse has returned.
    TCode script = Join({
        SetVar("list", NewIn("net", "FileReferenceList")),
        SetVar("listener", New("Object")),
        SetMember(Var("listener"), "onCancel", Function({}, Trace(Text("cancel")))),
        Call(Var("list"), "addListener", {Var("listener")}), Op(0x17),
        Trace(browse),
    });
    EXPECT_EQ(TraceOf({script}), expected) << expected;
  }
}

// The filter classes: their defaults and arguments in order, values kept in range, clones apart
// from their originals, and a clip's filters read as copies and set from the filter objects of
// an array.
TEST(Avm1Filters, ClassesCloneAndAClipsListReadAsCopies) {
  auto filter = [](const std::string& name, std::vector<TCode> args = {}) { return NewIn("filters", name, std::move(args)); };
  // Builds a script Array from numbers, for filter arguments. It needs at least two values: an
  // Array constructed from a single number takes it as a length and not as an element.
  auto numbers = [](std::vector<double> values) {
    std::vector<TCode> elements;
    for (double v : values) elements.push_back(Push({Num(v)}));
    return New("Array", elements);
  };
  // Values are held to their ranges: a blur of 300 stops at 255 and a quality of 99 at 15. A
  // gradient's alpha is kept as a byte, so 0.5 becomes 128 / 255 = 0.501960784313725, and the
  // third alpha is dropped because there are two colours. An infinite colour reads as 0.
  const std::pair<TCode, const char*> cases[] = {
      {Member(filter("BlurFilter"), "blurX"), "4"},
      {Member(filter("BlurFilter", {Push({Num(300)}), Push({Num(-5)}), Push({Num(99)})}), "blurX"), "255"},
      {Member(filter("BlurFilter", {Push({Num(300)}), Push({Num(-5)}), Push({Num(99)})}), "quality"), "15"},
      {Member(filter("GlowFilter"), "color"), "16711680"},
      {Member(filter("GlowFilter"), "strength"), "2"},
      {Member(filter("DropShadowFilter", {Push({Num(10)}), Push({Num(90)}), Push({Num(255)})}), "angle"), "90"},
      {Member(filter("DropShadowFilter", {Push({Num(10)}), Push({Num(90)}), Push({Num(255)})}), "color"), "255"},
      {Member(filter("DropShadowFilter"), "hideObject"), "false"},
      {Member(filter("BevelFilter"), "type"), "inner"},
      {Member(filter("BevelFilter"), "highlightColor"), "16777215"},
      {Member(filter("GradientGlowFilter", {Push({Num(4)}), Push({Num(45)}), numbers({0xFF0000, 0x00FF00}), numbers({1, 0}), numbers({0, 255})}),
              "colors"), "16711680,65280"},
      {Member(filter("GradientGlowFilter", {Push({Num(4)}), Push({Num(45)}), numbers({0xFF0000, 0xFF}), numbers({0.5, 1, 1}), numbers({0, 255})}),
              "alphas"), "0.501960784313725,1"},
      {Member(filter("GlowFilter", {Push({Num(INFINITY)})}), "color"), "0"},
      {Member(filter("ColorMatrixFilter"), "matrix"), "1,0,0,0,0,0,1,0,0,0,0,0,1,0,0,0,0,0,1,0"},
      {Member(filter("ConvolutionFilter", {Push({Num(3)}), Push({Num(1)}), numbers({1, 2, 1}), Push({Num(4)})}), "matrix"), "1,2,1"},
      {Member(filter("ConvolutionFilter"), "preserveAlpha"), "true"},
  };
  for (auto& [value, expected] : cases) EXPECT_EQ(TraceOf({Trace(value)}), std::string(expected) + "\n") << expected;

  // The clone's type is changed and the original's read first, so a clone sharing its values with
  // the original would show "full" twice. The last trace asks whether the clone is still an
  // instance of BevelFilter.
  TCode clone = Join({SetVar("f", filter("BevelFilter")), SetVar("g", Call(Var("f"), "clone")), SetMember(Var("g"), "type", Text("full")),
                      Trace(Member(Var("f"), "type")), Trace(Member(Var("g"), "type")),
                      Trace(Join({Var("g"), Member(Var("flash"), "filters"), Push({Str("BevelFilter")}), Op(0x4E), Op(0x54)}))});
  EXPECT_EQ(TraceOf({clone}), "inner\nfull\ntrue\n");

  // The array read into a is a copy down to its filters: setting blurX to 9 there leaves the
  // clip's own at 2. To change a clip's filter, a script must assign the list again. The number 5
  // in the second list is not a filter and is skipped, leaving a length of 1, and an empty array
  // clears the list.
  TCode clip = Join({
      Call(Var("_root"), "createEmptyMovieClip", {Text("c"), Push({Num(1)})}), Op(0x17),
      SetMember(Var("c"), "filters", New("Array", {filter("BlurFilter", {Push({Num(2)})})})),
      SetVar("a", Member(Var("c"), "filters")),
      Trace(Member(Var("a"), "length")),
      SetMember(Join({Var("a"), Push({Num(0)}), Op(0x4E)}), "blurX", Push({Num(9)})),
      Trace(Member(Join({Member(Var("c"), "filters"), Push({Num(0)}), Op(0x4E)}), "blurX")),
      SetMember(Var("c"), "filters", New("Array", {Push({Num(5)}), filter("GlowFilter")})),
      Trace(Member(Member(Var("c"), "filters"), "length")),
      SetMember(Var("c"), "filters", New("Array")),
      Trace(Member(Member(Var("c"), "filters"), "length")),
  });
  EXPECT_EQ(TraceOf({clip}), "1\n2\n1\n0\n");
}

}  // namespace
