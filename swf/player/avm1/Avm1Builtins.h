#pragma once
// The built-in classes and objects of the script machine. Each unit installs its own into a new
// machine; InstallBuiltins runs them all, from one table, in their order.
#include "Avm1Object.h"

#include <cstdint>

class TAvm1;

void InstallBuiltins(TAvm1& m);

void InstallArray(TAvm1& m);
void InstallTextAndMath(TAvm1& m);  // String and Math
void InstallDate(TAvm1& m);
void InstallSound(TAvm1& m);
void InstallXml(TAvm1& m);
void InstallOffline(TAvm1& m);  // System, LocalConnection, PrintJob: what a saver offline answers
void InstallGeom(TAvm1& m);
void InstallNetwork(TAvm1& m);
void InstallBitmapData(TAvm1& m);
void InstallTextField(TAvm1& m);
void InstallSelection(TAvm1& m);
void InstallTextSnapshot(TAvm1& m);
void InstallTextFormat(TAvm1& m);
void InstallMovieClip(TAvm1& m);
void InstallDrawing(TAvm1& m);  // the drawing methods of MovieClip
void InstallStageObjects(TAvm1& m);

// The Math function of a number in the reference's table 200 (ASnative): one that only converts its
// arguments and gives NaN for a number the table does not hold.
TAvmNative MathNative(int32_t index);
