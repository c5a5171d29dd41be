// flash.geom: Point, Rectangle and Matrix behave as script classes do in the reference player: every
// coordinate is an ordinary property read and written through the object (so getters, strings and
// overridden methods take part, in the reference's order), and `+` joins text. ColorTransform keeps
// its eight numbers inside the object behind accessors on its prototype.
#include "Avm1Builtins.h"
#include "Avm1Geom.h"

#include "Avm1Machine.h"

#include <cmath>
#include <functional>

namespace {

using TArgs = std::span<const TAvmValue>;

// Supplies the native functions behind the geometry classes and installs them under flash.geom.
// Point, Rectangle and Matrix functions keep no native state: they work through TOps, which reads,
// writes, converts and calls as a script would, and they reach each other by name, as rotate and
// scale do through concat. Because getters, setters and conversions can run script, the order of
// statements is part of the behaviour. ColorTransform functions instead work on a native record
// hung on the object. Arguments are fetched with Arg, which gives undefined for a missing one.
TAvmValue Arg(TArgs args, size_t i) { return i < args.size() ? args[i] : TAvmValue(); }

// The operators of script code, with the conversions its byte code makes.
struct TOps {
  TAvm1& m;
  TAvmValue Get(const TAvmValue& o, const char* name) { return m.GetMember(o, name); }
  void Set(const TAvmValue& o, const char* name, TAvmValue v) { m.SetMember(o, name, std::move(v)); }
  TAvmValue Add(const TAvmValue& x, const TAvmValue& y) { return m.Add(x, y); }
  // The right operand is converted first here and in Mul and Div. A conversion can run script, so
  // swapping the two would be noticeable.
  TAvmValue Sub(const TAvmValue& x, const TAvmValue& y) { double b = m.ToNumber(y); return m.ToNumber(x) - b; }
  TAvmValue Mul(const TAvmValue& x, const TAvmValue& y) { double b = m.ToNumber(y); return m.ToNumber(x) * b; }
  TAvmValue Div(const TAvmValue& x, const TAvmValue& y) { double b = m.ToNumber(y); return m.ToNumber(x) / b; }
  TAvmValue Less(const TAvmValue& x, const TAvmValue& y) { return m.Less(x, y); }
  // x > y is asked as y < x, so a single comparison in the machine serves all four operators.
  bool Gt(const TAvmValue& x, const TAvmValue& y) { return m.ToBoolean(Less(y, x)); }
  bool Ge(const TAvmValue& x, const TAvmValue& y) { return !m.ToBoolean(Less(x, y)); }  // compiled as !(x < y)
  // Being a negation, this holds whenever y < x does not, which includes NaN on either side. Ge
  // behaves the same way.
  bool Le(const TAvmValue& x, const TAvmValue& y) { return !Gt(x, y); }
  TAvmValue Math(const char* name, std::initializer_list<TAvmValue> args) {
    // Math is looked up on the global object at every call, so a script that replaces it or one of
    // its functions changes the results here.
    return m.CallMethod(m.Get(m.global, "Math"), name, std::span<const TAvmValue>(args.begin(), args.size()));
  }
  TAvmValue Call(const TAvmValue& o, const char* name, std::initializer_list<TAvmValue> args) {
    return m.CallMethod(o, name, std::span<const TAvmValue>(args.begin(), args.size()));
  }
  TAvmValue Class(const char* name) { return GeomClass(m, name); }
  TAvmValue New(const char* name, std::initializer_list<TAvmValue> args) {
    return m.Construct(Class(name), std::span<const TAvmValue>(args.begin(), args.size()));
  }
  // Tests against whatever class the name leads to now; if that is no object, the answer is false.
  bool Is(const TAvmValue& v, const char* name) {
    TAvmValue c = Class(name);
    return c.IsObject() && m.InstanceOf(v, c.object);
  }
};

// --- Point -------------------------------------------------------------------------------------------------

TAvmValue PointConstruct(TAvm1& m, const TAvmValue& self, TArgs args) {
  TOps s{m};
  // With at least one argument the zero defaults no longer apply: new Point(5) has an undefined y.
  if (args.empty()) {
    s.Set(self, "y", 0.0);
    s.Set(self, "x", 0.0);
  } else {
    s.Set(self, "x", args[0]);
    s.Set(self, "y", Arg(args, 1));
  }
  return TAvmValue();
}

// Uses the first point's own subtract and the result's length. For (4,6) and (1,2) the difference
// is (3,4) and the distance 5.
TAvmValue PointDistance(TAvm1& m, const TAvmValue&, TArgs args) {
  TOps s{m};
  return s.Get(s.Call(Arg(args, 0), "subtract", {Arg(args, 1)}), "length");
}

TAvmValue PointPolar(TAvm1& m, const TAvmValue&, TArgs args) {
  TOps s{m};
  TAvmValue length = Arg(args, 0), angle = Arg(args, 1);
  // y is worked out before x, yet the constructor takes them as x, y.
  TAvmValue y = s.Mul(length, s.Math("sin", {angle}));
  TAvmValue x = s.Mul(length, s.Math("cos", {angle}));
  return s.New("Point", {x, y});
}

TAvmValue PointInterpolate(TAvm1& m, const TAvmValue&, TArgs args) {
  TOps s{m};
  TAvmValue a = Arg(args, 0), b = Arg(args, 1), f = Arg(args, 2);
  TAvmValue y = s.Add(s.Get(b, "y"), s.Mul(s.Sub(s.Get(a, "y"), s.Get(b, "y")), f));
  TAvmValue x = s.Add(s.Get(b, "x"), s.Mul(s.Sub(s.Get(a, "x"), s.Get(b, "x")), f));
  return s.New("Point", {x, y});
}

TAvmValue PointLength(TAvm1& m, const TAvmValue& self, TArgs) {
  TOps s{m};
  // Each coordinate is read twice, so a getter on it runs twice. Reading once into a local would
  // change that.
  TAvmValue x2 = s.Mul(s.Get(self, "x"), s.Get(self, "x"));
  TAvmValue y2 = s.Mul(s.Get(self, "y"), s.Get(self, "y"));
  return s.Math("sqrt", {s.Add(x2, y2)});
}

// Setter for the read-only length: the assignment is accepted and has no effect.
TAvmValue Ignore(TAvm1&, const TAvmValue&, TArgs) { return TAvmValue(); }

TAvmValue PointClone(TAvm1& m, const TAvmValue& self, TArgs) {
  TOps s{m};
  // Coordinates are handed on unconverted, so text stays text in the copy.
  TAvmValue y = s.Get(self, "y"), x = s.Get(self, "x");
  return s.New("Point", {x, y});
}

TAvmValue PointOffset(TAvm1& m, const TAvmValue& self, TArgs args) {
  TOps s{m};
  s.Set(self, "x", s.Add(s.Get(self, "x"), Arg(args, 0)));
  s.Set(self, "y", s.Add(s.Get(self, "y"), Arg(args, 1)));
  return TAvmValue();
}

// Anything that is not a Point compares unequal without its coordinates being read. The comparison
// is loose, so "1" matches 1.
TAvmValue PointEquals(TAvm1& m, const TAvmValue& self, TArgs args) {
  TOps s{m};
  TAvmValue other = Arg(args, 0);
  return s.Is(other, "Point") && m.LooseEquals(s.Get(other, "x"), s.Get(self, "x")) &&
         m.LooseEquals(s.Get(other, "y"), s.Get(self, "y"));
}

// Always numeric, unlike add: "5" and "2" give 3 here but "52" there.
TAvmValue PointSubtract(TAvm1& m, const TAvmValue& self, TArgs args) {
  TOps s{m};
  TAvmValue v = Arg(args, 0);
  TAvmValue y = s.Sub(s.Get(self, "y"), s.Get(v, "y"));
  TAvmValue x = s.Sub(s.Get(self, "x"), s.Get(v, "x"));
  return s.New("Point", {x, y});
}

TAvmValue PointAdd(TAvm1& m, const TAvmValue& self, TArgs args) {
  TOps s{m};
  TAvmValue v = Arg(args, 0);
  TAvmValue y = s.Add(s.Get(self, "y"), s.Get(v, "y"));
  TAvmValue x = s.Add(s.Get(self, "x"), s.Get(v, "x"));
  return s.New("Point", {x, y});
}

// Scales both coordinates by the wanted length over the current one. (3,4) has length 5, so
// normalize(10) uses a scale of 2 and gives (6,8). The scale is fixed before x changes, because
// length depends on x.
TAvmValue PointNormalize(TAvm1& m, const TAvmValue& self, TArgs args) {
  TOps s{m};
  TAvmValue current = s.Get(self, "length");
  if (s.Le(current, 0.0)) return TAvmValue();  // also for NaN
  TAvmValue scale = s.Div(Arg(args, 0), current);
  s.Set(self, "x", s.Mul(s.Get(self, "x"), scale));
  s.Set(self, "y", s.Mul(s.Get(self, "y"), scale));
  return TAvmValue();
}

TAvmValue PointToString(TAvm1& m, const TAvmValue& self, TArgs) {
  TOps s{m};
  return "(x=" + m.ToString(s.Get(self, "x")) + ", y=" + m.ToString(s.Get(self, "y")) + ")";
}

// --- Rectangle ---------------------------------------------------------------------------------------------

TAvmValue RectSetEmpty(TAvm1& m, const TAvmValue& self, TArgs) {
  TOps s{m};
  // The order of these writes can be seen by setters on the object.
  for (const char* name : {"height", "width", "y", "x"}) s.Set(self, name, 0.0);
  return TAvmValue();
}

TAvmValue RectConstruct(TAvm1& m, const TAvmValue& self, TArgs args) {
  TOps s{m};
  if (args.empty()) {
    // Goes through the object's own setEmpty, so a subclass that overrides it takes part in
    // construction.
    s.Call(self, "setEmpty", {});
    return TAvmValue();
  }
  const char* names[] = {"x", "y", "width", "height"};
  // Missing arguments are stored as undefined, not as zero.
  for (size_t i = 0; i < 4; ++i) s.Set(self, names[i], Arg(args, i));
  return TAvmValue();
}

TAvmValue RectClone(TAvm1& m, const TAvmValue& self, TArgs) {
  TOps s{m};
  // The braces fix the order of the reads as x, y, width, height.
  return s.New("Rectangle", {s.Get(self, "x"), s.Get(self, "y"), s.Get(self, "width"), s.Get(self, "height")});
}

TAvmValue RectIsEmpty(TAvm1& m, const TAvmValue& self, TArgs) {
  TOps s{m};
  // A NaN size counts as empty, since Le holds for it. The height is not read once the width has
  // settled the answer.
  return s.Le(s.Get(self, "width"), 0.0) || s.Le(s.Get(self, "height"), 0.0);
}

// A rectangle's sides along one axis: the start moves with the size keeping the end, the end
// changes the size only.
struct TAxis {
  const char* position;
  const char* size;
};
// These need static storage because the accessor templates below take them by reference as
// template arguments.
constexpr TAxis kAcross{"x", "width"}, kDown{"y", "height"};

template <const TAxis& A>
TAvmValue RectStart(TAvm1& m, const TAvmValue& self, TArgs) { return TOps{m}.Get(self, A.position); }
template <const TAxis& A>
TAvmValue RectSetStart(TAvm1& m, const TAvmValue& self, TArgs args) {
  TOps s{m};
  // The size goes first, as it needs the old position. With x = 10 and width = 20, setting left to
  // 15 makes the width 15, and the right side stays at 30.
  s.Set(self, A.size, s.Add(s.Get(self, A.size), s.Sub(s.Get(self, A.position), Arg(args, 0))));
  s.Set(self, A.position, Arg(args, 0));
  return TAvmValue();
}
template <const TAxis& A>
TAvmValue RectEnd(TAvm1& m, const TAvmValue& self, TArgs) {
  TOps s{m};
  return s.Add(s.Get(self, A.position), s.Get(self, A.size));
}
// With x = 10, setting right to 25 gives a width of 15. An end before the start gives a negative
// size, which isEmpty reports as empty.
template <const TAxis& A>
TAvmValue RectSetEnd(TAvm1& m, const TAvmValue& self, TArgs args) {
  TOps s{m};
  s.Set(self, A.size, s.Sub(Arg(args, 0), s.Get(self, A.position)));
  return TAvmValue();
}
// Builds a new Point at each read, so changing that point does not move the rectangle; the script
// has to assign it back. The same holds for bottomRight and size.
TAvmValue RectTopLeft(TAvm1& m, const TAvmValue& self, TArgs) {
  TOps s{m};
  return s.New("Point", {s.Get(self, "x"), s.Get(self, "y")});
}
TAvmValue RectSetTopLeft(TAvm1& m, const TAvmValue& self, TArgs args) {
  TOps s{m};
  TAvmValue p = Arg(args, 0);
  // Both sizes are computed from the old x and y, so they have to be written before the position.
  // The bottom right corner then stays where it was.
  s.Set(self, "width", s.Add(s.Get(self, "width"), s.Sub(s.Get(self, "x"), s.Get(p, "x"))));
  s.Set(self, "height", s.Add(s.Get(self, "height"), s.Sub(s.Get(self, "y"), s.Get(p, "y"))));
  s.Set(self, "x", s.Get(p, "x"));
  s.Set(self, "y", s.Get(p, "y"));
  return TAvmValue();
}
TAvmValue RectBottomRight(TAvm1& m, const TAvmValue& self, TArgs) {
  TOps s{m};
  return s.New("Point", {s.Add(s.Get(self, "x"), s.Get(self, "width")), s.Add(s.Get(self, "y"), s.Get(self, "height"))});
}
// Moves the far corner and leaves x and y alone: with x = 10, a point with x = 25 gives a width of
// 15.
TAvmValue RectSetBottomRight(TAvm1& m, const TAvmValue& self, TArgs args) {
  TOps s{m};
  TAvmValue p = Arg(args, 0);
  s.Set(self, "width", s.Sub(s.Get(p, "x"), s.Get(self, "x")));
  s.Set(self, "height", s.Sub(s.Get(p, "y"), s.Get(self, "y")));
  return TAvmValue();
}
TAvmValue RectSize(TAvm1& m, const TAvmValue& self, TArgs) {
  TOps s{m};
  return s.New("Point", {s.Get(self, "width"), s.Get(self, "height")});
}
// The point's x is taken as the width and its y as the height; the position does not change.
TAvmValue RectSetSize(TAvm1& m, const TAvmValue& self, TArgs args) {
  TOps s{m};
  s.Set(self, "width", s.Get(Arg(args, 0), "x"));
  s.Set(self, "height", s.Get(Arg(args, 0), "y"));
  return TAvmValue();
}

// Grows the rectangle on both sides of each axis, so its centre stays put. With x = 10, width = 20
// and dx = 3 the result is x = 7, width = 26. A negative amount shrinks it.
void Inflate(TOps& s, const TAvmValue& self, const TAvmValue& dx, const TAvmValue& dy) {
  s.Set(self, "x", s.Sub(s.Get(self, "x"), dx));
  s.Set(self, "width", s.Add(s.Get(self, "width"), s.Mul(dx, 2.0)));
  s.Set(self, "y", s.Sub(s.Get(self, "y"), dy));
  s.Set(self, "height", s.Add(s.Get(self, "height"), s.Mul(dy, 2.0)));
}
TAvmValue RectInflate(TAvm1& m, const TAvmValue& self, TArgs args) {
  TOps s{m};
  Inflate(s, self, Arg(args, 0), Arg(args, 1));
  return TAvmValue();
}
TAvmValue RectInflatePoint(TAvm1& m, const TAvmValue& self, TArgs args) {
  TOps s{m};
  TAvmValue p = Arg(args, 0);
  // Spelled out rather than passed to Inflate, because the point's coordinates are read anew at
  // each use, which getters can observe.
  s.Set(self, "x", s.Sub(s.Get(self, "x"), s.Get(p, "x")));
  s.Set(self, "width", s.Add(s.Get(self, "width"), s.Mul(s.Get(p, "x"), 2.0)));
  s.Set(self, "y", s.Sub(s.Get(self, "y"), s.Get(p, "y")));
  s.Set(self, "height", s.Add(s.Get(self, "height"), s.Mul(s.Get(p, "y"), 2.0)));
  return TAvmValue();
}
TAvmValue RectOffset(TAvm1& m, const TAvmValue& self, TArgs args) {
  TOps s{m};
  // This is an Add, so a text coordinate or argument is joined instead of summed.
  s.Set(self, "x", s.Add(s.Get(self, "x"), Arg(args, 0)));
  s.Set(self, "y", s.Add(s.Get(self, "y"), Arg(args, 1)));
  return TAvmValue();
}
TAvmValue RectOffsetPoint(TAvm1& m, const TAvmValue& self, TArgs args) {
  TOps s{m};
  TAvmValue p = Arg(args, 0);
  s.Set(self, "x", s.Add(s.Get(self, "x"), s.Get(p, "x")));
  s.Set(self, "y", s.Add(s.Get(self, "y"), s.Get(p, "y")));
  return TAvmValue();
}

// `a && b && ...` of script code: the first falsy value, or the last one.
TAvmValue All(TAvm1& m, std::initializer_list<std::function<TAvmValue()>> terms) {
  // Terms are functions so that those after the first falsy one never run, along with any getters
  // they would trigger. The deciding value itself is returned and need not be a boolean.
  TAvmValue v = true;
  for (auto& term : terms)
    if (!m.ToBoolean(v = term())) break;
  return v;
}

// Near sides belong to the rectangle and far sides do not: with x = 0 and width = 10, 0 is inside
// and 10 is outside. A NaN coordinate passes the Ge test and is turned down by the Less that
// follows.
TAvmValue Contains(TOps& s, const TAvmValue& self, const TAvmValue& x, const TAvmValue& y) {
  return All(s.m, {[&] { return TAvmValue(s.Ge(x, s.Get(self, "x"))); },
                   [&] { return s.Less(x, s.Add(s.Get(self, "x"), s.Get(self, "width"))); },
                   [&] { return TAvmValue(s.Ge(y, s.Get(self, "y"))); },
                   [&] { return s.Less(y, s.Add(s.Get(self, "y"), s.Get(self, "height"))); }});
}
TAvmValue RectContains(TAvm1& m, const TAvmValue& self, TArgs args) {
  TOps s{m};
  return Contains(s, self, Arg(args, 0), Arg(args, 1));
}
TAvmValue RectContainsPoint(TAvm1& m, const TAvmValue& self, TArgs args) {
  TOps s{m};
  TAvmValue p = Arg(args, 0);
  // Both coordinates are read before any test, even if x alone rules the point out.
  return Contains(s, self, s.Get(p, "x"), s.Get(p, "y"));
}
TAvmValue RectContainsRectangle(TAvm1& m, const TAvmValue& self, TArgs args) {
  TOps s{m};
  TAvmValue r = Arg(args, 0);
  // The far sides are computed once up front, while the near sides are read again inside the
  // terms.
  TAvmValue rectRight = s.Add(s.Get(r, "x"), s.Get(r, "width"));
  TAvmValue rectBottom = s.Add(s.Get(r, "y"), s.Get(r, "height"));
  TAvmValue right = s.Add(s.Get(self, "x"), s.Get(self, "width"));
  TAvmValue bottom = s.Add(s.Get(self, "y"), s.Get(self, "height"));
  // Far sides may coincide, so a rectangle with a positive size contains itself. The strict tests
  // matter for empty ones: along an axis from 0 to 10, a zero-width rectangle at 5 is contained,
  // but one at 0 or at 10 is not.
  return All(m, {[&] { return TAvmValue(s.Ge(s.Get(r, "x"), s.Get(self, "x"))); },
                 [&] { return s.Less(s.Get(r, "x"), right); },
                 [&] { return TAvmValue(s.Ge(s.Get(r, "y"), s.Get(self, "y"))); },
                 [&] { return s.Less(s.Get(r, "y"), bottom); },
                 [&] { return s.Less(s.Get(self, "x"), rectRight); },
                 [&] { return TAvmValue(s.Le(rectRight, right)); },
                 [&] { return s.Less(s.Get(self, "y"), rectBottom); },
                 [&] { return TAvmValue(s.Le(rectBottom, bottom)); }});
}

// Takes the larger start and the smaller end on each axis. Spans 0 to 10 and 5 to 20 give x = 5
// and width = 10 - 5 = 5.
TAvmValue RectIntersection(TAvm1& m, const TAvmValue& self, TArgs args) {
  TOps s{m};
  TAvmValue other = Arg(args, 0);
  TAvmValue result = s.New("Rectangle", {});
  if (m.ToBoolean(s.Call(self, "isEmpty", {})) || m.ToBoolean(s.Call(other, "isEmpty", {}))) {
    // The constructor has already emptied the new rectangle through setEmpty; this is a further
    // call that an overriding setEmpty would see.
    s.Call(result, "setEmpty", {});
    return result;
  }
  s.Set(result, "x", s.Math("max", {s.Get(self, "x"), s.Get(other, "x")}));
  s.Set(result, "y", s.Math("max", {s.Get(self, "y"), s.Get(other, "y")}));
  TAvmValue otherRight = s.Add(s.Get(other, "x"), s.Get(other, "width"));
  TAvmValue right = s.Add(s.Get(self, "x"), s.Get(self, "width"));
  // Uses the x just stored in the result, so x has to be set before the width. The same goes for y
  // and the height.
  s.Set(result, "width", s.Sub(s.Math("min", {right, otherRight}), s.Get(result, "x")));
  TAvmValue otherBottom = s.Add(s.Get(other, "y"), s.Get(other, "height"));
  TAvmValue bottom = s.Add(s.Get(self, "y"), s.Get(self, "height"));
  s.Set(result, "height", s.Sub(s.Math("min", {bottom, otherBottom}), s.Get(result, "y")));
  // Rectangles that lie apart give a negative size, such as 10 - 15 = -5 for 0 to 10 and 15 to 20.
  // They are reset to all zeros so that no stray position remains.
  if (s.Le(s.Get(result, "width"), 0.0) || s.Le(s.Get(result, "height"), 0.0)) s.Call(result, "setEmpty", {});
  return result;
}

// Asks whether the object's own intersection is non-empty. Rectangles that merely touch share a
// width or height of 0 and so do not intersect.
TAvmValue RectIntersects(TAvm1& m, const TAvmValue& self, TArgs args) {
  TOps s{m};
  return !m.ToBoolean(s.Call(s.Call(self, "intersection", {Arg(args, 0)}), "isEmpty", {}));
}

TAvmValue RectUnion(TAvm1& m, const TAvmValue& self, TArgs args) {
  TOps s{m};
  TAvmValue other = Arg(args, 0);
  // An empty rectangle adds nothing, not even its position. When both are empty the result is a
  // clone of the argument.
  if (m.ToBoolean(s.Call(self, "isEmpty", {}))) return s.Call(other, "clone", {});
  if (m.ToBoolean(s.Call(other, "isEmpty", {}))) return s.Call(self, "clone", {});
  TAvmValue result = s.New("Rectangle", {});
  s.Set(result, "x", s.Math("min", {s.Get(self, "x"), s.Get(other, "x")}));
  s.Set(result, "y", s.Math("min", {s.Get(self, "y"), s.Get(other, "y")}));
  TAvmValue otherRight = s.Add(s.Get(other, "x"), s.Get(other, "width"));
  TAvmValue right = s.Add(s.Get(self, "x"), s.Get(self, "width"));
  // From the smaller start to the larger end, gap included: 0 to 10 and 15 to 20 give x = 0 and
  // width = 20.
  s.Set(result, "width", s.Sub(s.Math("max", {right, otherRight}), s.Get(result, "x")));
  TAvmValue otherBottom = s.Add(s.Get(other, "y"), s.Get(other, "height"));
  TAvmValue bottom = s.Add(s.Get(self, "y"), s.Get(self, "height"));
  s.Set(result, "height", s.Sub(s.Math("max", {bottom, otherBottom}), s.Get(result, "y")));
  return result;
}

TAvmValue RectEquals(TAvm1& m, const TAvmValue& self, TArgs args) {
  TOps s{m};
  TAvmValue other = Arg(args, 0);
  if (!s.Is(other, "Rectangle")) return false;
  // Stops at the first field that differs, so later getters do not run.
  for (const char* name : {"x", "y", "width", "height"})
    if (!m.LooseEquals(s.Get(other, name), s.Get(self, name))) return false;
  return true;
}

// Width and height are shortened to w and h, as in "(x=0, y=0, w=10, h=10)".
TAvmValue RectToString(TAvm1& m, const TAvmValue& self, TArgs) {
  TOps s{m};
  return "(x=" + m.ToString(s.Get(self, "x")) + ", y=" + m.ToString(s.Get(self, "y")) +
         ", w=" + m.ToString(s.Get(self, "width")) + ", h=" + m.ToString(s.Get(self, "height")) + ")";
}

// --- Matrix ------------------------------------------------------------------------------------------------

constexpr const char* kMatrixFields[] = {"a", "b", "c", "d", "tx", "ty"};

TAvmValue MatrixIdentity(TAvm1& m, const TAvmValue& self, TArgs) {
  TOps s{m};
  // The order of the writes is visible to setters, so it should not be tidied into field order.
  s.Set(self, "d", 1.0);
  s.Set(self, "a", 1.0);
  s.Set(self, "c", 0.0);
  s.Set(self, "b", 0.0);
  s.Set(self, "ty", 0.0);
  s.Set(self, "tx", 0.0);
  return TAvmValue();
}

TAvmValue MatrixConstruct(TAvm1& m, const TAvmValue& self, TArgs args) {
  TOps s{m};
  if (args.empty()) {
    s.Call(self, "identity", {});
    return TAvmValue();
  }
  // Any argument at all turns off the identity defaults: new Matrix(2) leaves the other fields
  // undefined.
  for (size_t i = 0; i < 6; ++i) s.Set(self, kMatrixFields[i], Arg(args, i));
  return TAvmValue();
}

// Combines the two so that this matrix applies first and the argument second. With a = 2, tx = 3
// here and a = 5, tx = 1 in the argument, the result has a = 10 and tx = 3 * 5 + 1 = 16.
TAvmValue MatrixConcat(TAvm1& m, const TAvmValue& self, TArgs args) {
  TOps s{m};
  TAvmValue o = Arg(args, 0);
  auto g = [&](const TAvmValue& v, const char* n) { return s.Get(v, n); };
  TAvmValue a = s.Mul(g(self, "a"), g(o, "a"));
  TAvmValue d = s.Mul(g(self, "d"), g(o, "d"));
  TAvmValue b = 0.0, c = 0.0;
  TAvmValue tx = s.Add(s.Mul(g(self, "tx"), g(o, "a")), g(o, "tx"));
  TAvmValue ty = s.Add(s.Mul(g(self, "ty"), g(o, "d")), g(o, "ty"));
  auto nonZero = [&](const TAvmValue& v) { return !m.LooseEquals(v, 0.0); };
  // The cross terms matter only if either matrix rotates or skews. Otherwise they are skipped, and
  // b and c come out as plain zeros.
  if (nonZero(g(self, "b")) || nonZero(g(self, "c")) || nonZero(g(o, "b")) || nonZero(g(o, "c"))) {
    a = s.Add(a, s.Mul(g(self, "b"), g(o, "c")));
    d = s.Add(d, s.Mul(g(self, "c"), g(o, "b")));
    b = s.Add(b, s.Add(s.Mul(g(self, "a"), g(o, "b")), s.Mul(g(self, "b"), g(o, "d"))));
    c = s.Add(c, s.Add(s.Mul(g(self, "c"), g(o, "a")), s.Mul(g(self, "d"), g(o, "c"))));
    tx = s.Add(tx, s.Mul(g(self, "ty"), g(o, "c")));
    ty = s.Add(ty, s.Mul(g(self, "tx"), g(o, "b")));
  }
  // Nothing is written until every value is computed, so a matrix can be concatenated with itself.
  TAvmValue values[] = {a, b, c, d, tx, ty};
  for (size_t i = 0; i < 6; ++i) s.Set(self, kMatrixFields[i], values[i]);
  return TAvmValue();
}

TAvmValue MatrixInvert(TAvm1& m, const TAvmValue& self, TArgs) {
  TOps s{m};
  // Without rotation or skew each axis inverts by itself. a = 2, d = 4, tx = 6, ty = 8 becomes a =
  // 0.5, d = 0.25, tx = -3, ty = -2.
  if (m.LooseEquals(s.Get(self, "b"), 0.0) && m.LooseEquals(s.Get(self, "c"), 0.0)) {
    s.Set(self, "a", s.Div(1.0, s.Get(self, "a")));
    s.Set(self, "d", s.Div(1.0, s.Get(self, "d")));
    s.Set(self, "c", 0.0);
    s.Set(self, "b", 0.0);
    // Relies on a being inverted already, so this has to follow the writes above.
    s.Set(self, "tx", s.Mul(-m.ToNumber(s.Get(self, "a")), s.Get(self, "tx")));
    s.Set(self, "ty", s.Mul(-m.ToNumber(s.Get(self, "d")), s.Get(self, "ty")));
    return TAvmValue();
  }
  TAvmValue a = s.Get(self, "a"), b = s.Get(self, "b"), c = s.Get(self, "c"), d = s.Get(self, "d");
  TAvmValue det = s.Sub(s.Mul(a, d), s.Mul(b, c));
  // A matrix with a zero determinant has no inverse and becomes the identity.
  if (m.StrictEquals(det, 0.0)) {
    s.Call(self, "identity", {});
    return TAvmValue();
  }
  det = s.Div(1.0, det);
  s.Set(self, "a", s.Mul(d, det));
  s.Set(self, "b", s.Mul(-m.ToNumber(b), det));
  s.Set(self, "c", s.Mul(-m.ToNumber(c), det));
  s.Set(self, "d", s.Mul(a, det));
  TAvmValue ty = s.Get(self, "ty"), tx = s.Get(self, "tx");
  // The four inverted fields are already stored, so this runs the old translation through the
  // inverse; negating the result gives the new one. For a quarter turn with a = 0, b = 1, c = -1,
  // d = 0 and translation (3,5), the point is (5,-3) and the new translation (-5,3).
  TAvmValue p = s.Call(self, "deltaTransformPoint", {s.New("Point", {tx, ty})});
  s.Set(self, "tx", -m.ToNumber(s.Get(p, "x")));
  s.Set(self, "ty", -m.ToNumber(s.Get(p, "y")));
  return TAvmValue();
}

TAvmValue MatrixCreateBox(TAvm1& m, const TAvmValue& self, TArgs args) {
  TOps s{m};
  // The default is for an absent argument; an undefined passed explicitly is kept.
  TAvmValue tx = args.size() < 4 ? TAvmValue(0.0) : args[3];
  TAvmValue ty = args.size() < 5 ? TAvmValue(0.0) : args[4];
  s.Call(self, "identity", {});
  // Rotation comes before scaling, so the scale acts along the outer axes: a = cos * scaleX, b =
  // sin * scaleY. The translation is stored last, so neither step affects it.
  s.Call(self, "rotate", {Arg(args, 2)});
  s.Call(self, "scale", {Arg(args, 0), Arg(args, 1)});
  s.Set(self, "tx", tx);
  s.Set(self, "ty", ty);
  return TAvmValue();
}

TAvmValue MatrixCreateGradientBox(TAvm1& m, const TAvmValue& self, TArgs args) {
  TOps s{m};
  TAvmValue width = Arg(args, 0), height = Arg(args, 1);
  TAvmValue rotation = args.size() < 3 ? TAvmValue(0.0) : args[2];
  TAvmValue tx = args.size() < 4 ? TAvmValue(0.0) : args[3];
  TAvmValue ty = args.size() < 5 ? TAvmValue(0.0) : args[4];
  // createBox wants the centre, while the caller gives the corner: tx = 10 with width = 200 gives
  // boxX = 110.
  TAvmValue boxY = s.Add(ty, s.Div(height, 2.0));
  TAvmValue boxX = s.Add(tx, s.Div(width, 2.0));
  TAvmValue scaleY = s.Div(height, 1638.4);
  TAvmValue scaleX = s.Div(width, 1638.4);
  s.Call(self, "createBox", {scaleX, scaleY, rotation, boxX, boxY});
  return TAvmValue();
}

TAvmValue MatrixClone(TAvm1& m, const TAvmValue& self, TArgs) {
  TOps s{m};
  TAvmValue v[6];
  // Read from ty back to a, then passed on in constructor order.
  for (size_t i = 6; i-- > 0;) v[i] = s.Get(self, kMatrixFields[i]);
  return s.New("Matrix", {v[0], v[1], v[2], v[3], v[4], v[5]});
}

TAvmValue MatrixRotate(TAvm1& m, const TAvmValue& self, TArgs args) {
  TOps s{m};
  TAvmValue cos = s.Math("cos", {Arg(args, 0)});
  TAvmValue sin = s.Math("sin", {Arg(args, 0)});
  TAvmValue minusSin = -m.ToNumber(sin);
  // Since it goes through concat, the existing translation is turned as well. With these fields a
  // quarter turn takes (1,0) to (0,1), up to rounding.
  s.Call(self, "concat", {s.New("Matrix", {cos, sin, minusSin, cos, 0.0, 0.0})});
  return TAvmValue();
}

// Adds to the translation directly, so the matrix's own scale and rotation do not affect the
// amounts.
TAvmValue MatrixTranslate(TAvm1& m, const TAvmValue& self, TArgs args) {
  TOps s{m};
  s.Set(self, "tx", s.Add(s.Get(self, "tx"), Arg(args, 0)));
  s.Set(self, "ty", s.Add(s.Get(self, "ty"), Arg(args, 1)));
  return TAvmValue();
}

// Through concat this scales the translation too: tx = 3 scaled by 2 becomes 6.
TAvmValue MatrixScale(TAvm1& m, const TAvmValue& self, TArgs args) {
  TOps s{m};
  s.Call(self, "concat", {s.New("Matrix", {Arg(args, 0), 0.0, 0.0, Arg(args, 1), 0.0, 0.0})});
  return TAvmValue();
}

// Computes x = a * x + c * y and y = b * x + d * y, adding tx and ty if asked. With a = 2, d = 3,
// b = c = 0, tx = 5, ty = 1, the point (4,6) becomes (13,19), or (8,18) without the translation.
TAvmValue TransformPoint(TAvm1& m, const TAvmValue& self, TArgs args, bool translate) {
  TOps s{m};
  TAvmValue p = Arg(args, 0);
  TAvmValue y = s.Add(s.Mul(s.Get(self, "d"), s.Get(p, "y")), s.Mul(s.Get(self, "b"), s.Get(p, "x")));
  if (translate) y = s.Add(y, s.Get(self, "ty"));
  TAvmValue x = s.Add(s.Mul(s.Get(self, "a"), s.Get(p, "x")), s.Mul(s.Get(self, "c"), s.Get(p, "y")));
  if (translate) x = s.Add(x, s.Get(self, "tx"));
  return s.New("Point", {x, y});
}
TAvmValue MatrixTransformPoint(TAvm1& m, const TAvmValue& self, TArgs args) {
  return TransformPoint(m, self, args, true);
}
TAvmValue MatrixDeltaTransformPoint(TAvm1& m, const TAvmValue& self, TArgs args) {
  return TransformPoint(m, self, args, false);
}

TAvmValue MatrixToString(TAvm1& m, const TAvmValue& self, TArgs) {
  TOps s{m};
  std::string text = "(";
  // Comparing pointers is enough to spot the first field, as the loop takes its names from that
  // same array.
  for (const char* name : kMatrixFields)
    text += std::string(name == kMatrixFields[0] ? "" : ", ") + name + "=" + m.ToString(s.Get(self, name));
  return text + ")";
}

// --- ColorTransform ----------------------------------------------------------------------------------------

TColorTransformData* ColorOf(const TAvmValue& v) {
  // Gives null for a non-object, for an object with no host data and for one whose host is of
  // another kind, so callers have to check the result.
  return v.IsObject() ? dynamic_cast<TColorTransformData*>(v.object->host.get()) : nullptr;
}

TAvmValue ColorConstruct(TAvm1& m, const TAvmValue& self, TArgs args) {
  if (!self.IsObject()) return TAvmValue();
  auto data = std::make_unique<TColorTransformData>();
  // Arguments beyond the eighth are ignored, and missing ones leave the record's initial value in
  // place.
  for (size_t i = 0; i < 8; ++i)
    if (i < args.size()) data->values[i] = m.ToNumber(args[i]);
  self.object->host = std::move(data);
  return TAvmValue();
}

// Rounds toward zero into 0..2^32-1, NaN as 0, as the reference packs offsets into `rgb`.
uint32_t Saturated(double v) {
  // Written as a negation so that NaN lands here along with zero and negatives.
  if (!(v > 0)) return 0;
  return v >= 4294967295.0 ? 0xFFFFFFFFu : uint32_t(v);
}

// Packs the red, green and blue offsets: 255, 128 and 0 give 0xFF8000. The parts are not masked to
// 8 bits, so a green offset of 256 sets the lowest bit of red.
TAvmValue ColorRgb(TAvm1&, const TAvmValue& self, TArgs) {
  TColorTransformData* c = ColorOf(self);
  if (!c) return TAvmValue();
  auto& v = c->values;
  return double((Saturated(v[4]) << 16) | (Saturated(v[5]) << 8) | Saturated(v[6]));
}

TAvmValue ColorSetRgb(TAvm1& m, const TAvmValue& self, TArgs args) {
  TColorTransformData* c = ColorOf(self);
  if (!c) return TAvmValue();
  uint32_t rgb = ToUint32(m.ToNumber(Arg(args, 0)));
  auto& v = c->values;
  v[4] = (rgb >> 16) & 0xFF;
  v[5] = (rgb >> 8) & 0xFF;
  v[6] = rgb & 0xFF;
  // With its multipliers at zero, the source colour drops out and the offsets alone decide the
  // result. The alpha multiplier and offset keep their values.
  v[0] = v[1] = v[2] = 0;
  return TAvmValue();
}

// The index is a template argument because a native function receives nothing that tells it which
// field it stands for; each field gets its own instance.
template <size_t I>
TAvmValue ColorField(TAvm1&, const TAvmValue& self, TArgs) {
  TColorTransformData* c = ColorOf(self);
  return c ? TAvmValue(c->values[I]) : TAvmValue();
}
template <size_t I>
TAvmValue ColorSetField(TAvm1& m, const TAvmValue& self, TArgs args) {
  if (TColorTransformData* c = ColorOf(self)) c->values[I] = m.ToNumber(Arg(args, 0));
  return TAvmValue();
}

// The argument's transform applies first and this one second. Without a colour record on both
// objects nothing happens.
TAvmValue ColorConcat(TAvm1& m, const TAvmValue& self, TArgs args) {
  TColorTransformData* c = ColorOf(self);
  TColorTransformData* o = args.empty() ? nullptr : ColorOf(args[0]);
  if (!c || !o) return TAvmValue();
  *c = Concatenated(*c, *o);
  (void)m;
  return TAvmValue();
}

TAvmValue ColorToString(TAvm1& m, const TAvmValue& self, TArgs) {
  std::string text = "(";
  for (size_t i = 0; i < 8; ++i)
    text += std::string(i ? ", " : "") + kColorTransformFields[i] + "=" +
            m.ToString(m.GetMember(self, kColorTransformFields[i]));
  // The values were read as properties by name, so a property a script puts over an accessor shows
  // up in the text.
  return text + ")";
}

using TAccessor = std::pair<TAvmNative, TAvmNative>;

void DefineAccessor(TAvm1& m, TAvmObject* object, const char* name, TAccessor accessor, uint16_t flags) {
  // The slot is created with an undefined value; the getter and setter attached next supply the
  // behaviour.
  TAvmProperty& p = object->SetOwn(name, TAvmValue(), flags);
  p.getter = m.NewNative(accessor.first);
  p.setter = m.NewNative(accessor.second);
}

}  // namespace

