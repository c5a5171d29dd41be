#pragma once
// What other script classes need of a text field's script object (Selection, TextFormat).
#include "Avm1Value.h"

#include <string>

class TAvm1;
class TMovieClip;

// The characters selected in a field: from `begin` up to `end`; the caret sits at `end`.
struct TFieldSelection {
  int begin = 0, end = 0;
};

// For a field's script object that is on a display list: whether it is shown, and its
// selection; nothing for other values and for removed fields.
bool FieldShown(const TAvmValue& value);
TFieldSelection* FieldSelectionOf(const TAvmValue& value);
size_t FieldTextLength(const TAvmValue& value);
TMovieClip* FieldParent(const TAvmValue& value);
// A field's path as its _target gives it; undefined for any other value.
TAvmValue FieldTarget(TAvm1& m, const TAvmValue& value);
