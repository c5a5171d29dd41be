#pragma once
// Keyboard focus as the Selection object keeps it.
class TAvm1;
class TMovieClip;
struct TAvmObject;

// The focus leaves an object about to leave the stage (a clip with all it holds, or one object)
// or being hidden: the object and the Selection's listeners hear of it while it is still there.
void FocusLeavesClip(TAvm1& m, TMovieClip& clip);
void FocusLeavesObject(TAvm1& m, TAvmObject* object);