// The order is the index into the record's values, with multipliers at 0 to 3 and offsets at 4 to
// 7. ColorField, the rgb accessors and Concatenated depend on that layout.
const char* const kColorTransformFields[8] = {"redMultiplier", "greenMultiplier", "blueMultiplier", "alphaMultiplier",
                                              "redOffset",     "greenOffset",     "blueOffset",     "alphaOffset"};

// Follows from outer(inner(v)) = (v * im + io) * om + oo. An inner multiplier of 2 with offset 10
// under an outer 0.5 with offset 5 gives multiplier 1 and offset 10 * 0.5 + 5 = 10.
TColorTransformData Concatenated(const TColorTransformData& outer, const TColorTransformData& inner) {
  TColorTransformData r;
  for (size_t i = 0; i < 4; ++i) {
    r.values[i] = inner.values[i] * outer.values[i];
    r.values[i + 4] = inner.values[i + 4] * outer.values[i] + outer.values[i + 4];
  }
  return r;
}

// Looked up anew on each call, so methods here create whatever class a script has put at that
// path.
TAvmValue GeomClass(TAvm1& m, const char* name) {
  return m.GetMember(m.GetMember(m.Get(m.global, "flash"), "geom"), name);
}

// Returns the package under flash, creating either object if it is not there yet, so repeated
// calls for one name add to the same object. flash itself is hidden from enumeration, while the
// packages in it are not.
TAvmObject* TAvm1::Package(const char* name) {
  TAvmValue flash = Get(global, "flash");
  if (!flash.IsObject()) {
    flash = NewObject(objectProto);
    global->SetOwn("flash", flash, kDontEnum);
  }
  TAvmValue package = Get(flash.object, name);
  if (!package.IsObject()) {
    package = NewObject(objectProto);
    flash.object->SetOwn(name, package);
  }
  return package.object;
}

void InstallGeom(TAvm1& m) {
  TAvmObject* geom = m.Package("geom");
  TAvmObject* point = m.NewClassIn(
      geom, "Point", PointConstruct,
      {{"clone", PointClone}, {"offset", PointOffset}, {"equals", PointEquals}, {"subtract", PointSubtract},
       {"add", PointAdd}, {"normalize", PointNormalize}, {"toString", PointToString}}, 0);
  DefineAccessor(m, m.Get(point, "prototype").object, "length", {PointLength, Ignore}, 0);
  // These go on the constructor itself, so scripts call them as Point.distance and not on an
  // instance.
  for (auto& [name, native] : {TAvm1::TNamedNative{"distance", PointDistance}, TAvm1::TNamedNative{"polar", PointPolar},
                                TAvm1::TNamedNative{"interpolate", PointInterpolate}})
    m.Define(point, name, native, 0);

  TAvmObject* rectangle = m.NewClassIn(
      geom, "Rectangle", RectConstruct,
      {{"clone", RectClone}, {"setEmpty", RectSetEmpty}, {"isEmpty", RectIsEmpty}, {"inflate", RectInflate},
       {"inflatePoint", RectInflatePoint}, {"offset", RectOffset}, {"offsetPoint", RectOffsetPoint},
       {"contains", RectContains}, {"containsPoint", RectContainsPoint},
       {"containsRectangle", RectContainsRectangle}, {"intersection", RectIntersection},
       {"intersects", RectIntersects}, {"union", RectUnion}, {"equals", RectEquals}, {"toString", RectToString}}, 0);
  TAvmObject* rectProto = m.Get(rectangle, "prototype").object;
  const std::pair<const char*, TAccessor> rectAccessors[] = {
      {"left", {RectStart<kAcross>, RectSetStart<kAcross>}}, {"right", {RectEnd<kAcross>, RectSetEnd<kAcross>}},
      {"top", {RectStart<kDown>, RectSetStart<kDown>}},      {"bottom", {RectEnd<kDown>, RectSetEnd<kDown>}},
      {"topLeft", {RectTopLeft, RectSetTopLeft}}, {"bottomRight", {RectBottomRight, RectSetBottomRight}},
      {"size", {RectSize, RectSetSize}}};
  // The accessors sit on the prototype, so instances store just x, y, width and height, and the
  // other sides are derived at each access.
  for (auto& [name, accessor] : rectAccessors) DefineAccessor(m, rectProto, name, accessor, 0);

  m.NewClassIn(geom, "Matrix", MatrixConstruct,
              {{"concat", MatrixConcat}, {"invert", MatrixInvert}, {"createBox", MatrixCreateBox},
               {"createGradientBox", MatrixCreateGradientBox}, {"clone", MatrixClone}, {"identity", MatrixIdentity},
               {"rotate", MatrixRotate}, {"translate", MatrixTranslate}, {"scale", MatrixScale},
               {"deltaTransformPoint", MatrixDeltaTransformPoint}, {"transformPoint", MatrixTransformPoint},
               {"toString", MatrixToString}}, 0);

  TAvmObject* colorProto = m.NewObject(m.objectProto);
  // Built by hand from a native constructor and its prototype, since its fields are accessors over
  // the native record.
  geom->SetOwn("ColorTransform", m.NewNative(ColorConstruct, nullptr, colorProto));
  const TAccessor colorFields[] = {{ColorField<0>, ColorSetField<0>}, {ColorField<1>, ColorSetField<1>},
                                   {ColorField<2>, ColorSetField<2>}, {ColorField<3>, ColorSetField<3>},
                                   {ColorField<4>, ColorSetField<4>}, {ColorField<5>, ColorSetField<5>},
                                   {ColorField<6>, ColorSetField<6>}, {ColorField<7>, ColorSetField<7>}};
  // Name and accessor share the index i, so this list changes the order of definition without
  // mixing up the fields.
  for (size_t i : {3, 0, 1, 2, 7, 4, 5, 6}) DefineAccessor(m, colorProto, kColorTransformFields[i], colorFields[i], 0);
  DefineAccessor(m, colorProto, "rgb", {ColorRgb, ColorSetRgb}, 0);
  m.Define(colorProto, "concat", ColorConcat, 0);
  m.Define(colorProto, "toString", ColorToString, 0);
}
